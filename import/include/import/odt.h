// OpenDocument texts (.odt): the automatic styles' italic and bold, headings
// by outline level, footnotes, spaces and line breaks; comments, tracked
// changes (accepted), indexes and frames left out.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"
#include "import/reader.h"
#include "import/safe_input.h"
#include "import/source.h"

namespace velisk::import {

struct OdtMarkdown {
  std::string md;
  int headings = 0;
  int footnotes = 0;
  std::string title;  // meta.xml's dc:title ("" for none)
};

// The body of content.xml. Never fails: damaged markup still gives its text.
OdtMarkdown odtContentToMarkdown(std::string_view contentXml);

// Fails with "odt: content.xml missing".
Result<OdtMarkdown> odtToMarkdown(ZipArchive& archive);

// Over content.xml: "loss_images" (draw:image), "loss_table_layout"
// (table:table), "loss_comments" (office:annotation).
LossCounts odtLossCounts(std::string_view contentXml);

}  // namespace velisk::import
