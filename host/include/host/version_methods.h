// The protocol methods of the box's versions: checkpoints listed, marked,
// viewed read-only, compared word by word with the present and restored;
// scene snapshots frozen and restored; and the automatic checkpoints taken
// on the minute tick, on a change of the selected node and on save.
#pragma once

#include <functional>

#include "host/open_box.h"
#include "host/peers.h"
#include "host/protocol.h"

namespace velisk::host {

// How often the automatic-checkpoint rule is asked on the core loop.
inline constexpr double kCheckpointTickMs = 60'000;

// The time in ms since the epoch; the system clock unless a test passes one.
using NowMs = std::function<double()>;

// Adds "versions.*" and "snapshots.*" (docs/protocol.md), defines the topic
// "versions" {count, viewing} when `topics` is given, and starts the minute
// tick on the box's timers. While a past version is shown, every method that
// would change the box answers kBusy, except those that return to the present
// first (view, present, compare, the restores). `box` and `topics` must
// outlive the dispatcher's use. Core thread only.
void addVersionMethods(Dispatcher& dispatcher, OpenBox* box, Topics* topics = nullptr,
                       NowMs now = {});

}  // namespace velisk::host
