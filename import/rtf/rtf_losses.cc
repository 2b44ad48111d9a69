// What an RTF text holds that scene text cannot: pictures and tables.
#include <array>
#include <string>
#include <string_view>

#include "import/rtf.h"

namespace velisk::import {
namespace {

bool isLower(char c) { return c >= 'a' && c <= 'z'; }

// The end of the group opening at `open` (just past its closing brace, or the
// end of the text when it never closes); escaped braces do not count.
std::size_t groupEnd(std::string_view text, std::size_t open) {
  std::size_t depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '{') {
      ++depth;
    } else if (text[i] == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

template <std::size_t N>
std::string withoutGroups(std::string_view text, const std::array<std::string_view, N>& openings) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool removed = false;
    if (text[i] == '{') {
      for (std::string_view opening : openings) {
        if (text.substr(i).starts_with(opening)) {
          i = groupEnd(text, i);
          removed = true;
          break;
        }
      }
    } else if (text[i] == '\\' && i + 1 < text.size()) {
      out += text.substr(i, 2);
      i += 2;
      continue;
    }
    if (!removed) out += text[i++];
  }
  return out;
}

// Whether the control word `word` (a backslash and letters) stands at `at`.
bool wordAt(std::string_view text, std::size_t at, std::string_view word) {
  if (text.compare(at, word.size(), word) != 0) return false;
  std::size_t after = at + word.size();
  return after >= text.size() || !isLower(text[after]);
}

}  // namespace

LossCounts rtfLossCounts(std::string_view rtf) {
  static constexpr std::array<std::string_view, 4> kTables = {"{\\stylesheet", "{\\fonttbl",
                                                              "{\\colortbl", "{\\info"};
  static constexpr std::array<std::string_view, 1> kDuplicates = {"{\\nonshppict"};
  std::string text = withoutGroups(withoutGroups(rtf, kTables), kDuplicates);
  std::int64_t images = 0;
  std::int64_t tables = 0;
  bool inTable = false;
  bool rowEnded = false;
  for (std::size_t i = text.find('\\'); i != std::string::npos; i = text.find('\\', i + 1)) {
    if (wordAt(text, i, "\\pict")) {
      ++images;
    } else if (wordAt(text, i, "\\trowd")) {
      if (!inTable) ++tables;
      inTable = true;
      rowEnded = false;
    } else if (wordAt(text, i, "\\row")) {
      rowEnded = true;
    } else if (wordAt(text, i, "\\par") && inTable && rowEnded) {
      inTable = false;
      rowEnded = false;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') ++i;  // an escaped backslash
  }
  return LossCounts{{std::string(kLossImages), images}, {std::string(kLossTableLayout), tables}};
}

}  // namespace velisk::import
