// What must hold for any bytes given to Doc::import and Doc::decodeImportMeta,
// checked by the libFuzzer target and by the regression test that replays the
// inputs it once failed on.
#pragma once

#include "base/status.h"
#include "crdt/value.h"

namespace velisk::crdt {

// Reads the meta of `bytes`, then imports them into a fresh doc and into a doc
// with a history of its own. Ok when: a refused import left its doc untouched;
// an accepted one agrees with the meta (which must then be readable), holds
// nothing beyond the meta's end, is idempotent, and survives a snapshot round
// trip. Otherwise a failure naming the property that broke.
Status checkImportInput(const Bytes& bytes);

// A snapshot of a small fixed history (the doc the second import goes into).
const Bytes& importBaseSnapshot();

}  // namespace velisk::crdt
