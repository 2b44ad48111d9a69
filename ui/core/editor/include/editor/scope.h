// What the write view shows: the scope computed from the binder's selection
// and filter, and the rows of the flow that shows a scope of several scenes.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "editor/outline.h"

namespace velisk::editor {

enum class ScopeLevel { kBook, kChapter, kScene, kSelection };

struct Scope {
  ScopeLevel level = ScopeLevel::kBook;
  std::string anchor;               // the node the scope hangs from
  std::vector<std::string> scenes;  // the docs shown, in order
  bool operator==(const Scope&) const = default;
};

// The scope of `selected` (node ids in the order chosen; unknown ids are
// ignored): nothing -> the book; one doc -> that scene; one folder -> the book
// for the Manuscript, else that chapter; several -> a selection anchored at
// their deepest common folder (the Manuscript when none), its scenes the docs
// under each selected node once, in tree order. `filtered`, when a binder
// filter is active, narrows the scenes of any scope but a scene; the level then
// becomes a selection if a scene was removed.
Scope computeScope(const Outline& outline, const std::vector<std::string>& selected,
                   const std::optional<std::unordered_set<std::string>>& filtered);

// The manuscript display settings the flow applies.
enum class ChapterTitles { kShown, kSeveral, kHidden };
enum class SceneBreak { kBlank, kRule, kAsterism };
struct FlowDisplay {
  ChapterTitles chapterTitles = ChapterTitles::kShown;
  bool sceneTitlesShown = false;
  SceneBreak sceneBreak = SceneBreak::kRule;
  bool chapterBreakRule = true;  // "rule"; false for "blank"
};

enum class FlowRowKind { kChapter, kScene };
struct FlowRow {
  FlowRowKind kind = FlowRowKind::kScene;
  std::string id;
  int depth = 0;                              // chapter rows: depth below the anchor
  bool boundary = false;                      // scene rows: drawn after a scene break
  SceneBreak sceneBreak = SceneBreak::kRule;  // scene rows: the break's mark
  bool showTitle = false;                     // the title is drawn (heading or scene title)
  bool rule = false;                          // chapter rows: a rule is drawn first
  bool operator==(const FlowRow&) const = default;
};

// The rows of the flow for `scope`: a chapter row for each folder between the
// anchor and a scene that the previous scene does not share, then the scene
// row; then the display settings (an anchor row first at chapter level with
// chapter titles shown, rules after scenes, hidden titles).
std::vector<FlowRow> flowRows(const Outline& outline, const Scope& scope,
                              const FlowDisplay& display);

}  // namespace velisk::editor
