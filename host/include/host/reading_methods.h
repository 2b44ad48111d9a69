// The protocol methods of the reading view: the book's summary, and the
// recurring names the writer dismisses or brings back.
#pragma once

#include "host/open_box.h"
#include "host/protocol.h"

namespace velisk::host {

// "reading.summary" -> {length: {words, minutes, singleBlock}, contents:
// [{id, title, cardLine, inInbox}], recurs: [{name, scenes}], dismissed:
// [name]}, computed on demand (the recurring names only when the texts
// changed); "recurs.dismiss" {name} and "recurs.restore" {name} -> {},
// answering kBusy while a past version is shown. `box` must outlive the
// dispatcher's use. Core thread only.
void addReadingMethods(Dispatcher& dispatcher, OpenBox* box);

}  // namespace velisk::host
