// Text edits as splices, and how two edits made on the same text at the same
// time are reconciled. The page and the core exchange a scene's edits this way:
// the page sends the splices it made on the revision it had, and the core
// moves them over the edits it has applied since (and the page does the same
// with the edits it receives). Positions and lengths are UTF-16 code units.
// Pure functions; portable (the page runs them through WebAssembly).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace velisk::model {

// At `at`, remove `del` units, then insert `ins`.
struct Splice {
  std::uint32_t at = 0;
  std::uint32_t del = 0;
  std::u16string ins;
  bool operator==(const Splice&) const = default;
};

// Splices applied one after the other, each on the text the one before left.
using Splices = std::vector<Splice>;

// Applies `splices` to `text`. Fails with kInvalidArgument, leaving `text`
// unchanged, when a splice reaches past the end or would cut a surrogate pair
// (the result would not be well-formed UTF-16).
Status applySplices(std::u16string& text, const Splices& splices);

// Which of two edits' insertions at the same place comes first.
enum class Tie { kMineFirst, kTheirsFirst };

// `mine` rewritten to apply after `theirs`, both made on the same text: the
// result of applying `theirs` then the returned splices is the same whichever
// side computes it, when the two sides pass opposite ties. Text both deleted
// is deleted once; an insertion inside a stretch the other side deleted
// lands where the stretch was.
Splices transformSplices(const Splices& mine, const Splices& theirs, Tie tie);

// `first` then `second` as one list, merged where they touch, empty splices
// left out. The result has the same effect as applying both.
Splices composeSplices(const Splices& first, const Splices& second);

// The splices that turn `before` into `after`: the common prefix and suffix
// kept, the middle replaced (empty when the texts are equal).
Splices splicesBetween(std::u16string_view before, std::u16string_view after);

}  // namespace velisk::model
