// Seeded random texts over the markup's own characters: every function is total
// and the derived texts agree with each other. A failure prints its seed.
#include <gtest/gtest.h>

#include <random>

#include "markup/test_util.h"
#include "model/markup.h"
#include "model/markup_refs.h"
#include "model/titles.h"

namespace velisk::model {
namespace {

constexpr std::u16string_view kAlphabet = u"ab *_\\%[]^c1:#@|\n\t.-\u00E9\uFFFC\U0001D49C";

std::u16string randomText(std::mt19937& rng, std::size_t length) {
  std::u16string out;
  while (out.size() < length) {
    const std::size_t k = rng() % (kAlphabet.size() - 1);
    // The last two units are one surrogate pair; keep it whole or skip it.
    if (k == kAlphabet.size() - 2) {
      out += kAlphabet.substr(k, 2);
    } else {
      out.push_back(kAlphabet[k]);
    }
  }
  return out;
}

TEST(MarkupProperties, DerivedTextsAgreeOnRandomTexts) {
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    const std::u16string text = randomText(rng, rng() % 40);
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + testing::u8(text));

    // Spans: sorted, inside one line, markers where they say.
    std::size_t last = 0;
    for (const EmphasisSpan& s : emphasisSpans(text)) {
      ASSERT_LE(last, s.start);
      ASSERT_LT(s.start + 1, s.end);
      ASSERT_LE(s.end, text.size());
      ASSERT_EQ(text[s.start], s.markerOpen);
      ASSERT_EQ(text[s.end - 1], s.markerClose);
      ASSERT_EQ(text.substr(s.start, s.end - s.start).find(u'\n'), std::u16string::npos);
      last = s.start;
    }
    // Runs joined are the plain text; neighbouring runs differ.
    std::u16string joined;
    const std::vector<StyledRun> runs = styledRuns(text);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      joined += runs[i].text;
      if (i > 0) {
        ASSERT_NE(runs[i].em, runs[i - 1].em);
      }
    }
    ASSERT_EQ(joined, plainText(text));
    // Notes: stripNotes removes exactly noteRanges, which are sorted and disjoint.
    std::u16string stripped;
    std::size_t at = 0;
    for (const Utf16Range& r : noteRanges(text)) {
      ASSERT_LE(at, r.start);
      ASSERT_LE(r.start, r.end);
      stripped += text.substr(at, r.start - at);
      at = r.end;
    }
    stripped += text.substr(at);
    ASSERT_EQ(stripped, stripNotes(text));
    // Publications map every published unit back to the same source unit.
    for (const bool sans : {false, true}) {
      const PublishableText p = publishableText(text, sans, true);
      for (std::size_t i = 0; i < p.text.size(); ++i) {
        const Result<std::size_t> src = publishedToSource(p.table, i);
        ASSERT_TRUE(src.isOk());
        ASSERT_EQ(text[*src], p.text[i]);
      }
      ASSERT_FALSE(publishedToSource(p.table, p.text.size()).isOk());
      for (const Utf16Range& r : p.em) ASSERT_LE(r.end, p.text.size());
    }
    // Everything else is total.
    (void)summaryText(text);
    (void)extractFootnotes(text);
    (void)stripComments(text);
    (void)isCommentOnly(text);
    (void)linksOf(text);
    (void)tagsOf(text);
    (void)citationKeysOf(text);
    (void)firstSentence({true, std::nullopt, text});
    (void)displayTitleFromText(text);
    (void)cardLineText(text);
    (void)chapterTitleKind(text);
    (void)hasAnyLabel(text);
    (void)hasChapterLabel(text);
  }
}

TEST(MarkupProperties, MarkupFromRunsShowsTheRunsText) {
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    std::mt19937 rng(seed);
    std::vector<ImportedRun> runs;
    std::u16string expected;
    const std::size_t count = 1 + rng() % 5;
    for (std::size_t i = 0; i < count; ++i) {
      const bool isItalic = rng() % 2 == 0;
      const bool isBold = seed % 2 == 0 && rng() % 2 == 0;
      runs.push_back({randomText(rng, rng() % 6), isItalic, isBold});
      expected += runs.back().text;
    }
    const std::u16string markup = markupFromRuns(runs);
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + testing::u8(markup));
    // The markup's summary shows the runs' text, unless notes, footnote brackets,
    // placeholders or a literal backslash (which the markup cannot write before a
    // marker) are in it.
    if (expected.find_first_of(u"%[\uFFFC\\") == std::u16string::npos) {
      ASSERT_EQ(testing::u8(summaryText(markup)), testing::u8(expected));
    }
  }
}

}  // namespace
}  // namespace velisk::model
