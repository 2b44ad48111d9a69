// Word diff: tokenise, strip the common ends, then a bounded LCS walk.
#include "model/word_diff.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdint>

namespace velisk::model {
namespace {

enum class TokenClass { kSpace, kWord, kOther };

// An unpaired surrogate comes back as itself with width 1, so the width is never zero and the
// tokenising loop always moves forward. The index i must be inside the text.
UChar32 codePointAt(std::u16string_view text, std::size_t i, std::size_t* width) {
  char16_t c = text[i];
  if (U16_IS_LEAD(c) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
    *width = 2;
    return U16_GET_SUPPLEMENTARY(c, text[i + 1]);
  }
  *width = 1;
  return c;
}

// Combining marks count as word characters, so a letter followed by a separate accent stays in one
// token. U+FEFF is tested by hand because it lacks the Unicode White_Space property.
TokenClass classify(UChar32 c) {
  if (u_isUWhiteSpace(c) || c == 0xFEFF) return TokenClass::kSpace;
  std::int32_t mask = U_GET_GC_MASK(c);
  if (mask & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK)) return TokenClass::kWord;
  return TokenClass::kOther;
}

bool isApostrophe(char16_t c) { return c == u'\'' || c == u'\u2019'; }

// Extends the last run when the kind is the same, so neighbouring runs always differ in kind:
// "the" and " " pushed as kSame become one run, "the ".
void push(std::vector<DiffRun>& runs, DiffKind kind, std::u16string_view text) {
  if (text.empty()) return;
  if (!runs.empty() && runs.back().kind == kind) {
    runs.back().text.append(text);
  } else {
    runs.push_back({kind, std::u16string(text)});
  }
}

}  // namespace

std::vector<std::u16string> diffTokens(std::u16string_view text) {
  std::vector<std::u16string> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t width = 0;
    TokenClass cls = classify(codePointAt(text, i, &width));
    std::size_t end = i + width;
    // Spaces and word characters are gathered into runs, while each other code point is a token of
    // its own: "?!" gives two tokens.
    if (cls != TokenClass::kOther) {
      while (end < text.size()) {
        std::size_t w = 0;
        TokenClass next = classify(codePointAt(text, end, &w));
        if (next == cls) {
          end += w;
        } else if (cls == TokenClass::kWord && isApostrophe(text[end]) && end + 1 < text.size() &&
                   classify(codePointAt(text, end + 1, &w)) == TokenClass::kWord) {
          end += 1;  // an inner apostrophe joins two parts of one word
        } else {
          break;
        }
      }
    }
    tokens.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return tokens;
}

std::vector<DiffRun> wordDiff(std::u16string_view past, std::u16string_view present) {
  std::vector<DiffRun> runs;
  if (past == present) {
    push(runs, DiffKind::kSame, past);
    return runs;
  }
  std::vector<std::u16string> a = diffTokens(past);
  std::vector<std::u16string> b = diffTokens(present);
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  std::size_t suffix = 0;
  // The bounds leave out tokens already in the prefix. For "x" against "x x" the prefix takes the
  // only past token; counting it again as suffix would make n wrap below zero.
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
    ++suffix;
  }
  for (std::size_t i = 0; i < prefix; ++i) push(runs, DiffKind::kSame, a[i]);
  const std::size_t n = a.size() - prefix - suffix;
  const std::size_t m = b.size() - prefix - suffix;
  auto pastAt = [&](std::size_t i) -> const std::u16string& { return a[prefix + i]; };
  auto presentAt = [&](std::size_t j) -> const std::u16string& { return b[prefix + j]; };

  // The table grows with the product of both middles, so past the bound the whole middle is shown
  // as removed, then added.
  if ((n + 1) * (m + 1) > kMaxDiffCells) {
    for (std::size_t i = 0; i < n; ++i) push(runs, DiffKind::kRemoved, pastAt(i));
    for (std::size_t j = 0; j < m; ++j) push(runs, DiffKind::kAdded, presentAt(j));
  } else {
    // lcs[i][j]: the longest common subsequence of past[i..] and present[j..].
    std::vector<std::uint32_t> lcs((n + 1) * (m + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return lcs[i * (m + 1) + j]; };
    // Filled from the end because each cell reads the row below and the column to the right; the
    // extra row and column stay zero as the base.
    for (std::size_t i = n; i-- > 0;) {
      for (std::size_t j = m; j-- > 0;) {
        at(i, j) =
            pastAt(i) == presentAt(j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
      }
    }
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
      if (pastAt(i) == presentAt(j)) {
        push(runs, DiffKind::kSame, pastAt(i));
        // A tie favours removal, so a replaced word shows the old text first: for "cat" against
        // "dog" both cells are 0, and "cat" is removed before "dog" is added.
        ++i, ++j;
      } else if (at(i + 1, j) >= at(i, j + 1)) {
        push(runs, DiffKind::kRemoved, pastAt(i++));
      } else {
        push(runs, DiffKind::kAdded, presentAt(j++));
      }
    }
    for (; i < n; ++i) push(runs, DiffKind::kRemoved, pastAt(i));
    for (; j < m; ++j) push(runs, DiffKind::kAdded, presentAt(j));
  }
  for (std::size_t k = a.size() - suffix; k < a.size(); ++k) push(runs, DiffKind::kSame, a[k]);
  return runs;
}

}  // namespace velisk::model
