// The manuscript strip's layout and the band's edge drag.
#include "editor/strip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velisk::editor {
namespace {

// Integer division groups the bars: with perChapter 2, four scenes get c0, c0, c1, c1. perChapter
// must not be 0.
std::vector<StripBar> barsOf(const std::vector<std::int64_t>& words, std::size_t perChapter) {
  std::vector<StripBar> bars;
  for (std::size_t i = 0; i < words.size(); ++i) {
    bars.push_back({words[i], "c" + std::to_string(i / perChapter)});
  }
  return bars;
}

double lastBottom(const StripLayout& layout) {
  return layout.bars.back().top + layout.bars.back().height;
}

TEST(StripLayout, KeepsNaturalHeightsWhenTheyFit) {
  // The natural heights 36, 50, 64 and 92 with three gaps of 8 make 266, well under 1000, so
  // nothing is compressed.
  const StripLayout layout = layoutStrip(barsOf({0, 500, 1000, 2000}, 2), 1000);
  EXPECT_FALSE(layout.compressed);
  ASSERT_EQ(layout.bars.size(), 4u);
  // Each top is the previous bottom plus 8: 36 + 8 = 44, 94 + 8 = 102, 166 + 8 = 174.
  EXPECT_EQ(layout.bars[0], (BarPlace{0, 36}));
  EXPECT_EQ(layout.bars[1], (BarPlace{44, 50}));   // 36 + 56 / 4
  EXPECT_EQ(layout.bars[2], (BarPlace{102, 64}));  // 36 + 56 / 2
  EXPECT_EQ(layout.bars[3], (BarPlace{174, 92}));
  EXPECT_EQ(layout.totalHeight, 266);
}

TEST(StripLayout, ABookWithoutWordsHasBarsOf36) {
  const StripLayout layout = layoutStrip(barsOf({0, 0}, 1), 100);
  EXPECT_EQ(layout.bars[1], (BarPlace{44, 36}));
}

// One strip too short for natural heights, with the gaps of the compression step it must reach.
struct CompressCase {
  const char* name;
  std::size_t scenes;
  std::size_t perChapter;
  double height;
  double chapterGap;  // the gap expected between two chapters
  double withinGap;   // and within a chapter
};

TEST(StripLayout, CompressesStepByStepToFit) {
  // Each row ends at a different step. 20 scenes need only 40 + 18 + 16 = 74 px at the first. 200
  // scenes in pairs have 99 chapter gaps: 994 px with gaps of 6, but 598 with gaps of 2. 300
  // scenes in threes need 798 px even then, so their gap is 2 scaled by 600 / 798.
  const CompressCase cases[] = {
      {"2 px bars, 6 and 1 px gaps", 20, 5, 600, 6, 1},
      {"no gap within chapters", 150, 10, 400, 6, 0},
      {"2 px between chapters", 200, 2, 600, 2, 0},
      {"300 scenes in 600 px, scaled", 300, 3, 600, 2 * 600.0 / (300 * 2 + 99 * 2), 0},
  };
  for (const CompressCase& c : cases) {
    std::vector<std::int64_t> words(c.scenes);
    for (std::size_t i = 0; i < c.scenes; ++i) words[i] = static_cast<std::int64_t>(100 + i * 7);
    const StripLayout layout = layoutStrip(barsOf(words, c.perChapter), c.height);
    EXPECT_TRUE(layout.compressed) << c.name;
    EXPECT_LE(layout.totalHeight, c.height + 1e-6) << c.name;
    EXPECT_NEAR(lastBottom(layout), layout.totalHeight, 1e-9) << c.name;
    // The empty space between the bottom of bar i and the top of the next one.
    const auto gap = [&](std::size_t i) {
      return layout.bars[i + 1].top - layout.bars[i].top - layout.bars[i].height;
    };
    // Bar perChapter - 1 is the last of the first chapter, so the gap below it is one between
    // chapters. Gap 0 lies within a chapter only when chapters have more than one scene.
    EXPECT_NEAR(gap(c.perChapter - 1), c.chapterGap, 1e-9) << c.name;
    if (c.perChapter > 1) {
      EXPECT_NEAR(gap(0), c.withinGap, 1e-9) << c.name;
    }
    // Longer scenes get taller bars.
    EXPECT_GT(layout.bars.back().height, layout.bars.front().height) << c.name;
  }
}

TEST(StripLayout, SharesTheSpaceLeftEvenlyWithoutWords) {
  // At natural size 30 bars need 30 * 36 + 29 * 8 = 1312 px. Compressed they take 60 + 29 = 89,
  // and the other 511 px are split into 30 equal parts.
  const StripLayout layout = layoutStrip(barsOf(std::vector<std::int64_t>(30, 0), 30), 600);
  EXPECT_TRUE(layout.compressed);
  EXPECT_NEAR(layout.totalHeight, 600, 1e-9);
  EXPECT_NEAR(layout.bars[0].height, layout.bars[29].height, 1e-9);
}

TEST(StripLayout, CacheGivesTheSameLayoutForTheSameBars) {
  StripLayoutCache cache;
  const std::vector<StripBar> a = barsOf({1, 2, 3}, 1);
  const std::vector<StripBar> b = barsOf({5, 5}, 1);
  const StripLayout* first = &cache.layout(a, 100);
  cache.layout(b, 100);
  // The same address shows a hit: a and b sit in the two entries together.
  EXPECT_EQ(&cache.layout(a, 100), first);
  // The height is part of the key, so this call misses and refills the entry that `first` points
  // to. Only the totals are compared here.
  EXPECT_EQ(cache.layout(a, 50).totalHeight, layoutStrip(a, 50).totalHeight);
}

// M: C1 [a b c] C2 [D [d e] f] g
std::vector<BandBar> bandBars() {
  // Each bar lists its folders from the root down to the nearest one.
  return {{"a", {"M", "C1"}},      {"b", {"M", "C1"}}, {"c", {"M", "C1"}}, {"d", {"M", "C2", "D"}},
          {"e", {"M", "C2", "D"}}, {"f", {"M", "C2"}}, {"g", {"M"}}};
}
// One past the last bar, index 6, so no bar holds the caret.
constexpr std::size_t kNoCaret = 7;

// A band over bars first to last, the edge dragged and the bar it is dragged to, with the ids that
// must end up selected.
struct DragCase {
  const char* name;
  std::size_t first, last;
  BandEdge edge;
  std::size_t to, caret;
  std::vector<std::string> selection;
};

TEST(Band, DraggingAnEdgeSelectsWhatItCovers) {
  // Shrinking the band gives scenes, or the folder when it covers exactly that folder's: bars 3 to
  // 4 are d and e, all of D. With the caret in bar 0, dragging the top to 2 still covers a to c,
  // hence C1. Growing climbs the folders instead: from d, bar 5 gives D and bar 6 gives C2. From
  // all of C1 the next step up is M. A last bar of 9 among seven gives an empty selection.
  const DragCase cases[] = {
      {"shrink to one scene", 3, 5, BandEdge::kBottom, 3, kNoCaret, {"d"}},
      {"a range of scenes", 0, 2, BandEdge::kBottom, 1, kNoCaret, {"a", "b"}},
      {"exactly a folder's scenes", 3, 5, BandEdge::kBottom, 4, kNoCaret, {"D"}},
      {"the caret's scene is kept", 0, 2, BandEdge::kTop, 2, 0, {"C1"}},
      {"one bar beyond the folder: the folder", 3, 3, BandEdge::kBottom, 5, kNoCaret, {"D"}},
      {"two beyond: its parent", 3, 3, BandEdge::kBottom, 6, kNoCaret, {"C2"}},
      {"a folder already open: the parent first", 0, 2, BandEdge::kBottom, 3, kNoCaret, {"M"}},
      {"far beyond: the Manuscript", 3, 4, BandEdge::kTop, 0, kNoCaret, {"M"}},
      {"out of range", 0, 9, BandEdge::kTop, 0, kNoCaret, {}},
  };
  for (const DragCase& c : cases) {
    EXPECT_EQ(bandDragSelection(bandBars(), c.first, c.last, c.edge, c.to, c.caret), c.selection)
        << c.name;
  }
}

}  // namespace
}  // namespace velisk::editor
