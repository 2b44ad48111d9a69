// The protocol methods of passage labels: a name given to a stretch of a
// scene's text, and the names already in use.
#pragma once

#include "host/open_box.h"
#include "host/protocol.h"

namespace velisk::host {

// "passage.label" {doc, start, end, name} -> {}: labels [start, end) of the
// doc's text (UTF-16 offsets) with the trimmed name, one commit, saved like
// any change; kInvalidArgument for a blank name or a range outside the text,
// kNotFound for an unknown doc, kBusy while a past version is shown.
// "passage.names" -> {names: [name]}: the distinct names, in the model's
// order. `box` must outlive the dispatcher's use. Core thread only.
void addPassageMethods(Dispatcher& dispatcher, OpenBox* box);

}  // namespace velisk::host
