// yWriter 6 and 7 projects (.yw6, .yw7): chapters and scenes in the project's
// order, unused ones left out, footnotes and notes from comments, and each
// scene's description, tags and status as meta.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/reader.h"
#include "import/source.h"

namespace velisk::import {

// UTF-16 after its byte-order mark (either order), else UTF-8 (a mark removed).
std::string decodeYw7(std::string_view bytes);

struct Yw7Markdown {
  std::string md;
  std::string title;
  int chapters = 0;
  int scenes = 0;
  std::vector<NodeMetaEntry> meta;  // each chapter and scene written, in order
};
// Never fails: damaged markup still gives its text.
Yw7Markdown yw7ToMarkdown(std::string_view xml);

// "loss_body_formatting": the "[b]" and "[i]" codes.
LossCounts yw7LossCounts(std::string_view xml);

}  // namespace velisk::import
