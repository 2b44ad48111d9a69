// The markers of the Manuscript rows: what is open, what is shown as part of an
// open folder, where the cursor is, and the runs of the open band.
//
// Invariants:
// (1) "contient-ouvert" and "contient-ici" go only to visible rows, each to the
//     nearest visible ancestor of a hidden node.
// (2) "affiche" is read from the rows' levels (they are depth first, a row one
//     level below its parent), so it costs no look-up of ancestors.
// (3) Every run of consecutive rows marked "ouvert", "affiche" or
//     "contient-ouvert" has exactly one "debut" (its first row) and one "fin"
//     (its last row); a run of one row has both.
#include "binder/binder.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velisk::binder {
namespace {

using RowIndex = std::unordered_map<std::string_view, std::size_t>;

// Calls fn(id) for each ancestor of `id`, nearest first, until fn returns true.
// Bounded by the number of nodes, so a damaged tree cannot loop.
template <typename Fn>
void forEachAncestor(const model::Project& project, const std::string& id, Fn&& fn) {
  const model::Node* node = project.node(id);
  for (std::size_t steps = 0; node && node->parent && steps <= project.nodes.size(); ++steps) {
    if (fn(*node->parent)) return;
    node = project.node(*node->parent);
  }
}

// The row of the nearest visible ancestor of `id`, if any.
std::optional<std::size_t> nearestVisibleAncestor(const model::Project& project,
                                                  const RowIndex& rows, const std::string& id) {
  std::optional<std::size_t> found;
  forEachAncestor(project, id, [&](const std::string& ancestor) {
    auto row = rows.find(ancestor);
    if (row != rows.end()) found = row->second;
    return found.has_value();
  });
  return found;
}

void mark(Marks& marks, Mark m) { marks.bits |= static_cast<std::uint8_t>(m); }

bool inBand(const Marks& marks) {
  return marks.has(Mark::kOpen) || marks.has(Mark::kShown) || marks.has(Mark::kContainsOpen);
}

// "affiche" for the rows inside an open folder. The rows are depth first with
// their levels, so a row's visible ancestors are the open entries of a stack.
void markShown(const model::Project& project, const Entries& rows,
               const std::unordered_set<std::string_view>& openSet, std::vector<Marks>& marks) {
  if (openSet.empty()) return;
  struct Ancestor {
    int level;
    bool shows;  // open, or itself inside an open folder
  };
  const bool rootOpen = openSet.contains(project.rootId);
  std::vector<Ancestor> stack;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    while (!stack.empty() && stack.back().level >= rows[i]->level) stack.pop_back();
    bool inside = stack.empty() ? rootOpen : stack.back().shows;
    bool open = marks[i].has(Mark::kOpen);
    if (inside && !open) mark(marks[i], Mark::kShown);
    if (rows[i]->kind == model::NodeKind::kFolder)
      stack.push_back({rows[i]->level, inside || open});
  }
}

void markRuns(std::vector<Marks>& marks) {
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (!inBand(marks[i])) continue;
    if (i == 0 || !inBand(marks[i - 1])) mark(marks[i], Mark::kStart);
    if (i + 1 == marks.size() || !inBand(marks[i + 1])) mark(marks[i], Mark::kEnd);
  }
}

}  // namespace

std::vector<std::string_view> Marks::names() const {
  static constexpr std::pair<Mark, std::string_view> kNames[] = {
      {Mark::kOpen, "ouvert"}, {Mark::kContainsOpen, "contient-ouvert"}, {Mark::kShown, "affiche"},
      {Mark::kHere, "ici"},    {Mark::kContainsHere, "contient-ici"},    {Mark::kStart, "debut"},
      {Mark::kEnd, "fin"}};
  std::vector<std::string_view> names;
  for (const auto& [m, name] : kNames) {
    if (has(m)) names.push_back(name);
  }
  return names;
}

std::vector<Marks> manuscriptMarks(const model::Project& project, const Entries& rows,
                                   const std::vector<std::string>& open,
                                   const std::optional<std::string>& cursorScene) {
  std::vector<Marks> marks(rows.size());
  RowIndex index;
  index.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) index.emplace(rows[i]->id, i);
  std::unordered_set<std::string_view> openSet(open.begin(), open.end());

  for (const std::string& id : open) {
    auto row = index.find(id);
    if (row != index.end()) {
      mark(marks[row->second], Mark::kOpen);
    } else if (auto ancestor = nearestVisibleAncestor(project, index, id)) {
      mark(marks[*ancestor], Mark::kContainsOpen);
    }
  }
  markShown(project, rows, openSet, marks);
  if (cursorScene && project.node(*cursorScene)) {
    auto row = index.find(*cursorScene);
    if (row != index.end()) {
      if (!openSet.contains(*cursorScene)) mark(marks[row->second], Mark::kHere);
    } else if (auto ancestor = nearestVisibleAncestor(project, index, *cursorScene)) {
      mark(marks[*ancestor], Mark::kContainsHere);
    }
  }
  markRuns(marks);
  return marks;
}

}  // namespace velisk::binder
