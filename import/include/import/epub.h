// E-books (EPUB 2 and 3): the container, the package's manifest and spine,
// each spine document read as HTML, and the book's chapters found by their
// labels, with front matter set apart.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"
#include "import/reader.h"
#include "import/safe_input.h"
#include "import/source.h"

namespace velisk::import {

// A path inside the archive: `folder` joined with the percent-decoded `href`
// (its "#" part removed), "." segments dropped, ".." removing the segment
// before it but never climbing above the archive's root.
std::string epubPath(std::string_view folder, std::string_view href);

struct EpubMarkdown {
  std::string md;
  std::string title;
  int headings = 0;
};
// Fails with "epub: container.xml missing" or "epub: package document missing".
Result<EpubMarkdown> epubToMarkdown(ZipArchive& archive, std::string_view frontMatterTitle);

// The HTML loss counts over every .html, .htm and .xhtml entry.
Result<LossCounts> epubLossCounts(ZipArchive& archive);

}  // namespace velisk::import
