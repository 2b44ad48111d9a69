// The write view's scope and the rows of its flow.
#include "editor/scope.h"

#include <algorithm>

namespace velisk::editor {
namespace {

// Turns a binder selection into a scope, then a scope into the rows to draw. computeScope cleans
// the ids here, picks the level from how many are left and applies the filter last. flowRows first
// lays out chapters and scenes from the tree alone, then adds or drops things by the display
// settings. The helpers after this one dereference node() or take the first id unchecked, so they
// rely on unknown ids being gone. Repeats go too, so one scene given twice still counts as a
// single scene.
std::vector<std::string> knownIds(const Outline& outline, const std::vector<std::string>& ids) {
  std::vector<std::string> known;
  for (const std::string& id : ids) {
    if (outline.node(id) != nullptr && std::find(known.begin(), known.end(), id) == known.end()) {
      known.push_back(id);
    }
  }
  return known;
}

// The folders a node hangs from, itself included when it is a folder.
std::vector<std::string> folderChain(const Outline& outline, const std::string& id) {
  // Ancestors come root first, which lets two chains be compared from the top.
  std::vector<std::string> chain = outline.ancestors(id);
  if (outline.node(id)->isFolder) chain.push_back(id);
  return chain;
}

// Cuts the first node's chain back to what the others share. Chains M, P1, C1 and M, P1, C2 leave
// M, P1, so the answer is P1. Nodes under different roots leave nothing, and the Manuscript stands
// in. `ids` must not be empty.
std::string deepestCommonFolder(const Outline& outline, const std::vector<std::string>& ids) {
  std::vector<std::string> common = folderChain(outline, ids.front());
  for (const std::string& id : ids) {
    const std::vector<std::string> chain = folderChain(outline, id);
    const auto diverge = std::mismatch(common.begin(), common.end(), chain.begin(), chain.end());
    common.erase(diverge.first, common.end());
  }
  return common.empty() ? outline.manuscriptId() : common.back();
}

Scope selectionScope(const Outline& outline, const std::vector<std::string>& ids) {
  std::vector<std::string> wanted;
  for (const std::string& id : ids) {
    for (std::string& doc : outline.docsUnder(id)) wanted.push_back(std::move(doc));
  }
  Scope scope{ScopeLevel::kSelection, deepestCommonFolder(outline, ids), {}};
  // Going through the tree rather than through `wanted` gives tree order whatever the order of
  // choice, and lists a scene once even if its folder was chosen as well.
  for (const std::string& id : outline.treeOrder()) {
    if (std::find(wanted.begin(), wanted.end(), id) != wanted.end()) scope.scenes.push_back(id);
  }
  return scope;
}

Scope unfilteredScope(const Outline& outline, const std::vector<std::string>& ids) {
  const std::string& book = outline.manuscriptId();
  if (ids.empty()) return {ScopeLevel::kBook, book, outline.docsUnder(book)};
  if (ids.size() > 1) return selectionScope(outline, ids);
  const std::string& id = ids.front();
  if (!outline.node(id)->isFolder) return {ScopeLevel::kScene, id, {id}};
  // Any folder but the Manuscript counts as a chapter here, the Inbox included.
  return {id == book ? ScopeLevel::kBook : ScopeLevel::kChapter, id, outline.docsUnder(id)};
}

}  // namespace

Scope computeScope(const Outline& outline, const std::vector<std::string>& selected,
                   const std::optional<std::unordered_set<std::string>>& filtered) {
  Scope scope = unfilteredScope(outline, knownIds(outline, selected));
  // A scene scope skips the filter, so the chosen scene stays open even when the filter leaves it
  // out.
  if (!filtered || scope.level == ScopeLevel::kScene) return scope;
  const std::size_t before = scope.scenes.size();
  std::erase_if(scope.scenes, [&](const std::string& id) { return !filtered->contains(id); });
  // The anchor is kept, so widening a filtered book leads back to the Manuscript. A filter that
  // removes nothing leaves the level alone.
  if (scope.scenes.size() != before) scope.level = ScopeLevel::kSelection;
  return scope;
}

namespace {

// The folders between the anchor and a scene: those below the anchor when it
// is among them, else all but the Manuscript.
std::vector<std::string> chainBelowAnchor(const Outline& outline, const std::string& scene,
                                          const std::string& anchor) {
  std::vector<std::string> chain = outline.ancestors(scene);
  const auto at = std::find(chain.begin(), chain.end(), anchor);
  // The anchor is missing from the chain when the scope is a single scene, which is its own
  // anchor, or when a selection spans several roots. An Inbox scene in such a selection keeps the
  // Inbox as its chapter row.
  if (at != chain.end()) {
    chain.erase(chain.begin(), at + 1);
  } else {
    std::erase(chain, outline.manuscriptId());
  }
  return chain;
}

// Step 1: chapter rows where a scene's chain departs from the previous one's.
std::vector<FlowRow> structuralRows(const Outline& outline, const Scope& scope) {
  std::vector<FlowRow> rows;
  std::vector<std::string> previous;
  for (std::size_t s = 0; s < scope.scenes.size(); ++s) {
    const std::vector<std::string> chain = chainBelowAnchor(outline, scope.scenes[s], scope.anchor);
    // `shared` counts the leading folders in common with the previous scene. After a scene under
    // P1, C1, one under P1, C2 shares 1, so just C2 gets a row, at depth 1. The first scene shares
    // 0 and gets its whole chain.
    const std::size_t shared =
        std::mismatch(chain.begin(), chain.end(), previous.begin(), previous.end()).first -
        chain.begin();
    for (std::size_t d = shared; d < chain.size(); ++d) {
      rows.push_back({FlowRowKind::kChapter, chain[d], static_cast<int>(d)});
    }
    FlowRow scene{FlowRowKind::kScene, scope.scenes[s]};
    // True when no chapter row separates this scene from the one before. That includes a return to
    // a folder higher up, where the chain is shorter but wholly shared.
    scene.boundary = s > 0 && shared == chain.size();
    rows.push_back(std::move(scene));
    previous = chain;
  }
  return rows;
}

}  // namespace

std::vector<FlowRow> flowRows(const Outline& outline, const Scope& scope,
                              const FlowDisplay& display) {
  std::vector<FlowRow> rows = structuralRows(outline, scope);
  if (display.chapterTitles == ChapterTitles::kShown && scope.level == ScopeLevel::kChapter) {
    // The rows move one level down to make room for the anchor's own row at depth 0. It goes in
    // before the loop below, which sets its title flag.
    for (FlowRow& row : rows) row.depth += row.kind == FlowRowKind::kChapter ? 1 : 0;
    rows.insert(rows.begin(), FlowRow{FlowRowKind::kChapter, scope.anchor, 0});
  }
  std::vector<FlowRow> shown;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    FlowRow& row = rows[i];
    if (row.kind == FlowRowKind::kScene) {
      row.sceneBreak = display.sceneBreak;
      row.showTitle = display.sceneTitlesShown;
      shown.push_back(std::move(row));
      continue;
    }
    // The previous row may have been moved from, but its kind is a plain enum and still reads
    // correctly. Looking in `rows` rather than `shown` means that of several chapter rows in a
    // run, just the first counts as following a scene.
    const bool afterScene = i > 0 && rows[i - 1].kind == FlowRowKind::kScene;
    // With titles hidden, a chapter row survives only as the break after a scene. Where P2 and C3
    // both open after a scene, P2 stays without a title and C3 is dropped.
    if (display.chapterTitles == ChapterTitles::kHidden && !afterScene) continue;
    row.rule = afterScene && display.chapterBreakRule;
    row.showTitle = display.chapterTitles != ChapterTitles::kHidden;
    shown.push_back(std::move(row));
  }
  return shown;
}

}  // namespace velisk::editor
