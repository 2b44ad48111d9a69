// The rows of the three sections and the titles they show.
#include "binder/binder.h"

#include <string>
#include <vector>

#include "model/markup.h"
#include "rows.h"

namespace velisk::binder {
namespace {

// Only ASCII white space counts as blank, so a title holding just a no-break space is kept as a
// title. Empty text is blank too.
bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// The result is a view into `text` and lives no longer than it does. For " a " both searches give
// 1, so the length is 1 - 1 + 1 = 1.
std::string_view trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

EntryPtr makeEntry(const model::Node& node, const store::DerivedView& figures, int level,
                   bool inInbox) {
  auto entry = std::make_shared<Entry>();
  entry->id = node.id;
  entry->kind = node.kind;
  DisplayTitle title = displayTitle(node);
  entry->title = std::move(title.title);
  entry->untitled = title.untitled;
  entry->level = level;
  if (node.isDoc()) {
    entry->words = wordsOf(figures, node.id);
    if (node.meta) {
      entry->sceneNumber = node.meta->sceneNumber;
      if (inInbox) entry->capturedAt = node.meta->capturedAt;
    }
  }
  return entry;
}

struct Walk {
  const model::Project& project;
  const store::DerivedView& figures;
  // Holding references and plain pointers, a Walk must not outlive the call that fills it.
  const CollapsedSet* collapsed;  // nullptr: every folder is entered
  bool foldersOnly;
  bool inInbox;
  const ReuseRow& reuse;
  std::vector<model::NodePtr>* nodes;
  Entries rows;
  std::vector<const std::string*> path;  // the folders being walked

  // Compares with the folders from the root down to the current one, so the cost grows with depth
  // and not with the size of the tree.
  bool onPath(const std::string& id) const {
    for (const std::string* folder : path) {
      if (*folder == id) return true;
    }
    return false;
  }

  void under(const model::Node& folder, int level) {
    path.push_back(&folder.id);
    for (const std::string& childId : folder.children) {
      const model::NodePtr* found = project.nodes.find(childId);
      // Checked before the row is made, so a folder listed inside itself gets no second row there
      // and the recursion ends.
      if (!found || onPath(childId)) continue;
      const model::Node* child = found->get();
      if (child->isDoc() && foldersOnly) continue;
      // A row offered by `reuse` is shared as it is. Without a callback, or when it returns null,
      // the row is built from the node.
      EntryPtr kept = reuse ? reuse(*found, level) : nullptr;
      rows.push_back(kept ? std::move(kept) : makeEntry(*child, figures, level, inInbox));
      // Pushed once for each row, which keeps `nodes` parallel to `rows`.
      if (nodes) nodes->push_back(*found);
      // A collapsed folder already has its own row at this point; only what lies beneath it is
      // left out.
      bool entered = !collapsed || !collapsed->contains(childId);
      if (child->isFolder() && entered) under(*child, level + 1);
    }
    // Leaves the path once its children are done, so only cycles are cut: a node listed by two
    // separate folders gets a row under each.
    path.pop_back();
  }
};

}  // namespace

// A doc without a figure reads as 0 words, so its row still carries a count.
std::int64_t wordsOf(const store::DerivedView& figures, const std::string& id) {
  auto figure = figures.docs.find(id);
  return figure == figures.docs.end() ? 0 : figure->second.words;
}

Entries sectionEntries(const model::Project& project, const std::string& rootId,
                       const store::DerivedView& figures, const CollapsedSet* collapsed,
                       bool foldersOnly, bool inInbox, const ReuseRow& reuse,
                       std::vector<model::NodePtr>* nodes) {
  Walk walk{project, figures, collapsed, foldersOnly, inInbox, reuse, nodes, {}, {}};
  // A root id that names no node gives an empty section. The root itself gets no row; its children
  // start at level 1.
  if (const model::Node* root = project.node(rootId)) walk.under(*root, 1);
  // A member is not moved implicitly on return, so without std::move the vector would be copied.
  return std::move(walk.rows);
}

DisplayTitle displayTitle(const model::Node& node) {
  // The title is returned as stored, with any spaces around it; blankness only decides whether it
  // is used.
  if (!isBlank(node.title)) return {node.title, false};
  if (node.isDoc()) {
    std::string fromText = model::utf16ToUtf8(model::displayTitleFromText(node.content));
    if (!fromText.empty()) return {std::move(fromText), false};
  }
  return {"", true};
}

Entries manuscriptEntries(const model::Project& project, const store::DerivedView& figures,
                          const CollapsedSet& collapsed, bool foldersOnly) {
  return sectionEntries(project, project.rootId, figures, &collapsed, foldersOnly, false, {});
}

Entries inboxEntries(const model::Project& project, const store::DerivedView& figures) {
  return sectionEntries(project, project.inboxId, figures, nullptr, false, true, {});
}

Entries trashEntries(const model::Project& project, const store::DerivedView& figures) {
  return sectionEntries(project, project.trashId, figures, nullptr, false, false, {});
}

DisplayTitle headTitle(const model::Project& project, std::string_view boxName) {
  const model::Node* root = project.node(project.rootId);
  std::string_view title = root ? trimmed(root->title) : std::string_view();
  // The comparison comes after trimming and is case-sensitive: " Manuscript " gives way to the box
  // name, while "manuscript" is shown as the title.
  if (!title.empty() && title != "Manuscript") return {std::string(title), false};
  std::string_view name = trimmed(boxName);
  if (!name.empty()) return {std::string(name), false};
  return {"", true};
}

}  // namespace velisk::binder
