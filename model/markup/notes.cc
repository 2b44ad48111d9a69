// Notes to self: finding them, the ranges their removal takes (with the spacing
// rule that keeps the surrounding prose tidy) and their inner texts.
#include <string>

#include "markup/text_util.h"
#include "model/markup.h"

namespace velisk::model {

using markup_internal::isSpaceOrTab;

// Works on whole matches first and decides the spacing per merged match. In "a %%x%% b" the match
// is 2 to 7 with a space on both sides, so the range becomes {2, 8} and one space stays.
std::vector<Utf16Range> noteRanges(std::u16string_view text) {
  std::vector<Utf16Range> out;
  if (!markup_internal::contains(text, u"%%")) return out;
  const std::vector<Utf16Range> matches = markup_internal::noteMatches(text);
  // Matches separated only by spaces and tabs are removed as one.
  std::vector<Utf16Range> merged;
  for (const Utf16Range& m : matches) {
    if (!merged.empty()) {
      std::size_t k = merged.back().end;
      while (k < m.start && isSpaceOrTab(text[k])) ++k;
      if (k == m.start) {
        // Left apart, two matches would both claim the gap between them and their ranges would
        // overlap, while stripNotes needs each start at or after the previous end.
        merged.back().end = m.end;
        continue;
      }
    }
    merged.push_back(m);
  }
  const std::size_t n = text.size();
  for (const Utf16Range& m : merged) {
    std::size_t l = m.start;
    while (l > 0 && isSpaceOrTab(text[l - 1])) --l;
    std::size_t r = m.end;
    while (r < n && isSpaceOrTab(text[r])) ++r;
    const bool lineStart = l == 0 || text[l - 1] == u'\n';
    const bool lineEnd = r == n || text[r] == u'\n';
    if (lineStart && lineEnd) {
      // A note alone on its line takes the line break after it too. On the last line there is none
      // to take, so "x\n%%n%%" keeps its "\n".
      out.push_back({l, r < n ? r + 1 : r});
    } else if (m.start > 0 && text[m.start - 1] == u' ' && m.end < n && text[m.end] == u' ') {
      out.push_back({m.start, m.end + 1});
    } else {
      out.push_back({l, r});
    }
  }
  return out;
}

std::u16string stripNotes(std::u16string_view text) {
  const std::vector<Utf16Range> ranges = noteRanges(text);
  if (ranges.empty()) return std::u16string(text);
  std::u16string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (const Utf16Range& r : ranges) {
    out.append(text.substr(at, r.start - at));
    at = r.end;
  }
  out.append(text.substr(at));
  return out;
}

std::vector<std::u16string> noteTexts(std::u16string_view text) {
  std::vector<std::u16string> out;
  for (const Utf16Range& m : markup_internal::noteMatches(text)) {
    // Skips the two-unit marker at each end; "%%%%" gives an empty text that still gets an entry.
    out.emplace_back(markup_internal::trim(text.substr(m.start + 2, m.end - m.start - 4)));
  }
  return out;
}

}  // namespace velisk::model
