// Bounded minimal text diff: prefix/suffix, lines, then characters.
#include "text_diff.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace velisk::crdt {
namespace {

enum class Step : std::uint8_t { kKeep, kRemove, kInsert };

// Myers' greedy shortest edit script of a -> b; std::nullopt when it needs more
// than `budget` steps. Returns one Step per element kept, removed or inserted.
template <typename T>
std::optional<std::vector<Step>> myers(const std::vector<T>& a, const std::vector<T>& b,
                                       std::size_t budget) {
  const long n = static_cast<long>(a.size());
  const long m = static_cast<long>(b.size());
  const long max = n + m;
  long maxD = std::min<long>(max, static_cast<long>(budget / static_cast<std::size_t>(max + 1)));
  maxD = std::min<long>(maxD, 4096);
  std::vector<long> v(static_cast<std::size_t>(2 * max + 3), 0);
  std::vector<std::vector<long>> trace;
  const long offset = max + 1;
  for (long d = 0; d <= maxD; ++d) {
    trace.push_back(std::vector<long>(v.begin() + (offset - d), v.begin() + (offset + d + 1)));
    for (long k = -d; k <= d; k += 2) {
      long x;
      if (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) {
        x = v[offset + k + 1];
      } else {
        x = v[offset + k - 1] + 1;
      }
      long y = x - k;
      while (x < n && y < m && a[x] == b[y]) {
        ++x;
        ++y;
      }
      v[offset + k] = x;
      if (x >= n && y >= m) {
        // Walk back through the saved rows to recover the path.
        std::vector<Step> steps;
        long cx = n, cy = m;
        for (long dd = d; dd > 0; --dd) {
          const auto& row = trace[static_cast<std::size_t>(dd)];
          auto at = [&](long kk) { return row[static_cast<std::size_t>(kk + dd)]; };
          long ck = cx - cy;
          long prevK;
          if (ck == -dd || (ck != dd && at(ck - 1) < at(ck + 1))) {
            prevK = ck + 1;
          } else {
            prevK = ck - 1;
          }
          long prevX = at(prevK);
          long prevY = prevX - prevK;
          while (cx > prevX && cy > prevY) {
            steps.push_back(Step::kKeep);
            --cx;
            --cy;
          }
          steps.push_back(prevK == ck + 1 ? Step::kInsert : Step::kRemove);
          cx = prevX;
          cy = prevY;
        }
        while (cx > 0 && cy > 0) {
          steps.push_back(Step::kKeep);
          --cx;
          --cy;
        }
        std::reverse(steps.begin(), steps.end());
        return steps;
      }
    }
  }
  return std::nullopt;
}

void addEdit(std::vector<TextEdit>& out, std::uint32_t pos, std::uint32_t remove,
             std::u16string_view insert) {
  if (remove == 0 && insert.empty()) return;
  if (!out.empty() && out.back().pos + out.back().remove == pos) {
    out.back().remove += remove;
    out.back().insert += insert;
    return;
  }
  out.push_back(TextEdit{pos, remove, std::u16string(insert)});
}

// Parts this small (in code points, both sides) get the tie-break below.
constexpr std::size_t kTieBreakSize = 4096;

// How far the kept elements of a script moved: the sum of |old - new| index.
std::size_t displacement(const std::vector<Step>& steps) {
  std::size_t x = 0, y = 0, sum = 0;
  for (Step s : steps) {
    if (s == Step::kKeep) sum += x > y ? x - y : y - x;
    if (s != Step::kInsert) ++x;
    if (s != Step::kRemove) ++y;
  }
  return sum;
}

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The code points of `s`, each with its UTF-16 offset (a pair is one point).
void codePoints(std::u16string_view s, std::vector<char32_t>& points,
                std::vector<std::uint32_t>& offsets) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    offsets.push_back(static_cast<std::uint32_t>(i));
    if (isHigh(s[i]) && i + 1 < s.size() && isLow(s[i + 1])) {
      points.push_back(0x10000 + ((char32_t(s[i]) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else {
      points.push_back(s[i]);
    }
  }
  offsets.push_back(static_cast<std::uint32_t>(s.size()));
}

// Character-level diff of a middle part, appended at `base` of the old text;
// false (and nothing appended) when it needs more than `budget` steps.
// Characters are compared as code points, so no edit splits a surrogate pair.
bool diffCharsWithin(std::u16string_view a, std::u16string_view b, std::uint32_t base,
                     std::size_t budget, std::vector<TextEdit>& out) {
  if (a.empty() || b.empty()) {
    addEdit(out, base, static_cast<std::uint32_t>(a.size()), b);
    return true;
  }
  std::vector<char32_t> va, vb;
  std::vector<std::uint32_t> oa, ob;
  codePoints(a, va, oa);
  codePoints(b, vb, ob);
  auto steps = myers(va, vb, budget);
  if (!steps) return false;
  // Two characters that cross (one moved past the other) cannot both be kept,
  // and either script is as short. On small parts, the script found from the
  // end is compared too, and the one whose kept characters moved least wins.
  if (va.size() + vb.size() <= kTieBreakSize) {
    std::vector<char32_t> ra(va.rbegin(), va.rend()), rb(vb.rbegin(), vb.rend());
    if (auto back = myers(ra, rb, budget)) {
      std::reverse(back->begin(), back->end());
      if (displacement(*back) < displacement(*steps)) steps = std::move(back);
    }
  }
  std::size_t x = 0, y = 0;
  for (Step s : *steps) {
    if (s == Step::kKeep) {
      ++x;
      ++y;
    } else if (s == Step::kRemove) {
      addEdit(out, base + oa[x], oa[x + 1] - oa[x], {});
      ++x;
    } else {
      addEdit(out, base + oa[x], 0, b.substr(ob[y], ob[y + 1] - ob[y]));
      ++y;
    }
  }
  return true;
}

// The same, replacing the whole part when the comparison is too costly.
void diffChars(std::u16string_view a, std::u16string_view b, std::uint32_t base, std::size_t budget,
               std::vector<TextEdit>& out) {
  if (!diffCharsWithin(a, b, base, budget, out)) {
    addEdit(out, base, static_cast<std::uint32_t>(a.size()), b);
  }
}

std::vector<std::u16string_view> splitLines(std::u16string_view s) {
  std::vector<std::u16string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\n') {
      lines.push_back(s.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  if (start < s.size()) lines.push_back(s.substr(start));
  return lines;
}

}  // namespace

std::vector<TextEdit> diffText(std::u16string_view before, std::u16string_view after,
                               std::size_t budget) {
  std::size_t prefix = 0;
  std::size_t limit = std::min(before.size(), after.size());
  while (prefix < limit && before[prefix] == after[prefix]) ++prefix;
  // Never keep half of a surrogate pair.
  if (prefix > 0 && isHigh(before[prefix - 1])) --prefix;
  std::size_t suffix = 0;
  while (suffix < limit - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  if (suffix > 0 && isLow(before[before.size() - suffix])) --suffix;
  std::u16string_view a = before.substr(prefix, before.size() - prefix - suffix);
  std::u16string_view b = after.substr(prefix, after.size() - prefix - suffix);
  std::vector<TextEdit> out;
  auto base = static_cast<std::uint32_t>(prefix);
  if (a.empty() || b.empty()) {
    addEdit(out, base, static_cast<std::uint32_t>(a.size()), b);
    return out;
  }
  // A middle with few differences is compared by characters at once (a
  // quarter of the budget); only a larger one goes through lines first, so
  // that line matching never costs characters the texts share.
  if (diffCharsWithin(a, b, base, budget / 4, out)) return out;
  auto linesA = splitLines(a);
  auto linesB = splitLines(b);
  if (linesA.size() <= 1 && linesB.size() <= 1) {
    diffChars(a, b, base, budget, out);
    return out;
  }
  std::unordered_map<std::u16string_view, std::uint32_t> ids;
  auto idsOf = [&](const std::vector<std::u16string_view>& lines) {
    std::vector<std::uint32_t> v;
    for (auto line : lines) v.push_back(ids.emplace(line, ids.size()).first->second);
    return v;
  };
  auto ia = idsOf(linesA);
  auto ib = idsOf(linesB);
  auto steps = myers(ia, ib, budget);
  if (!steps) {
    diffChars(a, b, base, budget, out);
    return out;
  }
  // Each stretch of removed and inserted lines is compared by characters.
  std::size_t x = 0, y = 0;
  std::uint32_t posA = base;
  std::size_t i = 0;
  while (i < steps->size()) {
    if ((*steps)[i] == Step::kKeep) {
      posA += static_cast<std::uint32_t>(linesA[x].size());
      ++x;
      ++y;
      ++i;
      continue;
    }
    std::u16string removed, inserted;
    while (i < steps->size() && (*steps)[i] != Step::kKeep) {
      if ((*steps)[i] == Step::kRemove) {
        removed.append(linesA[x++]);
      } else {
        inserted.append(linesB[y++]);
      }
      ++i;
    }
    diffChars(removed, inserted, posA, budget, out);
    posA += static_cast<std::uint32_t>(removed.size());
  }
  return out;
}

}  // namespace velisk::crdt
