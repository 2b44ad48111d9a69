// Where a text received from outside (undo, another device, a restore, a
// replace) differs from the one shown, and where the writer's selection goes.
#pragma once

#include <cstddef>
#include <string_view>

#include "editor/text_edit.h"

namespace velisk::editor {

// The changed stretch between two texts: [start, oldEnd) of the old text
// became [start, newEnd) of the new one; the common prefix and suffix are the
// rest (they never overlap and never cut a surrogate pair).
struct TextChange {
  std::size_t start = 0;
  std::size_t oldEnd = 0;
  std::size_t newEnd = 0;
  bool operator==(const TextChange&) const = default;
};
TextChange textChange(std::u16string_view before, std::u16string_view after);

// An offset of the old text in the new one: before the change (or at its
// start) it stays, after it it moves by the change in length, inside it it
// goes to the end of the new part.
std::size_t mapOffset(const TextChange& change, std::size_t offset);

// The selection to show once `after` replaces `before`: mapped through the
// change when `keepPlace` (the surface is focused or still shows the same
// scene), else a caret at the end of `after`.
Selection selectionAfterChange(std::u16string_view before, std::u16string_view after,
                               Selection selection, bool keepPlace);

}  // namespace velisk::editor
