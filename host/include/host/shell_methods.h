// The window's own questions to the core at start-up: "shell.return" answers
// the return banner ({words, latestDay} after ten days or more away, else
// null) and records this opening ("tavlo.lastopen", ms since the epoch).
#pragma once

#include <functional>

#include "host/open_box.h"
#include "host/protocol.h"
#include "store/local_storage.h"

namespace velisk::host {

// `nowMs` is the clock (ms since the epoch); `box` and `preferences` must
// outlive the dispatcher's use.
void addShellMethods(Dispatcher& dispatcher, OpenBox* box, store::LocalStorage* preferences,
                     std::function<double()> nowMs);

}  // namespace velisk::host
