// The as-you-type typography: the one correction made while the writer types,
// applied to the character just typed, in the book's language.
#pragma once

#include <cstddef>
#include <string_view>

#include "editor/text_edit.h"

namespace velisk::editor {

// The quotation marks of a book language ("en", "fr", "de", "es", "it", "pt";
// any other code gets the English ones).
struct QuoteMarks {
  char16_t open;
  char16_t close;
  bool spacedInside;  // French: a no-break space inside the marks
};
QuoteMarks quoteMarksOf(std::string_view language);

// `text` is the surface's text just after the writer typed the character at
// `typedAt` (a UTF-16 offset); `caret` is where the caret stands. Applies, in
// this order:
//  1. "--" then a typed character other than "-" (and no third "-" before
//     them) -> one dash before the typed character: en dash in "de" and "it",
//     em dash otherwise;
//  2. a typed '"' -> the language's opening or closing mark (French with a
//     no-break space inside; a space before a French closing mark becomes the
//     no-break space);
//  3. a typed "'" -> U+2019.
// The caret (a collapsed selection in the result) follows the change. Returns
// the text unchanged when no rule applies or `typedAt` is not inside the text.
EditedText applyTypography(std::u16string_view text, std::size_t typedAt, std::size_t caret,
                           std::string_view language);

}  // namespace velisk::editor
