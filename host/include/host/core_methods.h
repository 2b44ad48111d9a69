// The first methods of the core: "app.hello" and the interface's preferences
// ("kv.get", "kv.set") kept in a LocalStorage.
#pragma once

#include "host/protocol.h"
#include "store/local_storage.h"

namespace velisk::host {

// Adds "app.hello" ({} -> {name, version}) and "kv.get" ({key} -> {value},
// value null when absent) and "kv.set" ({key, value} -> {}; value null removes
// the key) to `dispatcher`. `storage` must outlive the dispatcher; both are
// used on the core thread only.
void addCoreMethods(Dispatcher& dispatcher, store::LocalStorage* storage);

}  // namespace velisk::host
