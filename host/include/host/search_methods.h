// The protocol methods of search, replace and quick open over the open box.
#pragma once

#include "host/event_loop.h"
#include "host/open_box.h"
#include "host/peers.h"
#include "host/protocol.h"
#include "store/local_storage.h"

namespace velisk::host {

// "search.hits" {gen, query, scope} and "search.find" {gen, query, docs?}
// answer {} at once; the work runs on the core loop 16 docs at a time, on
// the view the request came on, and stops when the same page asked again, and its result goes to
// that page as the event of the same name carrying the request's gen. "search.quickOpen",
// "search.occurrences", "search.chips", "search.moveTargets" answer
// directly;
// "search.replaceAll" and "search.replaceOne" change the box (kBusy while a
// past version is shown). `preferences` gives the interface language of the
// checkpoint's label. Everything must outlive the dispatcher's use. Core
// thread only.
void addSearchMethods(Dispatcher& dispatcher, OpenBox* box, Peers* peers, EventLoop* loop,
                      const store::LocalStorage* preferences);

}  // namespace velisk::host
