// The print writer: the book's chapters, rendered as for the EPUB, laid out
// in pages with Pango and Cairo and written as a PDF (page size by language,
// margins and line spacing of the preset, a title page alone on page 1,
// chapters on a new page, the running head and page numbers from page 2,
// widows and orphans kept to two lines, words hyphenated in the book's
// language). The fonts of the book style are embedded in the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "export/compile.h"
#include "export/fonts.h"
#include "model/project.h"

namespace velisk::exporter {

// The message of a print with nothing in it.
inline constexpr std::string_view kPrintEmpty = "nothing to print: the manuscript holds no text";

struct PrintRequest {
  // The preset whose print settings apply: "manuscript-standard-docx" gives the
  // title page, the running head "Author / Short title" and double spacing;
  // another preset its own line spacing and right margin, page numbers at the foot.
  std::string presetId = "manuscript-standard-docx";
  std::string content = "livre";     // "livre", "synopsis", "plan"
  std::vector<std::string> contact;  // title-page contact lines
  FontFileReader fonts;              // the shipped fonts; none: the system's fonts
};

// The running head's short title: the title up to its first colon, em or en
// dash, or spaced hyphen, trimmed; the whole title when that leaves nothing.
std::string shortTitle(std::string_view title);

// The PDF of the whole manuscript. Errors: kInvalidArgument kPrintEmpty when
// no chapter holds anything; kIOError when the PDF cannot be drawn; those
// of compileBook.
Result<std::string> writePrintPdf(const model::Project& project, const PrintRequest& request);

}  // namespace velisk::exporter
