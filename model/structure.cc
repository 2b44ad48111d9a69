// Structural operations of the ProjectModel: adding, capturing, moving,
// trashing, splitting, cutting and joining chapters, duplicating, merging,
// inserting and recreating a Project under a parent. Nothing is destroyed:
// absorbed nodes go to the trash marked `absorbedInto`.
#include <algorithm>
#include <functional>
#include <map>

#include "model/markup.h"
#include "model/project_model.h"
#include "node_data.h"

namespace velisk::model {
namespace {

// Tests a single UTF-16 unit, which is enough because none of the characters listed needs a
// surrogate pair. Besides ASCII blanks it accepts no-break spaces, the byte order mark and the
// Unicode line and paragraph separators, so titles and word boundaries treat these as blanks too.
bool isSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' ||
         c == u'\u00A0' || c == u'\u202F' || c == u'\u2007' || c == u'\u3000' || c == u'\uFEFF' ||
         (c >= u'\u2000' && c <= u'\u200A') || c == u'\u2028' || c == u'\u2029' || c == u'\u1680' ||
         c == u'\u205F' || c == u'\u0085';
}

// For text made only of blanks the first loop runs b up to e, the second loop then has nothing to
// do, and the result is empty. mergeDocs relies on that to leave out a blank title.
std::u16string trimmed(std::u16string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

// A position inside a surrogate pair moves back to the pair's start.
std::uint32_t codePointStart(std::u16string_view text, std::uint32_t at) {
  // Clamping first means an offset past the end becomes the text length. The pair test then
  // requires at < size, so text[at] is never read at the end.
  at = std::min<std::uint32_t>(at, static_cast<std::uint32_t>(text.size()));
  bool inPair = at > 0 && at < text.size() && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF &&
                text[at] >= 0xDC00 && text[at] <= 0xDFFF;
  return inPair ? at - 1 : at;
}

// Counts the docs below a folder at any depth, skipping child ids the project does not hold.
// recreate skips the same ids and adds one per doc, so its progress count ends exactly at this
// total.
std::size_t countDocs(const Project& project, const Node& folder) {
  std::size_t n = 0;
  for (const std::string& id : folder.children) {
    const Node* child = project.node(id);
    if (!child) continue;
    n += child->isDoc() ? 1 : countDocs(project, *child);
  }
  return n;
}

}  // namespace

// The public edits here call this before their first write, directly or through addDoc, so a
// refused edit leaves the document as it was.
Status ProjectModel::requireEditable() const {
  if (doc_->isDetached()) return Status::invalidArgument("read-only: a past version is shown");
  return Status::ok();
}

// A doc holds text, never children: a node put under one would leave the view.
Status ProjectModel::requireFolder(const std::string& id) {
  // Reads the kind from the tree data, not from the view. Only a node whose kind is the string
  // "doc" is refused; a node with no kind passes. An id that nodeId cannot resolve returns that
  // error.
  auto node = nodeId(id);
  if (!node) return node.status();
  std::optional<crdt::Value> kind = tree().data(*node).get("kind");
  if (kind && kind->isString() && kind->asString() == "doc") {
    return Status::invalidArgument("not a folder: " + id);
  }
  return Status::ok();
}

// Translates a position among the children the view shows into a position in the tree, which can
// also hold children the view leaves out, such as purged ones. With tree children [hidden, a, b],
// visible index 1 means b and gives 2. No value means "at the end": that is the answer when no
// index is given, when it lies past the last visible child, or when the folder is not in the view.
std::optional<std::uint32_t> ProjectModel::treeIndex(const std::string& parent,
                                                     std::optional<std::uint32_t> visibleIndex) {
  if (!visibleIndex) return std::nullopt;
  ProjectPtr view = toProject();
  const Node* folder = view->node(parent);
  if (!folder || *visibleIndex >= folder->children.size()) return std::nullopt;
  const std::string& target = folder->children[*visibleIndex];
  std::vector<crdt::TreeId> children = tree().children(*crdt::parseOpId(parent));
  // Matching by id rather than by position is what steps over the children the view does not show.
  for (std::uint32_t i = 0; i < children.size(); ++i) {
    if (crdt::toString(children[i]) == target) return i;
  }
  return std::nullopt;
}

// Creates the node and writes its kind and title without committing. The caller commits, so that
// text or moved children added afterwards land in the same commit as the new node.
Result<std::string> ProjectModel::createNode(const std::string& parent, const char* kind,
                                             const std::string& title,
                                             std::optional<std::uint32_t> index) {
  VELISK_RETURN_IF_ERROR(requireFolder(parent));
  auto parentId = nodeId(parent);
  if (!parentId) return parentId.status();
  // Resolved before the node exists, so the new node is not counted among its own siblings.
  std::optional<std::uint32_t> at = treeIndex(parent, index);
  auto id = tree().create(*parentId, at);
  if (!id) return id.status();
  crdt::MapRef data = tree().data(*id);
  VELISK_RETURN_IF_ERROR(data.set("kind", kind));
  VELISK_RETURN_IF_ERROR(data.set("title", title));
  return crdt::toString(*id);
}

Result<std::string> ProjectModel::addFolder(const std::string& parent, const std::string& title) {
  VELISK_RETURN_IF_ERROR(requireEditable());
  auto id = createNode(parent, "folder", title, std::nullopt);
  // Commits only when the node was created; on failure the error is handed back unchanged.
  if (id) doc_->commit();
  return id;
}

Result<std::string> ProjectModel::addDoc(const std::string& parent, const std::string& title,
                                         std::u16string_view content,
                                         std::optional<std::uint32_t> index) {
  VELISK_RETURN_IF_ERROR(requireEditable());
  auto id = createNode(parent, "doc", title, index);
  if (!id) return id;
  // Inserted before the commit, so the doc and its first text form one step. Empty content is
  // skipped, leaving a doc with no text operation.
  if (!content.empty()) VELISK_RETURN_IF_ERROR(doc_->text(*id).insert(0, content));
  doc_->commit();
  return id;
}

// Adds an untitled doc at the end of the Inbox, then stamps it with the given time or, without
// one, the clock of the environment. addDoc does the editable check and commits the doc before the
// stamp is written.
Result<std::string> ProjectModel::capture(std::u16string_view text, std::optional<double> now) {
  auto id = addDoc(inboxId(), "", text);
  if (!id) return id;
  MetaPatch patch;
  patch.capturedAt = std::optional<double>(now.value_or(env_.nowMs()));
  VELISK_RETURN_IF_ERROR(setMeta(*id, patch));
  return id;
}

// The shared move behind move, trash, restoreTo and bringBackAbsorbed. It does not commit, so
// callers can write related data in the same step. The index counts visible children of the target
// as if the moved node were not there; an index at or past the end of that list appends.
Status ProjectModel::moveNode(const std::string& id, const std::string& parent,
                              std::optional<std::uint32_t> index) {
  if (isRoot(id)) return Status::invalidArgument("cannot move a root: " + id);
  auto node = nodeId(id);
  if (!node) return node.status();
  VELISK_RETURN_IF_ERROR(requireFolder(parent));
  auto parentId = nodeId(parent);
  if (!parentId) return parentId.status();
  std::optional<std::uint32_t> at;
  // With children [s, inner], moving s to index 1 leaves the list [inner]. 1 is not below its
  // size, so `at` stays empty and s goes last, giving [inner, s]. Counting s itself would make 1
  // point at inner and leave the order unchanged.
  if (index) {
    // Count the parent's visible children without the moved node.
    ProjectPtr view = toProject();
    const Node* folder = view->node(parent);
    std::vector<std::string> visible;
    if (folder) {
      for (const std::string& child : folder->children) {
        if (child != id) visible.push_back(child);
      }
    }
    if (*index < visible.size()) {
      std::uint32_t i = 0;
      // Walks the real tree children, hidden ones included, until it meets the visible child that
      // should follow the moved node. The node itself is skipped without advancing i, so i is a
      // position in the list without it.
      for (const crdt::TreeId& child : tree().children(*parentId)) {
        if (child == *node) continue;
        if (crdt::toString(child) == visible[*index]) {
          at = i;
          break;
        }
        ++i;
      }
    }
  }
  // Moving a folder into its own descendant passes the checks above; it is the tree's own move
  // that refuses the cycle.
  return tree().move(*node, *parentId, at);
}

Status ProjectModel::move(const std::string& id, const std::string& parent,
                          std::optional<std::uint32_t> index) {
  VELISK_RETURN_IF_ERROR(requireEditable());
  VELISK_RETURN_IF_ERROR(moveNode(id, parent, index));
  doc_->commit();
  return Status::ok();
}

// Where a node stood is kept with it in the trash, so that restoring can put it back.
constexpr std::string_view kTrashedFrom = "trashedFrom";
constexpr std::string_view kTrashedIndex = "trashedIndex";

Status ProjectModel::trash(const std::string& id) {
  VELISK_RETURN_IF_ERROR(requireEditable());
  // Taken before the move, because the old parent and position have to be read from a view in
  // which the node still stands there.
  ProjectPtr view = toProject();
  const Node* node = view->node(id);
  std::optional<std::string> parent = node ? node->parent : std::nullopt;
  VELISK_RETURN_IF_ERROR(moveNode(id, trashId(), std::nullopt));
  // A node missing from the view has no known place, so it is moved without a record and
  // trashedPlace later returns nothing for it.
  if (parent) {
    const std::vector<std::string>& siblings = view->node(*parent)->children;
    // This is the position among visible siblings with the node itself still present. Removing the
    // node shifts nothing before it, so the same number fits moveNode, which counts without the
    // moved node: b in [a, b, c] is stored as 1 and goes back in front of c.
    auto at = std::find(siblings.begin(), siblings.end(), id) - siblings.begin();
    crdt::MapRef data = tree().data(*nodeId(id));
    VELISK_RETURN_IF_ERROR(data.set(kTrashedFrom, *parent));
    VELISK_RETURN_IF_ERROR(data.set(kTrashedIndex, static_cast<double>(at)));
  }
  doc_->commit();
  return Status::ok();
}

// Gives a place only when both keys exist with the expected types and the index is not negative;
// otherwise the caller gets nothing. It does not check that the recorded parent still exists or is
// still a folder.
std::optional<TrashedPlace> ProjectModel::trashedPlace(const std::string& id) const {
  auto node = nodeId(id);
  if (!node) return std::nullopt;
  // tree() is not callable on a const model, hence the cast; only reads follow.
  crdt::MapRef data = const_cast<ProjectModel*>(this)->tree().data(*node);
  std::optional<crdt::Value> parent = data.get(kTrashedFrom);
  std::optional<crdt::Value> index = data.get(kTrashedIndex);
  if (!parent || !parent->isString() || !index || !index->isNumber() || index->asNumber() < 0) {
    return std::nullopt;
  }
  return TrashedPlace{parent->asString(), static_cast<std::uint32_t>(index->asNumber())};
}

// The caller chooses the destination, typically from trashedPlace, and must read that before
// calling, since the record is erased here in the same commit as the move.
Status ProjectModel::restoreTo(const std::string& id, const std::string& parent,
                               std::optional<std::uint32_t> index) {
  VELISK_RETURN_IF_ERROR(requireEditable());
  VELISK_RETURN_IF_ERROR(moveNode(id, parent, index));
  crdt::MapRef data = tree().data(*nodeId(id));
  // Each key is looked up before removal because a node can reach the trash without them, for
  // instance through absorb.
  if (data.get(kTrashedFrom)) VELISK_RETURN_IF_ERROR(data.remove(kTrashedFrom));
  if (data.get(kTrashedIndex)) VELISK_RETURN_IF_ERROR(data.remove(kTrashedIndex));
  doc_->commit();
  return Status::ok();
}

// Only sets a mark: the node leaves the view but stays in the tree, and bringBackAbsorbed checks
// the mark so as not to bring such a doc back.
Status ProjectModel::purgeNode(const std::string& id) {
  VELISK_RETURN_IF_ERROR(requireEditable());
  if (isRoot(id)) return Status::invalidArgument("cannot purge a root: " + id);
  auto node = nodeId(id);
  if (!node) return node.status();
  bool inTrash = false;
  // Climbs the whole chain of ancestors, so a node deep inside a trashed folder qualifies too. The
  // trash itself does not, as it is refused above as a root.
  for (auto parent = tree().parent(*node); parent && *parent; parent = tree().parent(**parent)) {
    if (crdt::toString(**parent) == trashId()) inTrash = true;
  }
  if (!inTrash) return Status::invalidArgument("cannot purge outside the trash: " + id);
  VELISK_RETURN_IF_ERROR(tree().data(*node).set("purged", true));
  doc_->commit();
  return Status::ok();
}

// The original doc keeps its id and the text before the cut; a new untitled doc right after it
// takes the rest. Cutting "Hello world" at 5 leaves "Hello" and gives " world". At 0 the original
// ends up empty, and at or past the end the new doc does.
Result<std::string> ProjectModel::splitDoc(const std::string& id, std::uint32_t at) {
  VELISK_RETURN_IF_ERROR(requireEditable());
  auto node = nodeId(id);
  if (!node) return node.status();
  auto parent = tree().parent(*node);
  // A root has no parent, so there is nowhere to put a sibling.
  if (!parent || !*parent) return Status::invalidArgument("cannot split: " + id);
  std::u16string content = text(id);
  // Must come before any use of `at`: besides keeping pairs whole, the clamp keeps substr below
  // from being called with a start past the end.
  at = codePointStart(content, at);
  std::string parentId = crdt::toString(**parent);
  const Node* parentNode = toProject()->node(parentId);
  // Stays empty when the doc is not among the visible children, in which case the new doc goes at
  // the end of the parent.
  std::optional<std::uint32_t> after;
  if (parentNode) {
    auto it = std::find(parentNode->children.begin(), parentNode->children.end(), id);
    if (it != parentNode->children.end()) {
      after = static_cast<std::uint32_t>(it - parentNode->children.begin()) + 1;
    }
  }
  auto created = createNode(parentId, "doc", "", after);
  if (!created) return created;
  // A view into the local copy of the text, so it remains valid after the same characters are
  // removed from the doc just below.
  std::u16string_view tail = std::u16string_view(content).substr(at);
  if (!tail.empty()) {
    VELISK_RETURN_IF_ERROR(doc_->text(id).remove(at, static_cast<std::uint32_t>(tail.size())));
    VELISK_RETURN_IF_ERROR(doc_->text(*created).insert(0, tail));
  }
  doc_->commit();
  return created;
}

// The cut plan: the chapter holding `id` and the index of `id` in it, when
// the node is a doc inside a chapter (not a root) and not its first child.
struct CutPlan {
  std::string chapter;
  std::string chapterParent;
  std::size_t from = 0;
};

static std::optional<CutPlan> cutPlan(const Project& view, const std::string& id) {
  const Node* node = view.node(id);
  if (!node || !node->isDoc() || !node->parent) return std::nullopt;
  const Node* chapter = view.node(*node->parent);
  // A chapter must itself have a parent, which rules out docs lying directly under a root: there
  // would be no place beside it for the new chapter.
  if (!chapter || !chapter->isFolder() || !chapter->parent) return std::nullopt;
  auto it = std::find(chapter->children.begin(), chapter->children.end(), id);
  // Cutting at the first child would move everything and leave the old chapter empty, so it counts
  // as no cut.
  if (it == chapter->children.begin() || it == chapter->children.end()) return std::nullopt;
  return CutPlan{chapter->id, *chapter->parent,
                 static_cast<std::size_t>(it - chapter->children.begin())};
}

// Uses the same plan as couperChapitre, so this answer and what that method does cannot disagree
// for the same view.
bool ProjectModel::peutCouperChapitre(const std::string& id) {
  return cutPlan(*toProject(), id).has_value();
}

// Moves the doc and its following siblings into a new untitled folder placed right after the
// chapter. A doc that cannot be cut there yields a successful empty result, not an error; errors
// are kept for refused or failed edits.
Result<std::optional<std::string>> ProjectModel::couperChapitre(const std::string& id) {
  VELISK_RETURN_IF_ERROR(requireEditable());
  ProjectPtr view = toProject();
  auto plan = cutPlan(*view, id);
  if (!plan) return std::optional<std::string>();
  const Node* chapter = view->node(plan->chapter);
  const Node* grand = view->node(plan->chapterParent);
  auto pos = std::find(grand->children.begin(), grand->children.end(), plan->chapter);
  auto index = static_cast<std::uint32_t>(pos - grand->children.begin()) + 1;
  // For four scenes cut at the third, from is 2, so the third and fourth move and the first two
  // stay.
  std::vector<std::string> moving(chapter->children.begin() + plan->from, chapter->children.end());
  auto folder = createNode(plan->chapterParent, "folder", "", index);
  if (!folder) return folder.status();
  // Each move appends, so going through the list in order keeps the order of the scenes. The
  // single commit afterwards makes the new folder and the moves one step.
  for (const std::string& child : moving) {
    VELISK_RETURN_IF_ERROR(tree().move(*crdt::parseOpId(child), *crdt::parseOpId(*folder)));
  }
  doc_->commit();
  return std::optional<std::string>(*folder);
}

// Puts a node in the trash as part of another and hands its snapshots to the absorbing node.
// Nothing is committed here, so the caller's commit covers this together with its own edits. The
// absorbed node keeps its own text, which lets bringBackAbsorbed return it whole by clearing the
// mark written last.
Status ProjectModel::absorb(const std::string& into, const std::string& from) {
  VELISK_RETURN_IF_ERROR(reassignSnapshotsPending(from, into));
  crdt::TreeId node = *crdt::parseOpId(from);
  VELISK_RETURN_IF_ERROR(tree().move(node, *crdt::parseOpId(trashId())));
  return tree().data(node).set("absorbedInto", into);
}

// The reverse of couperChapitre: appends the children to the folder just before this one, then
// absorbs the emptied folder.
Status ProjectModel::recollerChapitre(const std::string& id) {
  VELISK_RETURN_IF_ERROR(requireEditable());
  ProjectPtr view = toProject();
  const Node* chapter = view->node(id);
  const Node* parent = chapter && chapter->parent ? view->node(*chapter->parent) : nullptr;
  if (!chapter || !chapter->isFolder() || !parent || !parent->isFolder()) {
    return Status::invalidArgument("not a chapter: " + id);
  }
  auto pos = std::find(parent->children.begin(), parent->children.end(), id);
  // Only the immediate visible neighbour counts. If a loose doc stands between two chapters, the
  // join is refused rather than reaching past it.
  const Node* previous = pos != parent->children.begin() ? view->node(*(pos - 1)) : nullptr;
  if (!previous || !previous->isFolder()) {
    return Status::invalidArgument("no previous chapter to join: " + id);
  }
  crdt::TreeId target = *crdt::parseOpId(previous->id);
  // The children have to leave before absorb, otherwise they would go to the trash inside their
  // folder.
  for (const std::string& child : chapter->children) {
    VELISK_RETURN_IF_ERROR(tree().move(*crdt::parseOpId(child), target));
  }
  VELISK_RETURN_IF_ERROR(absorb(previous->id, id));
  doc_->commit();
  return Status::ok();
}

// Copies title, text, metadata and goal into a new doc right after the original. Snapshots are not
// copied. addDoc commits the copy before the metadata and goal are set.
Result<std::string> ProjectModel::duplicateDoc(const std::string& id) {
  VELISK_RETURN_IF_ERROR(requireEditable());
  VELISK_RETURN_IF_ERROR(requireNode(id));
  ProjectPtr view = toProject();
  const Node* node = view->node(id);
  if (!node || !node->parent) return Status::invalidArgument("cannot duplicate: " + id);
  if (!node->isDoc()) return Status::invalidArgument("not a doc: " + id);
  const Node* parent = view->node(*node->parent);
  auto pos = std::find(parent->children.begin(), parent->children.end(), id);
  auto copy = addDoc(*node->parent, node->title, node->content,
                     static_cast<std::uint32_t>(pos - parent->children.begin()) + 1);
  if (!copy) return copy;
  if (node->meta) VELISK_RETURN_IF_ERROR(setMeta(*copy, patchFromMeta(*node->meta)));
  if (node->goal) VELISK_RETURN_IF_ERROR(setGoal(*copy, node->goal));
  return copy;
}

// Appends the separator, the title on its own line and the text of `from` to the end of `into`,
// then absorbs `from`. With "one", a doc B holding "two" and two newlines as separator, the result
// is "one\n\nB\ntwo"; a blank title drops its line and newline.
Status ProjectModel::mergeDocs(const std::string& into, const std::string& from,
                               std::u16string_view separator) {
  VELISK_RETURN_IF_ERROR(requireEditable());
  // Merging a doc with itself would double its text and then send it to the trash.
  if (into == from) return Status::invalidArgument("cannot merge a doc with itself: " + into);
  // Both ids are checked before the first write, so a bad second id cannot leave the first doc
  // changed.
  for (const std::string& id : {into, from}) {
    if (isRoot(id)) return Status::invalidArgument("cannot merge a root: " + id);
    VELISK_RETURN_IF_ERROR(requireNode(id));
  }
  auto fromData = tree().data(*crdt::parseOpId(from)).entries();
  std::u16string title = trimmed(utf8ToUtf16(readTitle(fromData)));
  std::u16string piece(separator);
  if (!title.empty()) piece += title + u"\n";
  piece += text(from);
  crdt::TextRef target = doc_->text(into);
  VELISK_RETURN_IF_ERROR(target.insert(target.lengthUtf16(), piece));
  VELISK_RETURN_IF_ERROR(absorb(into, from));
  doc_->commit();
  return Status::ok();
}

// Inserts the text of `from` at a word boundary near `at`, absorbs `from`, and returns the offset
// just after the inserted piece, for use as the caret.
Result<std::uint32_t> ProjectModel::insertDocAt(const std::string& into, const std::string& from,
                                                std::uint32_t at) {
  VELISK_RETURN_IF_ERROR(requireEditable());
  if (into == from) return Status::invalidArgument("cannot insert a doc into itself: " + into);
  for (const std::string& id : {into, from}) {
    if (isRoot(id)) return Status::invalidArgument("cannot insert a root: " + id);
    VELISK_RETURN_IF_ERROR(requireNode(id));
  }
  std::u16string content = text(into);
  std::u16string inserted = text(from);
  std::uint32_t point = std::min<std::uint32_t>(at, static_cast<std::uint32_t>(content.size()));
  auto spaceAt = [&](std::uint32_t i) { return isSpace(content[i]); };
  // Inside a word the point moves back to the word's start: in "hello world", 8 becomes 6. An
  // offset within a surrogate pair has no blank on either side, so it moves off the pair the same
  // way. At the start, at the end or next to a blank it stays put.
  if (point > 0 && point < content.size() && !spaceAt(point - 1) && !spaceAt(point)) {
    while (point > 0 && !spaceAt(point - 1)) --point;
  }
  std::uint32_t end = point;
  if (!inserted.empty()) {
    std::u16string piece = inserted;
    // A space is added on a side only where neither the text nor the piece has one. At 6 in "hello
    // world", "idea" becomes "idea " and the result is 6 + 5 = 11; at 5 it becomes " idea" and
    // gives 10.
    if (point > 0 && !spaceAt(point - 1) && !isSpace(piece.front())) piece = u" " + piece;
    if (point < content.size() && !spaceAt(point) && !isSpace(piece.back())) piece += u" ";
    VELISK_RETURN_IF_ERROR(doc_->text(into).insert(point, piece));
    end = point + static_cast<std::uint32_t>(piece.size());
  }
  // Reached for an empty doc too: nothing is inserted, but the doc is still absorbed.
  VELISK_RETURN_IF_ERROR(absorb(into, from));
  doc_->commit();
  return end;
}

// Rebuilds a node and its descendants under `parent`, depth first. New nodes are appended, so
// siblings keep their order. New ids are given and recorded in idMap, for folders as well as docs.
// It does not commit; importProjectUnder does so once at the end.
Status ProjectModel::recreate(const Project& project, const Node& node, const std::string& parent,
                              std::map<std::string, std::string>* idMap, std::size_t& done,
                              std::size_t total,
                              const std::function<void(std::size_t, std::size_t)>& progress) {
  auto id = createNode(parent, node.isDoc() ? "doc" : "folder", node.title, std::nullopt);
  if (!id) return id.status();
  if (idMap) (*idMap)[node.id] = *id;
  crdt::MapRef data = tree().data(*crdt::parseOpId(*id));
  if (node.meta) VELISK_RETURN_IF_ERROR(writeMeta(data, patchFromMeta(*node.meta)));
  if (node.goal) VELISK_RETURN_IF_ERROR(data.set("goal", *node.goal));
  if (node.isDoc()) {
    if (!node.content.empty()) VELISK_RETURN_IF_ERROR(doc_->text(*id).insert(0, node.content));
    // Folders do not count, to stay in line with the total from countDocs.
    ++done;
    if (progress) progress(done, total);
    return Status::ok();
  }
  for (const std::string& childId : node.children) {
    if (const Node* child = project.node(childId)) {
      VELISK_RETURN_IF_ERROR(recreate(project, *child, *id, idMap, done, total, progress));
    }
  }
  return Status::ok();
}

// Copies the children of the source node, not the node itself, to the end of `parent`. Without
// `from`, the source is the root of the given project. The nodes and their texts go in under one
// commit at the end.
Status ProjectModel::importProjectUnder(
    const Project& project, const std::string& parent, std::optional<std::string> from,
    std::map<std::string, std::string>* idMap,
    const std::function<void(std::size_t, std::size_t)>& progress,
    const std::vector<DocSnapshotRecord>& snapshots) {
  VELISK_RETURN_IF_ERROR(requireEditable());
  VELISK_RETURN_IF_ERROR(requireNode(parent));
  const Node* source = project.node(from.value_or(project.rootId));
  if (!source) return Status::notFound("unknown node: " + from.value_or(project.rootId));
  std::size_t total = countDocs(project, *source);
  std::size_t done = 0;
  std::map<std::string, std::string> ownMap;
  // The map from old to new ids is needed below for the snapshots even when the caller does not
  // ask for it, hence the local fallback.
  std::map<std::string, std::string>& ids = idMap ? *idMap : ownMap;
  for (const std::string& childId : source->children) {
    if (const Node* child = project.node(childId)) {
      VELISK_RETURN_IF_ERROR(recreate(project, *child, parent, &ids, done, total, progress));
    }
  }
  for (const DocSnapshotRecord& snapshot : snapshots) {
    auto copied = ids.find(snapshot.docId);
    const Node* old = project.node(snapshot.docId);
    // A snapshot is carried over only if its doc was copied in this import; one belonging to a doc
    // outside `from`, or to a folder, is skipped.
    if (copied == ids.end() || !old || !old->isDoc()) continue;
    (void)pushDocSnapshot(copied->second, snapshot.label, snapshot.at, snapshot.content, true);
  }
  doc_->commit();
  return Status::ok();
}

// Docs visible in `past` that were absorbed since (merged, inserted) are in
// no view of the present: each comes back right after the doc that absorbed
// it when that one is visible, else at the end of its past folder, else at the
// end of the Inbox. One commit each.
Status ProjectModel::bringBackAbsorbed(const Project& past) {
  // Docs are gathered in the reading order of the past, main tree first and then the Inbox; the
  // past trash is not walked. The order matters because docs absorbed by the same one are put back
  // one after another.
  std::vector<std::string> order;
  std::function<void(const std::string&)> walk = [&](const std::string& id) {
    const Node* node = past.node(id);
    if (!node) return;
    if (node->isDoc()) order.push_back(id);
    for (const std::string& child : node->children) walk(child);
  };
  walk(past.rootId);
  walk(past.inboxId);
  // If B and then C were merged into A, B returns after A and the entry for A becomes B, so C goes
  // after B and the order is A, B, C. Placing both directly after A would give A, C, B.
  std::map<std::string, std::string> lastPlaced;  // absorbing doc -> last doc put after it
  for (const std::string& id : order) {
    // Rebuilt on each pass, since the doc placed last may be the anchor for this one.
    ProjectPtr present = toProject();
    auto node = crdt::parseOpId(id);
    // A doc that is visible now needs no return, and that includes one merely lying in the trash,
    // which the view also shows.
    if (present->node(id) || !node || !tree().contains(*node)) continue;
    crdt::MapRef data = tree().data(*node);
    std::optional<crdt::Value> into = data.get("absorbedInto");
    if (!into || !into->isString() || data.get("purged")) continue;
    std::string parent = inboxId();
    std::optional<std::uint32_t> index;
    // try_emplace leaves an existing entry alone; the first time, the anchor is the absorbing doc
    // itself.
    auto anchor = lastPlaced.try_emplace(into->asString(), into->asString()).first;
    const Node* after = present->node(anchor->second);
    const Node* pastParent =
        past.node(id)->parent ? present->node(*past.node(id)->parent) : nullptr;
    if (after && after->parent && present->node(*after->parent)) {
      parent = *after->parent;
      const auto& siblings = present->node(parent)->children;
      // The returning doc is not in this view, so the index already has the meaning moveNode
      // expects and needs no correction.
      index = static_cast<std::uint32_t>(std::find(siblings.begin(), siblings.end(), after->id) -
                                         siblings.begin() + 1);
      anchor->second = id;
    } else if (pastParent && pastParent->isFolder()) {
      parent = pastParent->id;
    }
    // The mark must go along with the move: absorbed docs appear in no view, so moving alone would
    // not bring this one back.
    VELISK_RETURN_IF_ERROR(data.remove("absorbedInto"));
    VELISK_RETURN_IF_ERROR(moveNode(id, parent, index));
    doc_->commit();
  }
  return Status::ok();
}

// Sends the present content of the main tree and the Inbox to the trash and rebuilds the past
// content under them as new nodes with new ids. The trashing is one commit and each of the two
// imports makes its own.
Status ProjectModel::restoreCheckpointFull(const std::string& id, double now) {
  auto pastView = pastForRestore(id, now);
  if (!pastView) return pastView.status();
  ProjectPtr past = *pastView;
  ProjectPtr present = toProject();
  crdt::TreeId trashNode = *crdt::parseOpId(trashId());
  for (const std::string& root : {rootId(), inboxId()}) {
    for (const std::string& child : present->node(root)->children) {
      // Moves directly in the tree rather than through trash(), so no former place is recorded and
      // no commit is made per child.
      VELISK_RETURN_IF_ERROR(tree().move(*crdt::parseOpId(child), trashNode));
    }
  }
  doc_->commit();
  VELISK_RETURN_IF_ERROR(importProjectUnder(*past, rootId(), past->rootId));
  return importProjectUnder(*past, inboxId(), past->inboxId);
}

}  // namespace velisk::model
