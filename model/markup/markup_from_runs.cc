// Writing scene markup from the styled runs of imported documents, so that what
// the readers write parses back to the same italic (and bold) styling; a run
// whose styling would not survive is written plain and the whole is rebuilt.
#include <algorithm>

#include "markup/char_class.h"
#include "markup/emphasis_core.h"
#include "markup/text_util.h"
#include "model/markup.h"

namespace velisk::model {
namespace {

using markup_internal::codePointAt;
using markup_internal::codePointBefore;
using markup_internal::kNoChar;

struct Seg {
  std::u16string text;
  bool italic = false;
  bool bold = false;
};

struct ItalicMarkup {
  std::u16string text;
  std::vector<std::pair<std::size_t, std::size_t>> markers;  // open and close "*"
};

// Splits italic segments at line feeds (a line feed is never italic), drops
// empty ones and merges neighbours of equal state.
std::vector<Seg> normalize(const std::vector<Seg>& segs) {
  std::vector<Seg> out;
  auto add = [&out](std::u16string_view text, bool italic) {
    if (text.empty()) return;
    if (!out.empty() && out.back().italic == italic) {
      out.back().text.append(text);
    } else {
      out.push_back({std::u16string(text), italic, false});
    }
  };
  for (const Seg& s : segs) {
    if (!s.italic) {
      add(s.text, false);
      continue;
    }
    std::size_t start = 0;
    for (std::size_t lf = s.text.find(u'\n'); lf != std::u16string::npos;
         lf = s.text.find(u'\n', start)) {
      add(std::u16string_view(s.text).substr(start, lf - start), true);
      add(u"\n", false);
      start = lf + 1;
    }
    add(std::u16string_view(s.text).substr(start), true);
  }
  return out;
}

// What lies around a group of runs written on its own: the characters just
// before and after it in the whole text (kNoChar at the text's edges), and
// whether the group is wrapped in "**" (so its first and last non-space
// characters touch a "*").
struct Surround {
  char32_t before = kNoChar;
  char32_t after = kNoChar;
  bool boldWrapped = false;
};

bool isSpaceOrNone(char32_t c) { return c == kNoChar || markup_internal::isWhitespace(c); }

// Writes `segs` (normalized) with the italic rule.
ItalicMarkup writeItalic(const std::vector<Seg>& segs, const Surround& around) {
  std::u16string plain;
  std::vector<std::size_t> starts;
  for (const Seg& s : segs) {
    starts.push_back(plain.size());
    plain += s.text;
  }
  const std::u16string_view p = plain;
  // Per position: 1 at a run's edge next to another run, 2 at the first or last
  // non-space character of a wrapped italic run.
  std::vector<std::uint8_t> edge(p.size(), 0);
  for (std::size_t r = 0; r < segs.size(); ++r) {
    const std::size_t a = starts[r];
    const std::size_t b = a + segs[r].text.size();
    if (r > 0) edge[a] = std::max<std::uint8_t>(edge[a], 1);
    if (r + 1 < segs.size()) edge[b - 1] = std::max<std::uint8_t>(edge[b - 1], 1);
    if (segs[r].italic && !markup_internal::isBlank(segs[r].text)) {
      const std::u16string_view lead = markup_internal::trimStart(segs[r].text);
      const std::size_t first = a + (segs[r].text.size() - lead.size());
      const std::size_t last = a + markup_internal::trimEnd(segs[r].text).size() - 1;
      edge[first] = edge[last] = 2;
    }
  }
  // The group's own edges touch the neighbouring groups.
  if (!p.empty() && around.before != kNoChar) edge[0] = std::max<std::uint8_t>(edge[0], 1);
  if (!p.empty() && around.after != kNoChar) {
    edge[p.size() - 1] = std::max<std::uint8_t>(edge[p.size() - 1], 1);
  }
  const std::size_t firstNonSpace = p.size() - markup_internal::trimStart(p).size();
  const std::size_t lastNonSpace = markup_internal::trimEnd(p).size() - 1;
  auto spaceBefore = [&](std::size_t i) {
    if (around.boldWrapped && i == firstNonSpace) return false;
    return isSpaceOrNone(i == 0 ? around.before : codePointBefore(p, i));
  };
  auto spaceAfter = [&](std::size_t i) {
    if (around.boldWrapped && i == lastNonSpace) return false;
    return isSpaceOrNone(i + 1 >= p.size() ? around.after : codePointAt(p, i + 1));
  };
  auto letterOrDigitAround = [&](std::size_t i) {
    return i > 0 && i + 1 < p.size() && markup_internal::isLetterOrDigit(codePointBefore(p, i)) &&
           markup_internal::isLetterOrDigit(codePointAt(p, i + 1));
  };
  // Break lines, which never carry emphasis, unless they hold italic text (or
  // are wrapped in "**", which makes another line of them).
  std::vector<std::uint8_t> breakLine(p.size(), 0);
  for (std::size_t start = 0; start < p.size() && !around.boldWrapped;) {
    const Utf16Range line = markup_internal::lineAround(p, start);
    // A line that goes on in a neighbouring group is judged whole, so not here.
    const bool continuedBefore =
        line.start == 0 && around.before != kNoChar && around.before != u'\n';
    const bool continuedAfter =
        line.end == p.size() && around.after != kNoChar && around.after != u'\n';
    if (!continuedBefore && !continuedAfter &&
        markup_internal::lineIsBreak(p.substr(line.start, line.end - line.start))) {
      std::fill(breakLine.begin() + static_cast<std::ptrdiff_t>(line.start),
                breakLine.begin() + static_cast<std::ptrdiff_t>(line.end), 1);
    }
    start = line.end + 1;
  }
  for (std::size_t r = 0; r < segs.size(); ++r) {
    if (!segs[r].italic) continue;
    const Utf16Range line = markup_internal::lineAround(p, starts[r]);
    std::fill(breakLine.begin() + static_cast<std::ptrdiff_t>(line.start),
              breakLine.begin() + static_cast<std::ptrdiff_t>(line.end), 0);
  }
  auto needsEscape = [&](std::size_t i) {
    const char16_t c = p[i];
    if (c != u'*' && c != u'_') return false;
    if (edge[i] == 2) return true;
    if (breakLine[i] != 0) return false;
    if (spaceBefore(i) && spaceAfter(i)) return false;
    if (c == u'_' && letterOrDigitAround(i) && edge[i] == 0) return false;
    return true;
  };
  ItalicMarkup out;
  auto writeRange = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (needsEscape(i)) out.text.push_back(u'\\');
      out.text.push_back(p[i]);
    }
  };
  for (std::size_t r = 0; r < segs.size(); ++r) {
    const std::size_t a = starts[r];
    const std::size_t b = a + segs[r].text.size();
    if (!segs[r].italic || markup_internal::isBlank(segs[r].text)) {
      writeRange(a, b);
      continue;
    }
    const std::size_t lead = segs[r].text.size() - markup_internal::trimStart(segs[r].text).size();
    const std::size_t trail = segs[r].text.size() - markup_internal::trimEnd(segs[r].text).size();
    writeRange(a, a + lead);
    const std::size_t open = out.text.size();
    out.text.push_back(u'*');
    writeRange(a + lead, b - trail);
    out.markers.emplace_back(open, out.text.size());
    out.text.push_back(u'*');
    writeRange(b - trail, b);
  }
  return out;
}

bool hasSpan(const std::vector<EmphasisSpan>& spans, std::size_t open, std::size_t close) {
  auto it = std::lower_bound(spans.begin(), spans.end(), open,
                             [](const EmphasisSpan& s, std::size_t v) { return s.start < v; });
  for (; it != spans.end() && it->start == open; ++it) {
    if (it->end == close + 1) return true;
  }
  return false;
}

// The italic rule: writes, parses back, and makes plain the first italic run
// that did not become a span until every one does.
ItalicMarkup italicMarkup(std::vector<Seg> segs, const Surround& around) {
  for (;;) {
    segs = normalize(segs);
    ItalicMarkup m = writeItalic(segs, around);
    const std::vector<EmphasisSpan> spans = emphasisSpans(m.text);
    std::size_t written = 0;
    bool rebuilt = false;
    for (Seg& s : segs) {
      if (!s.italic || markup_internal::isBlank(s.text)) continue;
      const auto [open, close] = m.markers[written++];
      if (!hasSpan(spans, open, close)) {
        s.italic = false;
        rebuilt = true;
        break;
      }
    }
    if (!rebuilt) return m;
  }
}

char32_t charBefore(std::u16string_view s, std::size_t i) {
  return i == 0 ? kNoChar : codePointBefore(s, i);
}
char32_t charAt(std::u16string_view s, std::size_t i) {
  return i >= s.size() ? kNoChar : codePointAt(s, i);
}

struct Group {
  bool bold = false;
  std::vector<Seg> segs;
};

std::vector<Group> groupByBold(const std::vector<Seg>& segs) {
  std::vector<Group> groups;
  for (const Seg& s : segs) {
    if (groups.empty() || groups.back().bold != s.bold) groups.push_back({s.bold, {}});
    groups.back().segs.push_back(s);
  }
  return groups;
}

}  // namespace

std::u16string markupFromRuns(const std::vector<ImportedRun>& runs) {
  std::vector<Seg> segs;
  bool anyBold = false;
  for (const ImportedRun& r : runs) {
    anyBold = anyBold || r.bold;
    if (!r.bold) {
      segs.push_back({r.text, r.italic, false});
      continue;
    }
    // Line feeds are never bold.
    std::size_t start = 0;
    for (std::size_t lf = r.text.find(u'\n'); lf != std::u16string::npos;
         lf = r.text.find(u'\n', start)) {
      segs.push_back({r.text.substr(start, lf - start), r.italic, true});
      segs.push_back({u"\n", false, false});
      start = lf + 1;
    }
    segs.push_back({r.text.substr(start), r.italic, true});
  }
  if (!anyBold) return italicMarkup(std::move(segs), Surround{}).text;

  std::erase_if(segs, [](const Seg& s) { return s.text.empty(); });
  for (;;) {
    std::vector<Group> groups = groupByBold(segs);
    std::u16string out;
    std::size_t spanSum = 0;
    std::vector<std::pair<std::size_t, std::size_t>> boldMarks;  // per bold group written
    std::vector<std::size_t> boldGroupIndex;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      Surround around;
      around.before = out.empty() ? kNoChar : charBefore(out, out.size());
      if (g + 1 < groups.size()) around.after = codePointAt(groups[g + 1].segs[0].text, 0);
      std::u16string groupText;
      for (const Seg& seg : groups[g].segs) groupText += seg.text;
      around.boldWrapped = groups[g].bold && !markup_internal::isBlank(groupText);
      ItalicMarkup m = italicMarkup(groups[g].segs, around);
      spanSum += m.markers.size();
      const bool nearBold = groups[g].bold || (g > 0 && groups[g - 1].bold) ||
                            (g + 1 < groups.size() && groups[g + 1].bold);
      const std::u16string_view trimmed = markup_internal::trim(m.text);
      if (nearBold && !trimmed.empty()) {
        const std::size_t first = m.text.size() - markup_internal::trimStart(m.text).size();
        const std::size_t last = markup_internal::trimEnd(m.text).size() - 1;
        for (const auto& [open, close] : m.markers) {
          if (open == first || close == last) m.text[open] = m.text[close] = u'_';
        }
      }
      if (!groups[g].bold || trimmed.empty()) {
        out += m.text;
        continue;
      }
      const std::size_t lead = m.text.size() - markup_internal::trimStart(m.text).size();
      const std::size_t trailStart = markup_internal::trimEnd(m.text).size();
      out.append(m.text, 0, lead);
      const std::size_t open = out.size();
      out += u"**";
      out.append(m.text, lead, trailStart - lead);
      const std::size_t close = out.size();
      out += u"**";
      out.append(m.text, trailStart, std::u16string::npos);
      boldMarks.emplace_back(open, close);
      boldGroupIndex.push_back(g);
    }
    // The first bold group whose "**" would not read as bold is made plain.
    std::size_t plainGroup = groups.size();
    for (std::size_t k = 0; k < boldMarks.size() && plainGroup == groups.size(); ++k) {
      const auto [open, close] = boldMarks[k];
      const char32_t ob = charBefore(out, open);
      const char32_t oa = charAt(out, open + 2);
      const char32_t cb = charBefore(out, close);
      const char32_t ca = charAt(out, close + 2);
      const bool opens = ob != u'*' && oa != u'*' && markup_internal::isLeftFlanking(ob, oa);
      const bool closes = cb != u'*' && ca != u'*' && markup_internal::isRightFlanking(cb, ca);
      if (!opens || !closes) plainGroup = boldGroupIndex[k];
    }
    if (plainGroup == groups.size() && emphasisSpans(out).size() != spanSum) {
      // The first bold group, written with its "**" or blank, is made plain.
      for (std::size_t g = 0; g < groups.size() && plainGroup == groups.size(); ++g) {
        if (groups[g].bold) plainGroup = g;
      }
    }
    if (plainGroup == groups.size()) return out;
    // Make that group's segments plain and build again.
    std::size_t seg = 0;
    for (std::size_t g = 0; g < plainGroup; ++g) seg += groups[g].segs.size();
    for (std::size_t k = 0; k < groups[plainGroup].segs.size(); ++k) segs[seg + k].bold = false;
  }
}

}  // namespace velisk::model
