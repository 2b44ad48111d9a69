// The protocol methods that change a node's metadata and goal: what the
// inspector and the settings panel edit.
#pragma once

#include "host/open_box.h"
#include "host/protocol.h"

namespace velisk::host {

// "node.setMeta" {id, meta: {synopsis?, status?, label?, author?, language?,
// mode?, includeInCompile?, display?: {name: value}}} and "node.setGoal" {id,
// goal} -> {}, each one undoable commit, published and saved. In `meta` a
// null or blank value deletes the field and a field left out is untouched; a
// synopsis is stored with the seal of the scene's text, and clearing it
// deletes its seal and provenance mark too. A null goal deletes it. While a
// past version is shown both answer kBusy and change nothing. `box` must
// outlive the dispatcher's use. Core thread only.
void addMetaMethods(Dispatcher& dispatcher, OpenBox* box);

}  // namespace velisk::host
