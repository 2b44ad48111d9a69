// The texts derived from a scene: styled runs, plain, summary and publishable
// text, the card summary, the display title and the card line text.
#include <algorithm>
#include <array>
#include <cmath>

#include "markup/char_class.h"
#include "markup/emphasis_core.h"
#include "markup/text_util.h"
#include "model/markup.h"

namespace velisk::model {

using markup_internal::EmphasisLayout;
using markup_internal::layoutEmphasis;

namespace {

// Derives the texts shown or published from a scene's markup. Most functions share one scheme:
// layoutEmphasis flags each unit as hidden or italic, and the output is built by walking the units
// and skipping the hidden ones. Bold pairs are usually overwritten with this placeholder first,
// unit for unit, so their stars take no part in the emphasis while indices still match the source.
// The card texts strip notes, then build on summaryText or plainText; publishableText also records
// a table that publishedToSource reads to map positions back.
constexpr char16_t kPlaceholder = u'\uFFFC';

// The visible characters of `text` (hidden[i] == 0), skipping placeholders when
// `dropPlaceholders`.
std::u16string visibleText(std::u16string_view text, const std::vector<std::uint8_t>& hidden,
                           bool dropPlaceholders) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (hidden[i] != 0 || (dropPlaceholders && text[i] == kPlaceholder)) continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

namespace markup_internal {

// Gives the index of the first star of each pair, scanning left to right without overlap, so three
// stars in a row give one pair. A star after a backslash is passed over by one unit only: in \***
// the pair is found at index 2.
std::vector<std::size_t> boldPairs(std::u16string_view text, bool keepOnBreakLines) {
  std::vector<std::size_t> out;
  bool haveLine = false;
  Utf16Range line;  // the line whose break status is `onBreak`
  bool onBreak = false;
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] != u'*' || text[i + 1] != u'*' || (i > 0 && text[i - 1] == u'\\')) {
      ++i;
      continue;
    }
    if (keepOnBreakLines) {
      // The scan only moves forward, so the break status is worked out once per line and holds
      // until i reaches the line's end.
      if (!haveLine || i >= line.end) {
        line = lineAround(text, i);
        onBreak = lineIsBreak(text.substr(line.start, line.end - line.start));
        haveLine = true;
      }
      if (onBreak) {
        i += 2;
        continue;
      }
    }
    out.push_back(i);
    i += 2;
  }
  return out;
}

}  // namespace markup_internal

std::vector<StyledRun> styledRuns(std::u16string_view text) {
  std::vector<StyledRun> runs;
  const EmphasisLayout layout = layoutEmphasis(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (layout.hidden[i] != 0) continue;
    const bool em = layout.italic[i] != 0;
    // Hidden units were skipped above, so a marker alone does not split a run; only a change of
    // the italic flag does.
    if (runs.empty() || runs.back().em != em) runs.push_back({u"", em});
    runs.back().text.push_back(text[i]);
  }
  return runs;
}

std::vector<EditorRun> editorRuns(std::u16string_view text) {
  std::vector<EditorRun> runs;
  if (text.empty()) return runs;
  const EmphasisLayout layout = layoutEmphasis(text);
  std::vector<std::uint8_t> marker(text.size(), 0);
  // Span ends are exclusive, so the two markers are the units at start and end - 1. Unlike
  // styledRuns, markers stay in the result, and the ranges cover the text without gaps.
  for (const EmphasisSpan& s : layout.spans) marker[s.start] = marker[s.end - 1] = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const EditorRunKind kind = marker[i] != 0          ? EditorRunKind::kMarker
                               : layout.italic[i] != 0 ? EditorRunKind::kItalic
                                                       : EditorRunKind::kPlain;
    if (runs.empty() || runs.back().kind != kind) runs.push_back({{i, i}, kind});
    runs.back().range.end = i + 1;
  }
  return runs;
}

// Placeholders are kept here, which summaryText relies on when the scene itself contains U+FFFC.
std::u16string plainText(std::u16string_view text) {
  return visibleText(text, layoutEmphasis(text).hidden, false);
}

std::u16string summaryText(std::u16string_view text) {
  const bool holdsPlaceholder =
      markup_internal::contains(text, std::u16string_view(&kPlaceholder, 1));
  const std::vector<std::size_t> pairs = markup_internal::boldPairs(text, true);
  std::u16string work;
  if (holdsPlaceholder) {
    // The placeholders could not be told apart: remove the pairs before parsing.
    std::size_t at = 0;
    // For a**b** the pairs are 1 and 4: "a" is copied, then "b", and the tail is empty.
    for (std::size_t p : pairs) {
      work.append(text.substr(at, p - at));
      at = p + 2;
    }
    work.append(text.substr(at));
    return plainText(work);
  }
  work.assign(text);
  // Overwriting instead of removing keeps the characters on either side of a pair apart during the
  // emphasis layout; the placeholders are dropped afterwards.
  for (std::size_t p : pairs) work[p] = work[p + 1] = kPlaceholder;
  return visibleText(work, layoutEmphasis(work).hidden, true);
}

PublishableText publishableText(std::u16string_view text, bool sansMarqueurs,
                                bool separateursGardes) {
  const std::size_t n = text.size();
  std::vector<std::uint8_t> hidden(n, 0);
  std::vector<std::uint8_t> italic;
  if (sansMarqueurs) {
    std::u16string work(text);
    for (std::size_t p : markup_internal::boldPairs(text, separateursGardes)) {
      work[p] = work[p + 1] = kPlaceholder;
      hidden[p] = hidden[p + 1] = 1;
    }
    EmphasisLayout layout = layoutEmphasis(work);
    // Merged with OR, because the bold pairs are already marked in `hidden` and must stay so.
    for (std::size_t i = 0; i < n; ++i) hidden[i] |= layout.hidden[i];
    italic = std::move(layout.italic);
  }
  // Notes are removed whether or not markers are, and are looked up in the original text, whose
  // indices `hidden` shares.
  for (const Utf16Range& r : noteRanges(text)) {
    std::fill(hidden.begin() + static_cast<std::ptrdiff_t>(r.start),
              hidden.begin() + static_cast<std::ptrdiff_t>(r.end), 1);
  }
  PublishableText out;
  out.text.reserve(n);
  bool inEm = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (hidden[i] != 0) continue;
    const std::size_t published = out.text.size();
    // A segment is an unbroken stretch of kept units, so a new one opens after each hidden
    // stretch. If ab**cd** loses its stars, the segments are published 0, source 0, length 2 and
    // published 2, source 4, length 2.
    if (out.table.empty() || i == 0 || hidden[i - 1] != 0) {
      out.table.push_back({published, i, 0});
    }
    ++out.table.back().length;
    const bool em = !italic.empty() && italic[i] != 0;
    if (em && !inEm) out.em.push_back({published, published});
    if (em) out.em.back().end = published + 1;
    // Updated only on kept units, so an italic stretch interrupted by a removed note remains one
    // published range.
    inEm = em;
    out.text.push_back(text[i]);
  }
  return out;
}

Result<std::size_t> publishedToSource(const std::vector<PublishedSegment>& table,
                                      std::size_t position) {
  // Needs the table in ascending publishedStart order, as publishableText builds it. With segments
  // (0, 0, 2) and (2, 4, 2), position 3 maps to source 5, while position 4, the end of the text,
  // fails.
  auto next = std::upper_bound(
      table.begin(), table.end(), position,
      [](std::size_t p, const PublishedSegment& s) { return p < s.publishedStart; });
  if (next != table.begin()) {
    const PublishedSegment& s = *(next - 1);
    if (position < s.publishedStart + s.length)
      return s.sourceStart + (position - s.publishedStart);
  }
  return Status::invalidArgument("position " + std::to_string(position) +
                                 " hors du texte publi\xC3\xA9");
}

std::int64_t readingMinutes(std::int64_t words, double wordsPerMinute) {
  if (words <= 0) return 0;
  // Written as a negation so that NaN also falls back to 200.
  if (!(wordsPerMinute > 0)) wordsPerMinute = 200;
  const auto minutes =
      static_cast<std::int64_t>(std::floor(static_cast<double>(words) / wordsPerMinute + 0.5));
  // Halves round up, so 500 words at 200 a minute give 3; 50 words round to 0 and are raised to 1.
  return std::max<std::int64_t>(1, minutes);
}

std::string_view summarySourceName(SummarySource source) {
  switch (source) {
    case SummarySource::kSynopsis:
      return "synopsis";
    case SummarySource::kFirstSentence:
      return "first_sentence";
    case SummarySource::kEmpty:
      break;
  }
  return "empty";
}

namespace {

constexpr std::size_t kSentenceMax = 120;
constexpr std::size_t kTitleMax = 60;

// Whether the "." at `dot` ends an abbreviation ("Mr.", "e.g.", a lone capital).
bool endsAbbreviation(std::u16string_view s, std::size_t dot) {
  // Walks back to the previous whitespace by whole code points. Inner dots stay in the word, so
  // the last dot of "e.g." is tested with "e.g".
  std::size_t w = dot;
  while (w > 0 && !markup_internal::isWhitespace(markup_internal::codePointBefore(s, w))) {
    w -= markup_internal::codePointLengthBefore(s, w);
  }
  std::u16string_view word = s.substr(w, dot - w);
  constexpr std::u16string_view kOpening = u"([{\"'\u201C\u2018\u201E\u00AB\u2039";
  while (!word.empty() && kOpening.find(word[0]) != std::u16string_view::npos) {
    word.remove_prefix(1);
  }
  static constexpr std::array<std::u16string_view, 16> kAbbreviations = {
      u"Mr", u"Mrs", u"Ms",  u"Dr",  u"St", u"Mt",  u"Jr",   u"Sr",
      u"vs", u"etc", u"e.g", u"i.e", u"M",  u"Mme", u"Mlle", u"Me"};
  for (std::u16string_view a : kAbbreviations) {
    if (word == a) return true;
  }
  // The emptiness test must come first, since the code point helpers read index 0. The size
  // comparison accepts a single code point even when it takes two units.
  return !word.empty() && markup_internal::codePointLength(word, 0) == word.size() &&
         markup_internal::isUpper(markup_internal::codePointAt(word, 0));
}

// The first `units` code units of `text`, not splitting a surrogate pair.
std::u16string_view prefixUnits(std::u16string_view text, std::size_t units) {
  if (text.size() <= units) return text;
  // Gives up one unit rather than end on half a pair, so the result may be one shorter than asked.
  if (units > 0 && markup_internal::isHighSurrogate(text[units - 1])) --units;
  return text.substr(0, units);
}

}  // namespace

// A non-blank synopsis wins for any node, folders included; without one, only docs have text to
// summarise.
CardSummary firstSentence(const SummarySubject& node) {
  if (node.synopsis && !markup_internal::isBlank(*node.synopsis)) {
    return {std::u16string(markup_internal::trim(*node.synopsis)), SummarySource::kSynopsis};
  }
  if (!node.isDoc) return {u"", SummarySource::kEmpty};
  const std::u16string stripped = stripNotes(node.content);
  std::u16string_view body = stripped;
  // A first heading line is not part of the summary.
  if (const std::u16string_view lead = markup_internal::trimStart(body);
      !lead.empty() && lead[0] == u'#') {
    const std::size_t lf = lead.find(u'\n');
    // Without a line break the heading is the whole text and is kept, so the summary is not empty.
    if (lf != std::u16string_view::npos) body = lead.substr(lf + 1);
  }
  const std::u16string summary = summaryText(body);
  const std::u16string_view s = markup_internal::trim(summary);
  if (s.empty()) return {u"", SummarySource::kEmpty};
  std::size_t end = s.size();
  for (std::size_t k = 0; k < s.size(); ++k) {
    const char16_t c = s[k];
    if (c != u'.' && c != u'!' && c != u'?') continue;
    // Together with the whitespace test below, this keeps an ellipsis from ending the sentence: in
    // "Wait... go." the first dot is followed by a dot, the others preceded by one.
    if (k > 0 && s[k - 1] == u'.') continue;
    // Skips the dot in "3.5"; in "What?!" the sentence ends at the second mark. A mark closing the
    // text passes.
    if (k + 1 < s.size() &&
        !markup_internal::isWhitespace(markup_internal::codePointAt(s, k + 1))) {
      continue;
    }
    if (c == u'.' && endsAbbreviation(s, k)) continue;
    end = k + 1;
    break;
  }
  std::u16string_view sentence = s.substr(0, end);
  if (sentence.size() <= kSentenceMax) {
    return {std::u16string(sentence), SummarySource::kFirstSentence};
  }
  std::u16string_view cut = prefixUnits(sentence, kSentenceMax);
  const std::size_t space = cut.rfind(u' ');
  // Cuts back to the last space so no word is split; a sentence without one is cut at the limit.
  // The ellipsis comes on top of the 120 units.
  if (space != std::u16string_view::npos && space > 0) cut = cut.substr(0, space);
  std::u16string out(markup_internal::trimEnd(cut));
  out += u" \u2026";
  return {out, SummarySource::kFirstSentence};
}

std::u16string displayTitleFromText(std::u16string_view text) {
  for (std::u16string_view line : markup_internal::splitLines(text)) {
    if (markup_internal::isBlank(line)) continue;
    const std::u16string_view title =
        markup_internal::stripHeadingMark(markup_internal::trim(line));
    if (title.size() <= kTitleMax) return std::u16string(title);
    std::u16string out(prefixUnits(title, kTitleMax));
    out += u'\u2026';
    // The first non-blank line decides the title, and later lines are never consulted.
    return out;
  }
  return u"";
}

std::u16string cardLineText(std::u16string_view text) {
  const std::u16string plain = plainText(stripNotes(text));
  std::u16string linked;
  std::size_t at = 0;
  for (const markup_internal::LinkMatch& m : markup_internal::linkMatches(plain)) {
    linked.append(std::u16string_view(plain).substr(at, m.range.start - at));
    const std::u16string_view alias = markup_internal::trim(m.alias);
    // A blank alias falls back to the target, so the link does not vanish from the card.
    linked.append(m.hasAlias && !alias.empty() ? alias : markup_internal::trim(m.target));
    at = m.range.end;
  }
  linked.append(std::u16string_view(plain).substr(at));
  std::u16string out;
  for (std::u16string_view line : markup_internal::splitLines(linked)) {
    std::u16string collapsed;
    collapsed.reserve(line.size());
    for (char16_t c : line) {
      if (markup_internal::isSpaceOrTab(c)) {
        if (collapsed.empty() || collapsed.back() != u' ') collapsed.push_back(u' ');
      } else {
        collapsed.push_back(c);
      }
    }
    // The inner trim brings a heading mark to the front of the line, and the outer one drops any
    // space left after it.
    const std::u16string_view shown =
        markup_internal::trim(markup_internal::stripHeadingMark(markup_internal::trim(collapsed)));
    if (shown.empty()) continue;
    // The separator goes in only ahead of a further kept line, so empty lines leave no gap and the
    // text has no trailing break.
    if (!out.empty()) out.push_back(u'\n');
    out.append(shown);
  }
  return out;
}

}  // namespace velisk::model
