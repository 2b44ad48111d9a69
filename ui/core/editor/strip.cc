// The manuscript strip's layout.
#include "editor/strip.h"

#include <algorithm>
#include <cmath>

namespace velisk::editor {
namespace {

constexpr double kNaturalMin = 36;
constexpr double kNaturalSpread = 56;
constexpr double kNaturalGap = 8;

// Starting from 0 makes an empty list, or one with only negative counts, give 0, which
// naturalHeight takes as "no words".
std::int64_t maxWords(const std::vector<StripBar>& bars) {
  std::int64_t most = 0;
  for (const StripBar& bar : bars) most = std::max(most, bar.words);
  return most;
}

// Scales the bar by its share of the longest scene: 500 words against 2000 give 36 + 56 * 0.25 =
// 50. The early return also keeps the division away from zero.
double naturalHeight(std::int64_t words, std::int64_t most) {
  if (words <= 0 || most <= 0) return kNaturalMin;
  const double share = std::min(1.0, static_cast<double>(words) / static_cast<double>(most));
  return std::round(kNaturalMin + kNaturalSpread * share);
}

// Places bars of the given heights top to bottom, `gapAfter(i)` below bar i.
template <typename GapAfter>
StripLayout stack(const std::vector<double>& heights, GapAfter gapAfter) {
  StripLayout layout;
  double top = 0;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    // The gap is asked for only between two bars, never after the last one. The gapAfter of
    // compressedLayout relies on this, as it reads bars[i + 1].
    if (i > 0) top += gapAfter(i - 1);
    layout.bars.push_back({top, heights[i]});
    top += heights[i];
  }
  layout.totalHeight = top;
  return layout;
}

StripLayout naturalLayout(const std::vector<StripBar>& bars) {
  const std::int64_t most = maxWords(bars);
  std::vector<double> heights;
  for (const StripBar& bar : bars) heights.push_back(naturalHeight(bar.words, most));
  return stack(heights, [](std::size_t) { return kNaturalGap; });
}

// The compressed sizes: bar height, gap between chapters, gap within one.
struct Compression {
  double bar;
  double chapterGap;
  double withinGap;
};

// Takes the first step that fits, so gaps within chapters go before those between chapters shrink.
// With 150 bars and 14 chapter gaps in 400 px, the first step needs 300 + 84 + 135 = 519 and the
// second 384, so the second is taken.
Compression compressionFor(std::size_t barCount, std::size_t chapterGaps, double height) {
  const double n = static_cast<double>(barCount);
  const double c = static_cast<double>(chapterGaps);
  const double within = n - 1 - c;
  const auto total = [&](const Compression& k) {
    return k.bar * n + k.chapterGap * c + k.withinGap * within;
  };
  for (const Compression& step :
       {Compression{2, 6, 1}, Compression{2, 6, 0}, Compression{2, 2, 0}}) {
    if (total(step) <= height) return step;
  }
  // Even the tightest step is too tall, so bars and chapter gaps shrink by one factor: 300 bars
  // with 99 chapter gaps need 798, and 600 px give a scale of about 0.75. The divisor is at least
  // 2, because layoutStrip returns early without bars.
  const double scale = std::max(0.0, height) / total({2, 2, 0});
  return {2 * scale, 2 * scale, 0};
}

StripLayout compressedLayout(const std::vector<StripBar>& bars, double height) {
  std::size_t chapterGaps = 0;
  // Only neighbours are compared, so a chapter that comes back after another one counts as a new
  // stretch.
  for (std::size_t i = 1; i < bars.size(); ++i)
    chapterGaps += bars[i].chapter != bars[i - 1].chapter;
  const Compression k = compressionFor(bars.size(), chapterGaps, height);
  const auto gapAfter = [&](std::size_t i) {
    return bars[i + 1].chapter != bars[i].chapter ? k.chapterGap : k.withinGap;
  };
  std::vector<double> heights(bars.size(), k.bar);
  // The first stacking only measures the smallest layout; what remains of the height is then
  // shared out among the bars.
  const double left = std::max(0.0, height - stack(heights, gapAfter).totalHeight);
  std::int64_t words = 0;
  for (const StripBar& bar : bars) words += std::max<std::int64_t>(0, bar.words);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    // Shares add up to 1, so the bars fill the strip: 100 px left over scenes of 1 and 3 words
    // give 25 and 75. Negative counts weigh nothing, and without any words the shares are equal.
    const double share = words > 0 ? static_cast<double>(std::max<std::int64_t>(0, bars[i].words)) /
                                         static_cast<double>(words)
                                   : 1.0 / static_cast<double>(bars.size());
    heights[i] += left * share;
  }
  StripLayout layout = stack(heights, gapAfter);
  layout.compressed = true;
  return layout;
}

}  // namespace

StripLayout layoutStrip(const std::vector<StripBar>& bars, double stripHeight) {
  if (bars.empty()) return {};
  StripLayout natural = naturalLayout(bars);
  if (natural.totalHeight <= stripHeight) return natural;
  return compressedLayout(bars, stripHeight);
}

// The reference points into a cache entry and shows another layout once that entry is refilled. A
// hit does not protect its entry: the two are refilled in turn, so the next miss may replace the
// one just returned.
const StripLayout& StripLayoutCache::layout(const std::vector<StripBar>& bars, double stripHeight) {
  const auto sameBars = [&](const Entry& e) {
    return e.height == stripHeight && e.bars.size() == bars.size() &&
           std::equal(bars.begin(), bars.end(), e.bars.begin(), [](const auto& a, const auto& b) {
             return a.words == b.words && a.chapter == b.chapter;
           });
  };
  for (const Entry& e : entries_) {
    if (sameBars(e)) return e.layout;
  }
  Entry& slot = entries_[next_];
  next_ = (next_ + 1) % 2;
  slot = {bars, stripHeight, layoutStrip(bars, stripHeight)};
  return slot.layout;
}

}  // namespace velisk::editor
