// Pure tree edits on Project values, over a copy of the node table.
#include "model/project_ops.h"

#include <algorithm>

namespace velisk::model {
namespace {

// A mutable copy of a project's nodes; nodes are copied on first change.
class Draft {
 public:
  // Copies the table of pointers, not the nodes, so unedited nodes stay shared with the source
  // project. The project is held by reference and must outlive the draft.
  explicit Draft(const Project& project) : project_(project) {
    project.nodes.forEach([&](const NodePtr& node) { nodes_.emplace(node->id, node); });
  }
  // The pointer shows the node as it is now. After an edit() of the same id it no longer points at
  // the draft's current node, so look it up again.
  const Node* find(const std::string& id) const {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second.get();
  }
  // Puts a fresh copy in the slot on each call, so the source project never sees the change, and a
  // reference from an earlier edit() of the same id must not be used again. The id has to exist,
  // as at() throws otherwise; callers check with find() first.
  Node& edit(const std::string& id) {
    NodePtr& slot = nodes_.at(id);
    auto copy = std::make_shared<Node>(*slot);
    Node& node = *copy;
    slot = std::move(copy);
    return node;
  }
  void add(Node node) {
    // The id is copied out before the node is moved from, since it is needed as the key. An
    // existing entry would be overwritten, so withNode rejects used ids beforehand.
    std::string id = node.id;
    nodes_[id] = std::make_shared<const Node>(std::move(node));
  }
  bool isRoot(const std::string& id) const {
    return id == project_.rootId || id == project_.inboxId || id == project_.trashId;
  }
  // Leaves the draft usable. Project fields are copied one by one, so a field added to Project is
  // lost by these edits unless it is also copied here.
  Project finish() const {
    Project out;
    out.rootId = project_.rootId;
    out.inboxId = project_.inboxId;
    out.trashId = project_.trashId;
    out.dismissedRecurrences = project_.dismissedRecurrences;
    out.nodes = NodeTable(nodes_);
    return out;
  }

 private:
  const Project& project_;
  NodeMapById nodes_;
};

void insertAt(std::vector<std::string>& list, const std::string& id,
              std::optional<std::uint32_t> index) {
  // No index means append, and an index past the end is clamped: 5 in a list of 2 becomes 2.
  std::size_t at = index ? std::min<std::size_t>(*index, list.size()) : list.size();
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), id);
}

Result<Project> withNode(const Project& project, const std::string& parent, const NewNode& spec,
                         NodeKind kind) {
  Draft draft(project);
  if (draft.find(spec.id)) return Status::invalidArgument("id already used: " + spec.id);
  const Node* folder = draft.find(parent);
  if (!folder) return Status::notFound("unknown node: " + parent);
  if (!folder->isFolder()) return Status::invalidArgument("not a folder: " + parent);
  Node node;
  node.id = spec.id;
  node.kind = kind;
  node.title = spec.title;
  node.parent = parent;
  // Content given for a folder is dropped without an error.
  if (kind == NodeKind::kDoc) node.content = spec.content;
  draft.add(std::move(node));
  // The link is stored on both sides: the child names its parent and the parent lists the child.
  // Both must be written in the same draft.
  insertAt(draft.edit(parent).children, spec.id, spec.index);
  return draft.finish();
}

// Moves `id` out of its parent and into `newParent` at `index` in `draft`.
Status moveIn(Draft& draft, const std::string& id, const std::string& newParent,
              std::optional<std::uint32_t> index) {
  // All checks come before the first edit, so a refused move leaves the draft as it was.
  if (draft.isRoot(id)) return Status::invalidArgument("cannot move a root node: " + id);
  const Node* node = draft.find(id);
  if (!node) return Status::notFound("unknown node: " + id);
  if (!node->parent) return Status::invalidArgument("detached node has no parent: " + id);
  const Node* target = draft.find(newParent);
  if (!target) return Status::notFound("unknown node: " + newParent);
  if (!target->isFolder()) return Status::invalidArgument("not a folder: " + newParent);
  // Climbs from the target to the top. With B inside A, moving A into B meets A on the second step
  // and is refused; moving a node into itself is caught on the first. Without this the subtree
  // would become a cycle cut off from the roots.
  for (const Node* up = target; up; up = up->parent ? draft.find(*up->parent) : nullptr) {
    if (up->id == id) return Status::invalidArgument("cannot move " + id + " into its own subtree");
  }
  std::string oldParent = *node->parent;
  auto& siblings = draft.edit(oldParent).children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
  // Removal comes first, so index counts positions without the moved node: in [a, b, c], moving a
  // to 2 within the same folder gives [b, c, a]. When both parents are the same, this second
  // edit() copies the list already shortened.
  insertAt(draft.edit(newParent).children, id, index);
  draft.edit(id).parent = newParent;
  return Status::ok();
}

template <typename T>
void applyPatch(std::optional<T>& field, const Patch<T>& patch) {
  // *patch is itself an optional, so a patch that is set but holds nothing clears the field, while
  // an unset patch leaves it alone.
  if (patch) field = *patch;
}

}  // namespace

// The three ids must differ, because emplace keeps the first node for a repeated id. The roots get
// no parent, which is what ends the upward walk in moveIn.
Project emptyProject(const std::string& rootId, const std::string& inboxId,
                     const std::string& trashId) {
  NodeMapById nodes;
  for (auto [id, title] : {std::pair{rootId, "Manuscript"}, std::pair{inboxId, "Inbox"},
                           std::pair{trashId, "Trash"}}) {
    auto node = std::make_shared<Node>();
    node->id = id;
    node->title = title;
    nodes.emplace(id, std::move(node));
  }
  Project project;
  project.rootId = rootId;
  project.inboxId = inboxId;
  project.trashId = trashId;
  project.nodes = NodeTable(std::move(nodes));
  return project;
}

Result<Project> withFolder(const Project& project, const std::string& parent, const NewNode& node) {
  return withNode(project, parent, node, NodeKind::kFolder);
}

Result<Project> withDoc(const Project& project, const std::string& parent, const NewNode& node) {
  return withNode(project, parent, node, NodeKind::kDoc);
}

Result<Project> withMove(const Project& project, const std::string& id,
                         const std::string& newParent, std::optional<std::uint32_t> index) {
  Draft draft(project);
  VELISK_RETURN_IF_ERROR(moveIn(draft, id, newParent, index));
  return draft.finish();
}

Result<Project> withMeta(const Project& project, const std::string& id, const MetaPatch& p) {
  Draft draft(project);
  if (!draft.find(id)) return Status::notFound("unknown node: " + id);
  Node& node = draft.edit(id);
  // Works on a copy of the existing metadata, or an empty one for a node that had none. Each patch
  // field needs its own line below, or setting it has no effect.
  NodeMeta meta = node.meta.value_or(NodeMeta());
  applyPatch(meta.synopsis, p.synopsis);
  applyPatch(meta.synopsisSeal, p.synopsisSeal);
  applyPatch(meta.synopsisIA, p.synopsisIA);
  applyPatch(meta.status, p.status);
  applyPatch(meta.label, p.label);
  applyPatch(meta.sectionType, p.sectionType);
  applyPatch(meta.includeInCompile, p.includeInCompile);
  applyPatch(meta.goalKind, p.goalKind);
  applyPatch(meta.deadline, p.deadline);
  applyPatch(meta.sceneNumber, p.sceneNumber);
  applyPatch(meta.language, p.language);
  applyPatch(meta.mode, p.mode);
  applyPatch(meta.author, p.author);
  applyPatch(meta.role, p.role);
  applyPatch(meta.capturedAt, p.capturedAt);
  applyPatch(meta.keywords, p.keywords);
  applyPatch(meta.bookStyle, p.bookStyle);
  applyPatch(meta.labelNames, p.labelNames);
  // Display settings are patched name by name: a value overwrites, an empty one erases, and names
  // not in the patch are kept.
  for (const auto& [name, value] : p.display) {
    if (!meta.display) meta.display.emplace();
    if (value) {
      (*meta.display)[name] = *value;
    } else {
      meta.display->erase(name);
    }
  }
  // An erase may leave the map empty, or create it for nothing. Dropping it here and empty
  // metadata below gives "nothing set" a single form.
  if (meta.display && meta.display->empty()) meta.display.reset();
  node.meta = meta.empty() ? std::nullopt : std::optional<NodeMeta>(meta);
  return draft.finish();
}

// Splits a chapter in front of id: the node and its later siblings go to a new untitled folder
// right after the chapter. With P [C, D] and C [a, b, c], cutting at b gives P [C, N, D], C [a]
// and N [b, c]. Cutting at the first child leaves the chapter empty but in place.
Result<Project> simulateCut(const Project& project, const std::string& id,
                            const std::string& newFolderId) {
  Draft draft(project);
  if (draft.isRoot(id)) return Status::invalidArgument("cannot cut at a root: " + id);
  const Node* node = draft.find(id);
  if (!node) return Status::notFound("unknown node: " + id);
  const Node* chapter = node->parent ? draft.find(*node->parent) : nullptr;
  // The new folder becomes a sibling of the chapter, so the chapter needs a parent itself; a node
  // directly under a root is refused.
  if (!chapter || !chapter->parent) return Status::invalidArgument("not inside a chapter: " + id);
  std::string chapterId = chapter->id;
  std::string grandId = *chapter->parent;
  const auto& grand = draft.find(grandId)->children;
  auto pos = std::find(grand.begin(), grand.end(), chapterId);
  auto index = static_cast<std::uint32_t>(pos - grand.begin()) + 1;
  auto siblings = chapter->children;
  auto from = std::find(siblings.begin(), siblings.end(), id);
  Project base = draft.finish();
  // withFolder checks that newFolderId is unused, and its error is passed on as it is.
  auto withNew = withFolder(base, grandId, {newFolderId, "", u"", index});
  if (!withNew) return withNew;
  Draft next(*withNew);
  for (auto it = from; it != siblings.end(); ++it) {
    // Appending one by one keeps the original order of the moved nodes.
    VELISK_RETURN_IF_ERROR(moveIn(next, *it, newFolderId, std::nullopt));
  }
  return next.finish();
}

// Appends a chapter's children to the folder just before it and removes the chapter: P [A [x], B
// [y, z]] joined at B gives P [A [x, y, z]]. Root nodes are refused because they have no parent.
Result<Project> simulateJoin(const Project& project, const std::string& id) {
  Draft draft(project);
  const Node* chapter = draft.find(id);
  const Node* parent = chapter && chapter->parent ? draft.find(*chapter->parent) : nullptr;
  if (!chapter || !chapter->isFolder() || !parent || !parent->isFolder()) {
    return Status::invalidArgument("not a chapter: " + id);
  }
  auto pos = std::find(parent->children.begin(), parent->children.end(), id);
  const Node* previous = pos != parent->children.begin() ? draft.find(*(pos - 1)) : nullptr;
  // Refuses the first child, and also a chapter whose direct predecessor is a doc; it does not
  // search further back for a folder.
  if (!previous || !previous->isFolder()) {
    return Status::invalidArgument("no previous chapter to join: " + id);
  }
  std::string previousId = previous->id;
  std::string parentId = parent->id;
  // Loops over a copy of the list, because each moveIn takes a child out of the chapter and
  // replaces its node in the draft.
  for (const std::string& child : std::vector<std::string>(chapter->children)) {
    VELISK_RETURN_IF_ERROR(moveIn(draft, child, previousId, std::nullopt));
  }
  // The emptied chapter is absorbed: it leaves the view.
  auto& siblings = draft.edit(parentId).children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
  Project joined = draft.finish();
  // Draft has no way to remove a node, so the table is rebuilt without the chapter. Its children
  // have moved by now, so no remaining node names it as parent.
  NodeMapById nodes;
  joined.nodes.forEach([&](const NodePtr& node) {
    if (node->id != id) nodes.emplace(node->id, node);
  });
  joined.nodes = NodeTable(std::move(nodes));
  return joined;
}

}  // namespace velisk::model
