// The write view's scope commands: open more or less of the book, and step
// to the previous or next scene. Each answers the node to select (or the
// scene to move the caret to); std::nullopt when the command does nothing.
#pragma once

#include <optional>
#include <string>

#include "editor/outline.h"
#include "editor/scope.h"

namespace velisk::editor {

// Widen: nothing at book level; for a scope that is not exactly all the docs
// under its anchor (a selection), the anchor; otherwise the anchor's parent
// (nothing for a root).
std::optional<std::string> widenScope(const Outline& outline, const Scope& scope);

// Narrow: nothing at scene level; otherwise `caretScene` (the scene last
// holding the caret) when the scope shows it, else the first scene.
std::optional<std::string> narrowScope(const Scope& scope, const std::string& caretScene);

// The scene `step` (-1 or +1) away from `from` in the scope's scenes; at
// scene level, in the Manuscript's docs. Nothing past either end or when
// `from` is not in the list. The caller selects it at scene level and moves
// the caret to its start otherwise.
std::optional<std::string> steppedScene(const Outline& outline, const Scope& scope,
                                        const std::string& from, int step);

}  // namespace velisk::editor
