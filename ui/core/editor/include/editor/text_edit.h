// The values the writing editor's text rules take and give back: a text with
// its caret or selection. Offsets are UTF-16 code units, as in scene texts and
// in the page's strings.
#pragma once

#include <cstddef>
#include <string>

namespace velisk::editor {

// A selection [start, end) in a text; start == end is a caret.
struct Selection {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const Selection&) const = default;
};

// A text after a rule ran, with where the caret or selection now stands.
struct EditedText {
  std::u16string text;
  Selection selection;
  bool operator==(const EditedText&) const = default;
};

}  // namespace velisk::editor
