// The write view's scope, the rows of its flow, the scope commands and the
// book language, exported to JavaScript with embind. The page passes its
// project as it holds it ({rootId, inboxId, trashId, nodes: {id: {kind,
// parent, children}}}); texts are read only by bookLanguage.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "editor/outline.h"
#include "editor/scope.h"
#include "editor/scope_commands.h"
#include "model/language.h"

namespace velisk::editor {
namespace {

using emscripten::val;

// Anything that is not a string, such as undefined, null or a number, gives the fallback. An empty
// string is a string and is kept.
std::string stringOr(const val& v, const char* fallback) {
  return v.isString() ? v.as<std::string>() : std::string(fallback);
}

// A value that is not an array reads as an empty list, and elements that are not strings are
// skipped, so the result can be shorter than the input.
std::vector<std::string> stringsOf(const val& list) {
  std::vector<std::string> out;
  if (!list.isArray()) return out;
  const auto n = list["length"].as<std::uint32_t>();
  for (std::uint32_t i = 0; i < n; ++i) {
    if (list[i].isString()) out.push_back(list[i].as<std::string>());
  }
  return out;
}

// Builds a fresh outline from the page's project on each call, so no copy here can go stale.
// `nodes` must be an object, since Object.keys throws on undefined and null.
Outline outlineOf(const val& project) {
  std::vector<OutlineNode> nodes;
  const val all = project["nodes"];
  const std::vector<std::string> ids = stringsOf(val::global("Object").call<val>("keys", all));
  nodes.reserve(ids.size());
  for (const std::string& id : ids) {
    const val node = all[id];
    // A node without a kind reads as a doc, and one without a parent gets an empty parent id.
    nodes.push_back({id, stringOr(node["kind"], "doc") == "folder", stringOr(node["parent"], ""),
                     stringsOf(node["children"])});
  }
  return Outline(stringOr(project["rootId"], ""), stringOr(project["inboxId"], ""),
                 stringOr(project["trashId"], ""), std::move(nodes));
}

const char* levelName(ScopeLevel level) {
  switch (level) {
    case ScopeLevel::kChapter:
      return "chapter";
    case ScopeLevel::kScene:
      return "scene";
    case ScopeLevel::kSelection:
      return "selection";
    case ScopeLevel::kBook:
      break;
  }
  return "book";
}

// The inverse of levelName, so a level sent to the page comes back unchanged. An unknown name
// reads as the whole book.
ScopeLevel levelOf(const std::string& name) {
  if (name == "chapter") return ScopeLevel::kChapter;
  if (name == "scene") return ScopeLevel::kScene;
  if (name == "selection") return ScopeLevel::kSelection;
  return ScopeLevel::kBook;
}

val stringsTo(const std::vector<std::string>& strings) {
  val list = val::array();
  for (const std::string& s : strings) list.call<void>("push", val(s));
  return list;
}

// `filtered`: null, or the ids the binder's filter keeps.
val writeScope(const val& project, const val& selected, const val& filtered) {
  // Absent and empty differ: null leaves `kept` unset, meaning no filter, while an empty array
  // gives an empty set, a filter that keeps nothing.
  std::optional<std::unordered_set<std::string>> kept;
  if (filtered.isArray()) {
    const std::vector<std::string> ids = stringsOf(filtered);
    kept.emplace(ids.begin(), ids.end());
  }
  const Scope scope = computeScope(outlineOf(project), stringsOf(selected), kept);
  val out = val::object();
  out.set("level", val(levelName(scope.level)));
  out.set("anchor", val(scope.anchor));
  out.set("scenes", stringsTo(scope.scenes));
  return out;
}

// The Manuscript's "meta.display.*" values as stored; a missing or unknown
// value reads as its default, as the model reads them.
FlowDisplay displayOf(const val& display) {
  FlowDisplay out;
  if (!display.isUndefined() && !display.isNull()) {
    const std::string chapters = stringOr(display["chapterTitles"], "shown");
    // The two values tested here replace the default; "shown" or an unknown word leaves
    // FlowDisplay's own value in place.
    if (chapters == "several") out.chapterTitles = ChapterTitles::kSeveral;
    if (chapters == "hidden") out.chapterTitles = ChapterTitles::kHidden;
    out.sceneTitlesShown = stringOr(display["sceneTitles"], "hidden") == "shown";
    const std::string sceneBreak = stringOr(display["sceneBreak"], "rule");
    if (sceneBreak == "blank") out.sceneBreak = SceneBreak::kBlank;
    if (sceneBreak == "asterism") out.sceneBreak = SceneBreak::kAsterism;
    // The test is turned round compared with the scene titles: the rule goes away for "blank"
    // alone, while scene titles appear for "shown" alone.
    out.chapterBreakRule = stringOr(display["chapterBreak"], "rule") != "blank";
  }
  return out;
}

const char* breakName(SceneBreak mark) {
  switch (mark) {
    case SceneBreak::kBlank:
      return "blank";
    case SceneBreak::kAsterism:
      return "asterism";
    case SceneBreak::kRule:
      break;
  }
  return "rule";
}

// Reads back the object writeScope produced, field by field. An object with none of the fields
// becomes a book scope with an empty anchor and no scenes.
Scope scopeOf(const val& scope) {
  return {levelOf(stringOr(scope["level"], "book")), stringOr(scope["anchor"], ""),
          stringsOf(scope["scenes"])};
}

val rowsOfFlow(const val& project, const val& scope, const val& display) {
  val rows = val::array();
  // Project, scope and display are all converted anew for this one call, and the rows are pushed
  // in the order flowRows gives them.
  for (const FlowRow& r : flowRows(outlineOf(project), scopeOf(scope), displayOf(display))) {
    val row = val::object();
    row.set("kind", val(r.kind == FlowRowKind::kChapter ? "chapter" : "scene"));
    row.set("id", val(r.id));
    row.set("depth", r.depth);
    row.set("boundary", r.boundary);
    row.set("sceneBreak", val(breakName(r.sceneBreak)));
    row.set("showTitle", r.showTitle);
    row.set("rule", r.rule);
    rows.call<void>("push", row);
  }
  return rows;
}

// The page gets null when the command has no answer, so it can tell that from an id.
val idOrNull(const std::optional<std::string>& id) { return id ? val(*id) : val::null(); }

val widen(const val& project, const val& scope) {
  return idOrNull(widenScope(outlineOf(project), scopeOf(scope)));
}

// Works from the scope and the caret's scene alone, so unlike widen and stepped it needs no
// project and builds no outline.
val narrow(const val& scope, const std::string& caretScene) {
  return idOrNull(narrowScope(scopeOf(scope), caretScene));
}

// `step` goes through unchanged, sign included.
val stepped(const val& project, const val& scope, const std::string& from, int step) {
  return idOrNull(steppedScene(outlineOf(project), scopeOf(scope), from, step));
}

// `rootLanguage`: the Manuscript's meta.language, or null; `contents`: the
// Manuscript's doc texts in tree order.
std::string languageOfBook(const val& rootLanguage, const val& contents,
                           const std::string& fallback) {
  std::vector<std::u16string> texts;
  if (contents.isArray()) {
    const auto n = contents["length"].as<std::uint32_t>();
    for (std::uint32_t i = 0; i < n; ++i) {
      // Entries that are not strings are left out, and the order of the others is kept.
      if (contents[i].isString()) texts.push_back(contents[i].as<std::u16string>());
    }
  }
  // The views are made once `texts` is complete. Growing the vector moves its strings, and a short
  // string keeps its characters inside itself, so views taken earlier could dangle.
  const std::vector<std::u16string_view> views(texts.begin(), texts.end());
  std::optional<std::string> declared;
  // A missing or null language leaves `declared` unset, while an empty string is still handed on
  // as a declared value.
  if (rootLanguage.isString()) declared = rootLanguage.as<std::string>();
  return model::bookLanguage(declared, views, fallback);
}

// Functions returning val hand over finished objects or null; bookLanguage returns a plain string,
// which embind converts itself.
EMSCRIPTEN_BINDINGS(velisk_editor_scope) {
  emscripten::function("writeScope", &writeScope);
  emscripten::function("flowRows", &rowsOfFlow);
  emscripten::function("bookLanguage", &languageOfBook);
  emscripten::function("widenScope", &widen);
  emscripten::function("narrowScope", &narrow);
  emscripten::function("steppedScene", &stepped);
}

}  // namespace
}  // namespace velisk::editor
