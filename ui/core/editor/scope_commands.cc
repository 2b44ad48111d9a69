// The write view's scope commands.
#include "editor/scope_commands.h"

#include <algorithm>
#include <vector>

namespace velisk::editor {

// Works out the next node from the scope and the outline, and leaves the selecting to the caller.
// Widening compares the scope's scenes with the docs under its anchor, order included, to tell a
// partial view from a full one. Narrowing and stepping look a scene up in a list instead.
std::optional<std::string> widenScope(const Outline& outline, const Scope& scope) {
  if (scope.level == ScopeLevel::kBook) return std::nullopt;
  if (scope.scenes != outline.docsUnder(scope.anchor)) return scope.anchor;
  const OutlineNode* anchor = outline.node(scope.anchor);
  if (anchor == nullptr || anchor->parent.empty()) return std::nullopt;
  return anchor->parent;
}

std::optional<std::string> narrowScope(const Scope& scope, const std::string& caretScene) {
  // A filter can leave no scenes, and front() below needs one.
  if (scope.level == ScopeLevel::kScene || scope.scenes.empty()) return std::nullopt;
  const auto held = std::find(scope.scenes.begin(), scope.scenes.end(), caretScene);
  return held != scope.scenes.end() ? *held : scope.scenes.front();
}

std::optional<std::string> steppedScene(const Outline& outline, const Scope& scope,
                                        const std::string& from, int step) {
  const std::vector<std::string> scenes =
      scope.level == ScopeLevel::kScene ? outline.docsUnder(outline.manuscriptId()) : scope.scenes;
  const auto at = std::find(scenes.begin(), scenes.end(), from);
  if (at == scenes.end()) return std::nullopt;
  // The difference is signed, so stepping back from the first scene gives -1 and fails the range
  // check instead of wrapping.
  const auto index = (at - scenes.begin()) + step;
  if (index < 0 || index >= static_cast<std::ptrdiff_t>(scenes.size())) return std::nullopt;
  return scenes[static_cast<std::size_t>(index)];
}

}  // namespace velisk::editor
