// The protocol methods of the outline: the rows of its columns and the
// entries of its sequence, each restricted by the binder's filter.
#pragma once

#include "host/open_box.h"
#include "host/protocol.h"

namespace velisk::host {

// "outline.rows" {filter?: [scene id]} -> {rows: [{id, kind, title,
// untitled?, depth, status?, include, words}]}; "outline.entries" {filter?,
// onlyChanged?: bool} -> {entries: [{kind, id, title, untitled?, depth,
// text, source, state}], changed: n}. Read-only: they never change the box.
// `box` must outlive the dispatcher's use. Core thread only.
void addOutlineMethods(Dispatcher& dispatcher, OpenBox* box);

}  // namespace velisk::host
