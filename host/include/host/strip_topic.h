// The "strip" topic: the Manuscript's docs in reading order, as the manuscript
// strip beside the editor draws them.
#pragma once

#include "host/open_box.h"
#include "host/peers.h"
#include "host/protocol.h"

namespace velisk::host {

// [{id, words, chapter, folders, tone: {key, light, dark}, label?, frozen?}]:
// `chapter` is the doc's parent, `folders` its folders from the Manuscript
// down; `tone` its label's tone, else the eight tones in turn by position;
// `frozen` true when the doc has a frozen snapshot.
Json stripJson(store::ActiveBox& box);

// The eight tones a scene's label may name, in order: [{key, light, dark,
// messageKey, name?}], `name` the book's name for the tone (its labelNames).
Json tonesJson(store::ActiveBox& box);

// Defines "strip" and "tones" on `topics` for the box of `open` (both outlive
// the topics).
void defineStripTopic(Topics* topics, OpenBox* open);

}  // namespace velisk::host
