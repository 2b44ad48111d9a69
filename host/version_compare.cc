// The comparison of a past version with the present, as the versions view shows it.
#include "version_compare.h"

#include <algorithm>
#include <set>

#include "model/markup.h"
#include "model/word_diff.h"

namespace velisk::host {
namespace {

// Walks in pre-order, so a folder's docs are listed at the folder's own place among its siblings.
// The starting folder is never listed itself, and an id without a node is skipped. Callers rely on
// that: they dereference the node of a returned id without a null check.
void collectDocs(const model::Project& project, const std::string& folder,
                 std::vector<std::string>& out) {
  const model::Node* node = project.node(folder);
  if (!node) return;
  for (const std::string& child : node->children) {
    const model::Node* item = project.node(child);
    if (!item) continue;
    if (item->isDoc()) out.push_back(child);
    if (item->isFolder()) collectDocs(project, child, out);
  }
}

const char* changeName(DocChange change) {
  switch (change) {
    case DocChange::kAdded:
      return "added";
    case DocChange::kRemoved:
      return "removed";
    default:
      return "modified";
  }
}

const char* runKind(model::DiffKind kind) {
  switch (kind) {
    case model::DiffKind::kAdded:
      return "added";
    case model::DiffKind::kRemoved:
      return "removed";
    default:
      return "same";
  }
}

// The text of `id` in `project`, empty when it is not one of its compared
// docs (a doc in the Trash is removed, whatever its text).
std::u16string textOf(const model::Project& project, const std::string& id) {
  std::vector<std::string> docs = comparedDocs(project);
  if (std::find(docs.begin(), docs.end(), id) == docs.end()) return u"";
  return project.node(id)->content;
}

// Every compared doc's text, a blank line between two.
std::u16string wholeText(const model::Project& project) {
  std::u16string text;
  for (const std::string& id : comparedDocs(project)) {
    // The separator depends on the text so far, not on the position: contents "", "b" give "b",
    // while "a", "", "b" give "a", two blank-line separators, then "b".
    if (!text.empty()) text += u"\n\n";
    text += project.node(id)->content;
  }
  return text;
}

Json runsJson(std::u16string_view past, std::u16string_view present) {
  Json runs = Json::array();
  for (const model::DiffRun& run : model::wordDiff(past, present)) {
    runs.push_back(Json{{"kind", runKind(run.kind)}, {"text", model::utf16ToUtf8(run.text)}});
  }
  return runs;
}

// Looks in the whole node table, so a doc in the Trash counts here although comparedDocs leaves it
// out.
bool isDocOf(const model::Project& project, const std::string& id) {
  const model::Node* node = project.node(id);
  return node && node->isDoc();
}

}  // namespace

std::vector<std::string> comparedDocs(const model::Project& project) {
  std::vector<std::string> docs;
  collectDocs(project, project.rootId, docs);
  collectDocs(project, project.inboxId, docs);
  return docs;
}

std::vector<ChangedDoc> changedDocs(const model::Project& past, const model::Project& present) {
  std::vector<std::string> pastDocs = comparedDocs(past);
  std::vector<std::string> presentDocs = comparedDocs(present);
  // The sets answer membership; the vectors are kept because they carry the tree order the result
  // must follow.
  std::set<std::string> inPast(pastDocs.begin(), pastDocs.end());
  std::set<std::string> inPresent(presentDocs.begin(), presentDocs.end());
  std::vector<ChangedDoc> changes;
  for (const std::string& id : presentDocs) {
    const model::Node& now = *present.node(id);
    if (!inPast.count(id)) {
      changes.push_back({id, now.title, DocChange::kAdded});
      continue;
    }
    const model::Node& then = *past.node(id);
    // Only text and title are compared, so a scene merely moved to another folder is not reported.
    if (then.content != now.content || then.title != now.title) {
      changes.push_back({id, now.title, DocChange::kModified,
                         then.title != now.title ? then.title : std::string()});
    }
  }
  // A doc now in the Trash is absent from presentDocs and so lands here, under the title it had in
  // the past.
  for (const std::string& id : pastDocs) {
    if (!inPresent.count(id)) changes.push_back({id, past.node(id)->title, DocChange::kRemoved});
  }
  return changes;
}

Result<Json> compareJson(const model::Project& past, const model::Project& present,
                         const std::optional<std::string>& doc) {
  std::vector<ChangedDoc> changes = changedDocs(past, present);
  Json list = Json::array();
  for (const ChangedDoc& change : changes) {
    Json item{{"id", change.id}, {"title", change.title}, {"change", changeName(change.change)}};
    if (!change.pastTitle.empty()) item["pastTitle"] = change.pastTitle;
    list.push_back(std::move(item));
  }
  Json out{{"changes", std::move(list)}, {"doc", nullptr}, {"runs", Json::array()}};
  // Tested before the doc check below, which would refuse the Manuscript's id unless it named a
  // doc.
  if (doc && *doc == present.rootId) {
    out["doc"] = *doc;
    out["runs"] = runsJson(wholeText(past), wholeText(present));
    return out;
  }
  if (doc && !isDocOf(past, *doc) && !isDocOf(present, *doc)) {
    return Status::notFound("unknown doc: " + *doc);
  }
  std::optional<std::string> shown = doc;
  // With no doc asked for, the first change is shown. Present docs come first in the list, so a
  // removed scene is picked only when nothing was added or modified.
  if (!shown && !changes.empty()) shown = changes.front().id;
  if (!shown) return out;
  out["doc"] = *shown;
  // An added scene has empty past text and a removed one empty present text, so the diff has words
  // on one side only.
  out["runs"] = runsJson(textOf(past, *shown), textOf(present, *shown));
  return out;
}

}  // namespace velisk::host
