// The band over the manuscript strip: what dragging one of its edges opens.
#include <algorithm>

#include "editor/strip.h"

namespace velisk::editor {
namespace {

// Bars [first, last], inclusive.
struct BarRange {
  // Both ends are valid indexes and first <= last, so a range holds at least one bar;
  // commonFolders relies on this.
  std::size_t first;
  std::size_t last;
};

bool under(const BandBar& bar, const std::string& folder) {
  return std::find(bar.folders.begin(), bar.folders.end(), folder) != bar.folders.end();
}

// The folders all bars of the range share, from the Manuscript down.
std::vector<std::string> commonFolders(const std::vector<BandBar>& bars, BarRange r) {
  std::vector<std::string> common = bars[r.first].folders;
  for (std::size_t i = r.first + 1; i <= r.last; ++i) {
    const std::vector<std::string>& chain = bars[i].folders;
    // Cuts the list back to the prefix it shares with this bar. [M, P, C1] against [M, P, C2]
    // leaves [M, P], and chains of different lengths are handled because both ends are given.
    common.erase(std::mismatch(common.begin(), common.end(), chain.begin(), chain.end()).first,
                 common.end());
  }
  return common;
}

// The bars under `folder` (contiguous, the strip being in reading order).
BarRange extentOf(const std::vector<BandBar>& bars, const std::string& folder, BarRange inside) {
  // Grows outwards from a range already under the folder, stopping at the first bar outside it or
  // at the end of the strip.
  BarRange e = inside;
  while (e.first > 0 && under(bars[e.first - 1], folder)) --e.first;
  while (e.last + 1 < bars.size() && under(bars[e.last + 1], folder)) ++e.last;
  return e;
}

std::vector<std::string> selectionOfRange(const std::vector<BandBar>& bars, BarRange r) {
  // Comes before the folder test, so a folder holding a single scene yields the scene and not the
  // folder.
  if (r.first == r.last) return {bars[r.first].scene};
  const std::vector<std::string> common = commonFolders(bars, r);
  if (!common.empty()) {
    const BarRange e = extentOf(bars, common.back(), r);
    // The innermost shared folder replaces the list only when its bars are exactly the range. If
    // it reaches further, naming it would select scenes outside the range.
    if (e.first == r.first && e.last == r.last) return {common.back()};
  }
  std::vector<std::string> scenes;
  for (std::size_t i = r.first; i <= r.last; ++i) scenes.push_back(bars[i].scene);
  return scenes;
}

}  // namespace

// Turns a drag of one edge into the ids to open. Dragging past the innermost folder shared by the
// open bars climbs to enclosing folders, one level per bar. A shorter drag, or bars sharing no
// folder, selects the range of bars instead. Invalid indexes give an empty list.
std::vector<std::string> bandDragSelection(const std::vector<BandBar>& bars, std::size_t first,
                                           std::size_t last, BandEdge edge, std::size_t to,
                                           std::size_t caret) {
  if (first > last || last >= bars.size() || to >= bars.size()) return {};
  const BarRange open{first, last};
  const std::vector<std::string> common = commonFolders(bars, open);
  if (!common.empty()) {
    const BarRange e = extentOf(bars, common.back(), open);
    // Counts the bars between the folder's extent and the pointer, in the dragged direction only.
    // For a folder on bars 2 to 4, dragging the bottom edge to bar 6 gives 2.
    const std::size_t beyond = edge == BandEdge::kTop ? (to < e.first ? e.first - to : 0)
                                                      : (to > e.last ? to - e.last : 0);
    if (beyond > 0) {
      std::vector<std::string> choices(common.rbegin(), common.rend());
      // The choices run from the innermost folder outwards. One that is already open in full is
      // dropped, so the first bar beyond it moves up a level: with [M, P, C] and C open, one bar
      // gives P and two or more give M.
      if (e.first == first && e.last == last) choices.erase(choices.begin());
      if (choices.empty()) return {common.front()};
      return {choices[std::min(beyond, choices.size()) - 1]};
    }
  }
  const std::size_t other = edge == BandEdge::kTop ? last : first;
  // The opposite edge stays put, and min and max keep the range ordered when the dragged edge
  // crosses it.
  BarRange r{std::min(to, other), std::max(to, other)};
  // Widens the range to keep the caret's bar in it: bars 1 to 3 with the caret on 5 become 1 to 5.
  // An index past the bars means there is no caret to keep.
  if (caret < bars.size()) r = {std::min(r.first, caret), std::max(r.last, caret)};
  return selectionOfRange(bars, r);
}

}  // namespace velisk::editor
