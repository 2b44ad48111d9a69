// The manuscript strip beside the editor: one bar per scene of the Manuscript,
// its height by words, and the band over the bars of what is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velisk::editor {

struct StripBar {
  std::int64_t words = 0;
  std::string chapter;  // the bar's folder: gaps differ between chapters
};

struct BarPlace {
  double top = 0;
  double height = 0;
  bool operator==(const BarPlace&) const = default;
};
struct StripLayout {
  std::vector<BarPlace> bars;
  double totalHeight = 0;
  bool compressed = false;
};

// Natural heights (36 to 92 px by words, 8 px apart) when they fit in
// `stripHeight` px; otherwise compressed: 2 px bars, 6 px between chapters and
// 1 px within one, then 0 within, then 2 between, then bars and chapter gaps
// scaled down; what is left is shared by words (evenly without words).
StripLayout layoutStrip(const std::vector<StripBar>& bars, double stripHeight);

// The strip's layout, computed once per set of bars and height: the last two
// results are kept. Owned by one view; not thread-safe.
class StripLayoutCache {
 public:
  const StripLayout& layout(const std::vector<StripBar>& bars, double stripHeight);

 private:
  struct Entry {
    std::vector<StripBar> bars;
    double height = -1;
    StripLayout layout;
  };
  Entry entries_[2];
  std::size_t next_ = 0;
};

// One bar for the band: the scene and its folders from the Manuscript down.
struct BandBar {
  std::string scene;
  std::vector<std::string> folders;
};
enum class BandEdge { kTop, kBottom };

// The node ids to select when an edge of the band over bars [first, last] is
// dragged to bar `to`: beyond the open range's deepest common folder by k
// bars, the k-th of that folder (unless the range is exactly its scenes) and
// its ancestors; otherwise the range from `to` to the other edge, stretched to
// keep bar `caret` (none: pass bars.size()): its folder when it is exactly one
// folder's scenes, a single scene, or its scenes. Empty when the bars or the
// indices are out of range.
std::vector<std::string> bandDragSelection(const std::vector<BandBar>& bars, std::size_t first,
                                           std::size_t last, BandEdge edge, std::size_t to,
                                           std::size_t caret);

}  // namespace velisk::editor
