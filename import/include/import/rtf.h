// The RTF reader: RTF text to scene text markup (emphasis, footnotes, notes to
// self from annotations, comment anchors), what it cannot carry counted as
// losses, and the standalone .rtf file as an import source.
#pragma once

#include <string>
#include <string_view>

#include "import/reader.h"
#include "import/source.h"

namespace velisk::import {

// Scene text markup (UTF-8) of an RTF text: one line per paragraph, italic and
// underline as emphasis, bold as strong, "[^n]" footnote references with their
// definitions after two line feeds, annotations as "%%" notes, comment anchors
// as "[[scrivcmt:<id>]]". `\'hh` is read as Windows-1252 for 0x80-0x9F and as
// Latin-1 otherwise; the document's code page is not consulted.
std::string rtfToMarkdown(std::string_view rtf);

// "loss_images" (pictures, their duplicates left out) and "loss_table_layout"
// (tables) of an RTF text.
LossCounts rtfLossCounts(std::string_view rtf);

// A standalone .rtf file: its paragraphs trimmed, empty ones dropped, joined
// with blank lines, as a text source tagged "rtf" with its losses.
ReadResult readRtfFile(const FileInput& input);

}  // namespace velisk::import
