// The italic toggle (Cmd+I) of the writing editor, with the marker "*".
#pragma once

#include <string_view>

#include "editor/text_edit.h"

namespace velisk::editor {

// With a caret: inside an emphasis span, removes that span's two markers (the
// caret stays on the same character); elsewhere inserts "**" with the caret
// between. With a selection: cuts it into lines, each trimmed of surrounding
// white space; a piece counts when it already is a span (its markers inside or
// just outside it) or when wrapping it in "*" forms exactly one more span.
// When every counting piece is a span, their markers go; otherwise each other
// counting piece is wrapped. The selection stays over the same words; with no
// counting piece nothing changes. Offsets past the text are clamped.
EditedText toggleItalic(std::u16string_view text, Selection selection);

}  // namespace velisk::editor
