// List numbers of a word-processing document ("1.", "a)", "iv."): Word draws
// them from the numbering part, so they are not in the text; they are counted
// here, paragraph by paragraph in document order, so that they come through.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "import/xml.h"

namespace velisk::import::docx {

class Numbering {
 public:
  Numbering() = default;
  // `root`: the root of "word/numbering.xml" (nothing: no lists).
  explicit Numbering(XmlNode root);

  // The label of the next paragraph of list `numId` at `level` ("2.", "b)",
  // "•"), advancing the counters; empty for no number, a "0" list or an
  // unknown one.
  std::string next(std::string_view numId, int level);

 private:
  static constexpr int kLevels = 9;
  struct Level {
    int start = 1;
    std::string format = "decimal";
    std::string text;  // "%1." and the like
  };
  struct List {
    std::array<Level, kLevels> levels;
    std::array<std::optional<int>, kLevels> counters;
  };
  std::map<std::string, List, std::less<>> lists_;  // by numId
};

}  // namespace velisk::import::docx
