// The protocol methods of the writer's commands on the open box ("cmd.*") and
// of undo and redo ("edit.undo", "edit.redo").
#pragma once

#include "host/open_box.h"
#include "host/protocol.h"
#include "store/local_storage.h"

namespace velisk::host {

// Where the interface keeps the writer's answer to "what are you writing?".
inline constexpr std::string_view kCategoryStorageKey = "zv:velisk:category";

// Adds the command methods. Each answers {select?, selection?, cursor?,
// message?, created?, revealInbox?, view?} (null `select` or `message`
// clears it) and publishes a change at once; while a past version is shown
// it answers kBusy and changes nothing. `preferences` gives the interface
// language and the stored category new nodes are titled by (English and
// none when null). `box` and `preferences` must outlive the dispatcher's
// use. Core thread only.
void addCommandMethods(Dispatcher& dispatcher, OpenBox* box,
                       const store::LocalStorage* preferences = nullptr);

}  // namespace velisk::host
