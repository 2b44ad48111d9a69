// How a French book's text is shown in a scene the writer is not typing in:
// with the spaces French typography puts around some punctuation. The stored
// text is never changed; the raw text is shown again as soon as the scene is
// focused.
#pragma once

#include <string>
#include <string_view>

namespace velisk::editor {

// `text` with a narrow no-break space (U+202F) before "!", "?", ":" and ";"
// (replacing the spaces there) and a no-break space (U+00A0) after "«" and
// before "»" (likewise). Left alone: web addresses ("http://", "https://",
// "www." up to the next white space), a mark at the start of a line or right
// after another of the four ("?!" takes one space), and ":" between digits
// (times such as 10:30).
std::u16string frenchDisplaySpacing(std::u16string_view text);

}  // namespace velisk::editor
