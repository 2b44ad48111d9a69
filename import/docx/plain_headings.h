// Chapter and part lines among the paragraphs of a document without heading
// styles ("CHAPTER IV", "Part Two", a Roman numeral alone), told apart from a
// table of contents that lists them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velisk::import::docx {

struct PlainUnit {
  std::u16string text;  // the paragraph's plain text (emphasis markers removed)
  bool pageBreakBefore = false;
};

struct PlainHeadings {
  std::vector<std::optional<int>> levels;  // per unit: 1, 2 or nothing
  int parts = 0;
  int chapters = 0;  // chapter and Roman-numeral headings
};

PlainHeadings plainHeadings(const std::vector<PlainUnit>& units);

}  // namespace velisk::import::docx
