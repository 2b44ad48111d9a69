// The writer's commands on a box, over the ProjectModel's structural
// operations: preconditions, placement, default titles, screenplay numbers,
// and what the interface shows afterwards.
#include "model/commands.h"

#include <algorithm>

namespace velisk::model {
namespace {

// Stands between two texts when mergeWithNext and mergeInto join them.
constexpr std::u16string_view kBlankLine = u"\n\n";

// The commands that edit run this first, so a refused command returns busy before it has touched
// the tree. While an older version is checked out the model is detached and takes no edits.
Status requireWritable(const ProjectModel& model) {
  if (model.isDetached()) return Status::busy("read-only: a past version is shown");
  return Status::ok();
}

// The returned pointer refers into `project`, so callers that go on using the node hold the
// snapshot in a local for as long as they need it.
Result<const Node*> findNode(const Project& project, const std::string& id) {
  const Node* node = project.node(id);
  if (!node) return Status::notFound("unknown node: " + id);
  return node;
}

// Whether `id` lies strictly inside `ancestor`.
bool isInside(const Project& project, const std::string& id, const std::string& ancestor) {
  // Climbs the parent links. A node is not inside itself, and an unknown id or a root gives false,
  // so callers that also want to cover the ancestor must compare the ids themselves, as
  // folderOutsideTrash does.
  const Node* node = project.node(id);
  while (node && node->parent) {
    if (*node->parent == ancestor) return true;
    node = project.node(*node->parent);
  }
  return false;
}

// Expects a node that has a parent present in `project`; both are dereferenced unchecked, so
// callers test `parent` first.
std::size_t indexInParent(const Project& project, const Node& node) {
  const Node* parent = project.node(*node.parent);
  auto it = std::find(parent->children.begin(), parent->children.end(), node.id);
  return static_cast<std::size_t>(it - parent->children.begin());
}

// Depth-first walk that appends to `docs`: a subfolder's docs come where the subfolder stands
// among its siblings. For {A, Part {B, C}, D} the order is A, B, C, D. Ids that resolve to no node
// are skipped.
void collectDocs(const Project& project, const std::string& folder,
                 std::vector<const Node*>& docs) {
  const Node* node = project.node(folder);
  if (!node) return;
  for (const std::string& id : node->children) {
    const Node* child = project.node(id);
    if (!child) continue;
    if (child->isDoc()) docs.push_back(child);
    if (child->isFolder()) collectDocs(project, id, docs);
  }
}

// The Manuscript's docs in reading order.
std::vector<const Node*> manuscriptScenes(const Project& project) {
  // The walk starts at the root, so notes in the Inbox and docs in the trash are not counted as
  // scenes.
  std::vector<const Node*> docs;
  collectDocs(project, project.rootId, docs);
  return docs;
}

// Returns a reference, so a node without meta needs an empty value that outlives the call; the
// static provides it.
const std::optional<std::string>& sceneNumberOf(const Node& node) {
  static const std::optional<std::string> kNone;
  return node.meta ? node.meta->sceneNumber : kNone;
}

// Reads a new snapshot at each call, so a mode changed on the box counts at once.
BoxMode modeOf(ProjectModel& model, const Wording& wording) {
  return boxMode(*model.toProject(), wording.storedCategory);
}

std::string titleFor(ProjectModel& model, const Wording& wording, const std::string& parent,
                     NodeKind kind) {
  // A default-built catalogue stands in when the wording carries none, and it is built once for
  // all calls.
  static const i18n::Catalogue kEnglish;
  const i18n::Catalogue& catalogue = wording.catalogue ? *wording.catalogue : kEnglish;
  ProjectPtr view = model.toProject();
  return defaultTitle(*view, parent, kind, boxMode(*view, wording.storedCategory), catalogue);
}

// In script mode, gives the new scene `id` its number when every other scene
// of the Manuscript has one.
Status numberNewScene(ProjectModel& model, const Wording& wording, const std::string& id) {
  // Outside script mode new scenes stay unnumbered, even when the others carry numbers.
  if (modeOf(model, wording) != BoxMode::kScript) return Status::ok();
  ProjectPtr view = model.toProject();
  std::vector<std::string> others;
  // `position` is the count of scenes read before the new one, which is its index among the
  // others. With 12A, new, 13, 14 the others are {12A, 13, 14} and the position is 1, from which
  // sceneNumberFor gives 12B.
  std::optional<std::size_t> position;
  for (const Node* scene : manuscriptScenes(*view)) {
    if (scene->id == id) {
      position = others.size();
      continue;
    }
    const std::optional<std::string>& number = sceneNumberOf(*scene);
    // One unnumbered scene is enough to leave the new one without a number; this is no error.
    if (!number) return Status::ok();
    others.push_back(*number);
  }
  // No position means the scene is not in the Manuscript, for instance when it was added to a
  // folder of the Inbox. With no other scene there is no number to continue from.
  if (!position || others.empty()) return Status::ok();
  MetaPatch patch;
  // The field is an optional within an optional: the outer one says that the number is to be
  // changed, the inner one holds the new value, or nothing to clear it.
  patch.sceneNumber = std::optional<std::string>(sceneNumberFor(others, *position));
  return model.setMeta(id, patch);
}

// A new scene in `parent` at `index`, titled and numbered.
Result<std::string> addScene(ProjectModel& model, const Wording& wording, const std::string& parent,
                             std::optional<std::uint32_t> index) {
  // The title is chosen before the doc exists, so the new scene does not count among the titles
  // already taken. Numbering has to wait until the doc is in the tree, since it looks up its
  // position there.
  std::string title = titleFor(model, wording, parent, NodeKind::kDoc);
  auto id = model.addDoc(parent, title, u"", index);
  if (!id) return id;
  VELISK_RETURN_IF_ERROR(numberNewScene(model, wording, *id));
  return id;
}

// Adds the folder at the end of `parent`, then a first scene in it. The scene's title is worked
// out after the folder is in place, because it depends on the parent it goes into.
Result<CommandOutcome> addChapter(ProjectModel& model, const Wording& wording,
                                  const std::string& parent, bool selectScene) {
  auto folder = model.addFolder(parent, titleFor(model, wording, parent, NodeKind::kFolder));
  if (!folder) return folder.status();
  auto scene = addScene(model, wording, *folder, std::nullopt);
  if (!scene) return scene.status();
  CommandOutcome outcome;
  outcome.changed = true;
  // Only the selection depends on `selectScene`; the caret goes into the scene either way.
  outcome.select = selectScene ? *scene : *folder;
  outcome.cursor = Caret{*scene, 0};  // writing starts in its first scene, as after a new scene
  return outcome;
}

// The outcome shared by the commands that leave the writer in a fresh, empty doc: it is selected
// and the caret stands at its start.
CommandOutcome selectedScene(const std::string& id) {
  CommandOutcome outcome;
  outcome.changed = true;
  outcome.select = id;
  outcome.cursor = Caret{id, 0};
  return outcome;
}

// `changed` is false for a command that was understood but did nothing. The message then tells the
// writer why, while the Result itself still counts as a success.
CommandOutcome withMessage(std::string key, bool changed = true) {
  CommandOutcome outcome;
  outcome.changed = changed;
  outcome.message = StatusMessage{std::move(key), {}};
  return outcome;
}

// Moves through the model; a refusal of the tree becomes "st_move_impossible".
CommandOutcome moveOrRefuse(ProjectModel& model, const std::string& id, const std::string& parent,
                            std::optional<std::uint32_t> index,
                            std::optional<std::string> doneKey = std::nullopt) {
  // The refusal's own status is dropped here: a move the tree does not allow, such as a folder
  // into its own content, is an ordinary answer to the writer and not an error for the caller.
  if (!model.move(id, parent, index)) return withMessage("st_move_impossible", false);
  if (doneKey) return withMessage(std::move(*doneKey));
  CommandOutcome outcome;
  outcome.changed = true;
  return outcome;
}

// Guards the commands that add into a folder named by the caller. The root, the Inbox and their
// subfolders pass.
Result<const Node*> folderOutsideTrash(const Project& project, const std::string& id) {
  auto node = findNode(project, id);
  if (!node) return node;
  if (!(*node)->isFolder()) return Status::invalidArgument("not a folder: " + id);
  // isInside leaves out the ancestor itself, so the trash folder needs its own comparison.
  if (id == project.trashId || isInside(project, id, project.trashId)) {
    return Status::invalidArgument("in the trash: " + id);
  }
  return node;
}

Status requireInboxNote(const Project& project, const std::string& id) {
  auto node = findNode(project, id);
  if (!node) return node.status();
  // Only a direct child of the Inbox qualifies; a doc in a subfolder of the Inbox is refused. A
  // root has no parent, which compares unequal to the Inbox id.
  if (!(*node)->isDoc() || (*node)->parent != project.inboxId) {
    return Status::invalidArgument("not an inbox note: " + id);
  }
  return Status::ok();
}

Status requireManuscriptScene(const Project& project, const std::string& id) {
  auto node = findNode(project, id);
  if (!node) return node.status();
  // Unlike the Inbox check, this accepts a doc at any depth below the root.
  if (!(*node)->isDoc() || !isInside(project, id, project.rootId)) {
    return Status::invalidArgument("not a scene of the manuscript: " + id);
  }
  return Status::ok();
}

// `delta` is -1 or +1. A root, or a node already at that end of its parent, gives an unchanged
// outcome without a message, so repeating the key at the edge is harmless.
Result<CommandOutcome> moveBy(ProjectModel& model, const std::string& id, int delta) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  ProjectPtr view = model.toProject();
  auto node = findNode(*view, id);
  if (!node) return node.status();
  if (!(*node)->parent) return CommandOutcome{};
  std::size_t at = indexInParent(*view, **node);
  std::size_t siblings = view->node(*(*node)->parent)->children.size();
  if ((delta < 0 && at == 0) || (delta > 0 && at + 1 >= siblings)) return CommandOutcome{};
  // The index counts the siblings without the moved node.
  auto index = static_cast<std::uint32_t>(delta < 0 ? at - 1 : at + 1);
  return moveOrRefuse(model, id, *(*node)->parent, index);
}

// Compares the two texts from the front and adds the number of characters gained. "hello world" to
// "hello brave world" shares 6 and gains 6, so the caret lands at 12, after the inserted word. The
// way back gains nothing and gives 6, where the word was removed. Offsets count UTF-16 units.
std::uint32_t caretAfterChange(std::u16string_view before, std::u16string_view after) {
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) {
    ++prefix;
  }
  std::size_t growth = after.size() > before.size() ? after.size() - before.size() : 0;
  return static_cast<std::uint32_t>(std::min(prefix + growth, after.size()));
}

// The order decides which changed doc gets the caret when none is open: Manuscript first, then
// Inbox, then trash.
std::vector<std::string> docsInTreeOrder(const Project& project) {
  std::vector<const Node*> docs;
  for (const std::string& root : {project.rootId, project.inboxId, project.trashId}) {
    collectDocs(project, root, docs);
  }
  std::vector<std::string> ids;
  for (const Node* doc : docs) ids.push_back(doc->id);
  return ids;
}

Result<UndoOutcome> historyStep(ProjectModel& model, bool redo,
                                const std::vector<std::string>& openDocs) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  // Taken before the step, because the changed doc is found by comparing the texts of the two
  // snapshots.
  ProjectPtr before = model.toProject();
  UndoOutcome outcome;
  outcome.done = redo ? model.redo() : model.undo();
  // With nothing left to undo or redo, the outcome has `done` false and no caret, and is still a
  // success.
  if (!outcome.done) return outcome;
  ProjectPtr after = model.toProject();
  // The first doc in the list whose text differs gets the caret, and the rest are not looked at.
  // If only docs outside a given list changed, the step still counts as done but sets no caret.
  for (const std::string& id : openDocs.empty() ? docsInTreeOrder(*after) : openDocs) {
    const Node* now = after->node(id);
    // A doc that the step removed cannot hold a caret.
    if (!now || !now->isDoc()) continue;
    const Node* then = before->node(id);
    // A doc that the step brought back has no earlier text and is compared with an empty one, so
    // its caret goes to the end of its content.
    std::u16string_view old = then ? std::u16string_view(then->content) : std::u16string_view();
    // A change of title, place or meta alone leaves the text equal and moves no caret.
    if (old == now->content) continue;
    outcome.cursor = Caret{id, caretAfterChange(old, now->content)};
    break;
  }
  return outcome;
}

// The range from tab to carriage return takes in line feed, vertical tab and form feed. The rest
// are Unicode spaces, the line and paragraph separators and U+FEFF; the zero-width space U+200B is
// not among them.
bool isWhiteSpace(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u00A0' || c == u'\u1680' ||
         (c >= u'\u2000' && c <= u'\u200A') || c == u'\u2028' || c == u'\u2029' || c == u'\u202F' ||
         c == u'\u205F' || c == u'\u3000' || c == u'\uFEFF';
}

// Returns a view into the same characters, so the caller's text must outlive it. Text made of
// white space alone gives an empty view.
std::u16string_view trimmed(std::u16string_view text) {
  while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

Result<CommandOutcome> newChapter(ProjectModel& model, const Wording& wording, bool selectScene) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  return addChapter(model, wording, model.rootId(), selectScene);
}

Result<CommandOutcome> nest(ProjectModel& model, const Wording& wording, const std::string& folder,
                            bool selectScene) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  // The folder is checked before anything is added, so a wrong id leaves no half-built chapter.
  VELISK_RETURN_IF_ERROR(folderOutsideTrash(*model.toProject(), folder).status());
  return addChapter(model, wording, folder, selectScene);
}

Result<CommandOutcome> newScene(ProjectModel& model, const Wording& wording,
                                const std::optional<std::string>& selection) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  ProjectPtr view = model.toProject();
  std::string parent = view->rootId;
  std::optional<std::uint32_t> index;
  // A selection that no longer exists, or that lies in the Inbox or the trash, counts as none: the
  // scene goes to the end of the Manuscript. Selecting the root leads to the same place.
  const Node* selected = selection ? view->node(*selection) : nullptr;
  if (selected && isInside(*view, selected->id, view->rootId)) {
    if (selected->isFolder()) {
      parent = selected->id;
    } else {
      parent = *selected->parent;
      // Directly after the selected scene. With {Scene 1, Scene 2} and Scene 1 selected, the index
      // is 1. A selected folder leaves the index empty, which means its end.
      index = static_cast<std::uint32_t>(indexInParent(*view, *selected) + 1);
    }
  }
  auto id = addScene(model, wording, parent, index);
  if (!id) return id.status();
  return selectedScene(*id);
}

Result<CommandOutcome> sceneAtEnd(ProjectModel& model, const Wording& wording,
                                  const std::string& folder) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  // Unlike newScene, a bad target is an error here and does not fall back to the Manuscript, since
  // the caller named the folder.
  VELISK_RETURN_IF_ERROR(folderOutsideTrash(*model.toProject(), folder).status());
  auto id = addScene(model, wording, folder, std::nullopt);
  if (!id) return id.status();
  return selectedScene(*id);
}

Result<CommandOutcome> splitScene(ProjectModel& model, const std::string& id,
                                  std::optional<std::uint32_t> at,
                                  const std::vector<std::string>& selection,
                                  bool editorShowsSeveral) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  auto node = findNode(*model.toProject(), id);
  if (!node) return node.status();
  if (!(*node)->isDoc()) return Status::invalidArgument("not a doc: " + id);
  auto length = static_cast<std::uint32_t>((*node)->content.size());
  // Without a position the cut falls after the last character, so the new doc starts empty and the
  // first one keeps its whole text.
  auto created = model.splitDoc(id, at.value_or(length));
  if (!created) return created.status();
  CommandOutcome outcome = withMessage("st_scene_split");
  outcome.created = *created;
  auto split = std::find(selection.begin(), selection.end(), id);
  // A selection of several docs that includes the split one gains the new part right after it:
  // {S1, S2} split at S1 becomes {S1, new, S2}. Otherwise `selection` stays empty in the outcome.
  if (selection.size() > 1 && split != selection.end()) {
    outcome.selection = selection;
    outcome.selection.insert(outcome.selection.begin() + (split - selection.begin()) + 1, *created);
  }
  // The caret moves into the new part only when the editor shows several docs.
  if (editorShowsSeveral) outcome.cursor = Caret{*created, 0};
  return outcome;
}

// Looks among the later siblings only. It steps over folders without entering them and never goes
// on into the next chapter, so the last scene of a chapter has no next.
std::optional<std::string> nextSceneOf(const Project& project, const std::string& id) {
  const Node* node = project.node(id);
  if (!node || !node->parent) return std::nullopt;
  const Node* parent = project.node(*node->parent);
  auto it = std::find(parent->children.begin(), parent->children.end(), id);
  for (++it; it < parent->children.end(); ++it) {
    const Node* sibling = project.node(*it);
    if (sibling && sibling->isDoc()) return *it;
  }
  return std::nullopt;
}

Result<CommandOutcome> mergeWithNext(ProjectModel& model, const std::string& id) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  ProjectPtr view = model.toProject();
  auto node = findNode(*view, id);
  if (!node) return node.status();
  // A folder and a scene with nothing after it both end in the same refusal.
  std::optional<std::string> next = (*node)->isDoc() ? nextSceneOf(*view, id) : std::nullopt;
  if (!next) return Status::invalidArgument("no next scene: " + id);
  // The text of the next scene is added to `id`, and the next scene then disappears from the tree,
  // so the selection stays on `id`.
  VELISK_RETURN_IF_ERROR(model.mergeDocs(id, *next, kBlankLine));
  CommandOutcome outcome = withMessage("st_scenes_merged");
  outcome.select = id;
  return outcome;
}

Result<CommandOutcome> cutChapter(ProjectModel& model, const std::string& id) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  VELISK_RETURN_IF_ERROR(findNode(*model.toProject(), id).status());
  auto folder = model.couperChapitre(id);
  if (!folder) return folder.status();
  // Two kinds of failure are told apart: a failed status from the model, and a success holding no
  // folder, which means that no chapter can be cut at this node, as with the first scene of a
  // chapter.
  if (!*folder) return Status::invalidArgument("no chapter cut at: " + id);
  CommandOutcome outcome = withMessage("st_chapter_cut");
  outcome.created = **folder;
  return outcome;
}

Result<CommandOutcome> joinChapter(ProjectModel& model, const std::string& folder) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  VELISK_RETURN_IF_ERROR(findNode(*model.toProject(), folder).status());
  VELISK_RETURN_IF_ERROR(model.recollerChapitre(folder));
  CommandOutcome outcome;
  outcome.changed = true;
  // Takes down whatever message is still on display, such as the one left by cutChapter, and puts
  // no new one in its place.
  outcome.clearMessage = true;
  return outcome;
}

Result<CommandOutcome> duplicateScene(ProjectModel& model, const std::string& id) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  // Only the existence of the node is checked here; what may be duplicated is left to the model.
  VELISK_RETURN_IF_ERROR(findNode(*model.toProject(), id).status());
  auto copy = model.duplicateDoc(id);
  if (!copy) return copy.status();
  CommandOutcome outcome = withMessage("st_scene_duplicated");
  outcome.select = *copy;
  return outcome;
}

Result<CommandOutcome> trashNode(ProjectModel& model, const std::string& id,
                                 const std::optional<std::string>& selection) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  ProjectPtr view = model.toProject();
  auto node = findNode(*view, id);
  if (!node) return node.status();
  // The Manuscript, Inbox and trash folders have no parent and must stay.
  if (!(*node)->parent) return Status::invalidArgument("cannot trash a root: " + id);
  if (isInside(*view, id, view->trashId)) {
    return Status::invalidArgument("already in the trash: " + id);
  }
  CommandOutcome outcome =
      model.trash(id).isOk() ? withMessage("st_trashed") : withMessage("st_move_impossible", false);
  // The selection is dropped when it goes to the trash along with the node, either as the node
  // itself or as something inside it. After a refused move it is kept.
  if (outcome.changed && selection && (*selection == id || isInside(*view, *selection, id))) {
    outcome.clearSelection = true;
  }
  return outcome;
}

Result<CommandOutcome> restoreNode(ProjectModel& model, const std::string& id) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  ProjectPtr view = model.toProject();
  auto node = findNode(*view, id);
  if (!node) return node.status();
  if (!isInside(*view, id, view->trashId))
    return Status::invalidArgument("not in the trash: " + id);
  // Back where it stood while that parent is still outside the trash; else
  // a folder to the end of the Manuscript, a doc to the end of the Inbox.
  std::string home = (*node)->isFolder() ? view->rootId : view->inboxId;
  std::optional<std::uint32_t> index;
  std::optional<TrashedPlace> place = model.trashedPlace(id);
  const Node* parent = place ? view->node(place->parent) : nullptr;
  // The remembered parent must still exist, be a folder and lie outside the trash; the trash
  // itself is compared separately because isInside leaves it out. The last test covers a parent
  // that now sits within the restored folder, where the move would put the folder inside itself.
  if (parent && parent->isFolder() && place->parent != view->trashId &&
      !isInside(*view, place->parent, view->trashId) && !isInside(*view, place->parent, id)) {
    home = place->parent;
    // The parent may have lost children in the meantime, so the remembered index is held to its
    // present size: place 3 in a parent that now has one child becomes 1, its end.
    index =
        std::min<std::uint32_t>(place->index, static_cast<std::uint32_t>(parent->children.size()));
  }
  CommandOutcome outcome = model.restoreTo(id, home, index).isOk()
                               ? withMessage("st_untrashed")
                               : withMessage("st_move_impossible", false);
  if (outcome.changed) outcome.select = id;
  return outcome;
}

Result<CommandOutcome> moveUp(ProjectModel& model, const std::string& id) {
  return moveBy(model, id, -1);
}

Result<CommandOutcome> moveDown(ProjectModel& model, const std::string& id) {
  return moveBy(model, id, +1);
}

Result<CommandOutcome> moveTo(ProjectModel& model, const std::string& id,
                              const std::string& folder) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  ProjectPtr view = model.toProject();
  VELISK_RETURN_IF_ERROR(findNode(*view, id).status());
  auto target = findNode(*view, folder);
  if (!target) return target.status();
  // A target that exists but is no folder is answered with a message, while an unknown id is an
  // error.
  if (!(*target)->isFolder()) return withMessage("st_move_impossible", false);
  return moveOrRefuse(model, id, folder, std::nullopt, "st_moved");
}

Result<CommandOutcome> dropOnto(ProjectModel& model, const std::string& id,
                                const std::string& target) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  ProjectPtr view = model.toProject();
  VELISK_RETURN_IF_ERROR(findNode(*view, id).status());
  auto onto = findNode(*view, target);
  if (!onto) return onto.status();
  // Tested after both lookups, so an unknown id is still reported, and before the folder case,
  // where a folder dropped onto itself would be refused with a message.
  if (id == target) return CommandOutcome{};
  if ((*onto)->isFolder()) return moveOrRefuse(model, id, target, std::nullopt);
  // Just before the target among its siblings counted without the moved node.
  const Node* parent = view->node(*(*onto)->parent);
  // In {A, B, C}, dropping A onto C counts only B and gives index 1, hence {B, A, C}. Counting A
  // as well would place it after C. When the node comes from another parent, nothing is skipped.
  std::uint32_t index = 0;
  for (const std::string& sibling : parent->children) {
    if (sibling == target) break;
    if (sibling != id) ++index;
  }
  return moveOrRefuse(model, id, parent->id, index);
}

Result<CommandOutcome> renameNode(ProjectModel& model, const std::string& id,
                                  const std::string& title) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  ProjectPtr view = model.toProject();
  auto node = findNode(*view, id);
  if (!node) return node.status();
  if (isInside(*view, id, view->trashId)) {
    return Status::invalidArgument("cannot rename in the trash: " + id);
  }
  // Confirming the same title makes no edit and so leaves nothing to undo.
  if ((*node)->title == title) return CommandOutcome{};
  VELISK_RETURN_IF_ERROR(model.setTitle(id, title));
  CommandOutcome outcome;
  outcome.changed = true;
  return outcome;
}

// Offered while no scene has a number yet: a single existing one blocks it, so numbers set by hand
// are never overwritten. An empty Manuscript has nothing to number.
bool canNumberScenes(const Project& project, BoxMode mode) {
  if (mode != BoxMode::kScript) return false;
  std::vector<const Node*> scenes = manuscriptScenes(project);
  return !scenes.empty() && std::none_of(scenes.begin(), scenes.end(), [](const Node* scene) {
    return sceneNumberOf(*scene).has_value();
  });
}

Result<CommandOutcome> numberScenes(ProjectModel& model, const Wording& wording) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  ProjectPtr view = model.toProject();
  if (!canNumberScenes(*view, boxMode(*view, wording.storedCategory))) {
    return Status::invalidArgument("scenes can be numbered in script mode only, once");
  }
  std::vector<std::pair<std::string, MetaPatch>> patches;
  for (const Node* scene : manuscriptScenes(*view)) {
    MetaPatch patch;
    // The patches gathered so far give the next number, so scenes get 1, 2, 3 in reading order
    // across the chapters.
    patch.sceneNumber = std::optional<std::string>(std::to_string(patches.size() + 1));
    patches.emplace_back(scene->id, std::move(patch));
  }
  // All the numbers go to the model in one call, so that a single undo takes them all back.
  VELISK_RETURN_IF_ERROR(model.setMetas(patches));
  return withMessage("st_scenes_numbered");
}

Result<CommandOutcome> captureNote(ProjectModel& model) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  // An empty note is wanted here, for writing straight away; quickCapture refuses blank text
  // instead.
  auto id = model.capture(u"");
  if (!id) return id.status();
  CommandOutcome outcome = selectedScene(*id);
  outcome.revealInbox = true;
  outcome.view = "write";
  return outcome;
}

Result<CommandOutcome> quickCapture(ProjectModel& model, std::u16string_view text) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  std::u16string_view kept = trimmed(text);
  // Blank input is answered with a message and adds no note.
  if (kept.empty()) return withMessage("missing_capture_text", false);
  auto id = model.capture(kept);
  if (!id) return id.status();
  CommandOutcome outcome = withMessage("st_captured");
  // The note is selected but no caret is set, since its text is already written.
  outcome.select = *id;
  return outcome;
}

Result<CommandOutcome> toManuscript(ProjectModel& model, const std::string& id) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  VELISK_RETURN_IF_ERROR(requireInboxNote(*model.toProject(), id));
  // With no index the note lands after the last chapter, directly under the root.
  return moveOrRefuse(model, id, model.rootId(), std::nullopt);
}

Result<CommandOutcome> mergeInto(ProjectModel& model, const std::string& into,
                                 const std::string& from) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  ProjectPtr view = model.toProject();
  // The note is checked before the scene, so swapped arguments are reported as "not an inbox
  // note".
  VELISK_RETURN_IF_ERROR(requireInboxNote(*view, from));
  VELISK_RETURN_IF_ERROR(requireManuscriptScene(*view, into));
  VELISK_RETURN_IF_ERROR(model.mergeDocs(into, from, kBlankLine));
  CommandOutcome outcome = withMessage("st_scenes_merged");
  outcome.select = into;
  return outcome;
}

Result<CommandOutcome> insertAtCaret(ProjectModel& model, const std::string& into,
                                     const std::string& from, std::uint32_t at) {
  VELISK_RETURN_IF_ERROR(requireWritable(model));
  ProjectPtr view = model.toProject();
  VELISK_RETURN_IF_ERROR(requireInboxNote(*view, from));
  VELISK_RETURN_IF_ERROR(requireManuscriptScene(*view, into));
  // The model returns the caret because the text may go in at another offset than `at`. Inserting
  // "idea" at 8 in "hello world" gives "hello idea world" with the caret at 11, before "world".
  auto caret = model.insertDocAt(into, from, at);
  if (!caret) return caret.status();
  CommandOutcome outcome = withMessage("st_feuillet_inserted");
  outcome.select = into;
  outcome.cursor = Caret{into, *caret};
  return outcome;
}

Result<UndoOutcome> undoStep(ProjectModel& model, const std::vector<std::string>& openDocs) {
  return historyStep(model, false, openDocs);
}

Result<UndoOutcome> redoStep(ProjectModel& model, const std::vector<std::string>& openDocs) {
  return historyStep(model, true, openDocs);
}

// These answers must stay in step with the checks in the commands themselves, or the interface
// would offer an action that is then refused.
CommandOffers offersFor(ProjectModel& model, const std::string& id, BoxMode mode) {
  ProjectPtr view = model.toProject();
  CommandOffers offers;
  // Depends on the whole box and not on the node, so it is set before the early return and holds
  // even for a root or an unknown id.
  offers.numberScenes = canNumberScenes(*view, mode);
  const Node* node = view->node(id);
  if (!node || !node->parent) return offers;
  std::size_t at = indexInParent(*view, *node);
  bool inTrash = isInside(*view, id, view->trashId);
  offers.mergeNext = node->isDoc() && nextSceneOf(*view, id).has_value();
  offers.cutChapter = model.peutCouperChapitre(id);
  // The same limits as in moveBy: not the first child for up, not the last for down.
  offers.moveUp = at > 0;
  offers.moveDown = at + 1 < view->node(*node->parent)->children.size();
  offers.duplicate = node->isDoc();
  // Exactly one of trash and restore is offered for a node that has a parent.
  offers.trash = !inTrash;
  offers.restore = inTrash;
  // The same conditions as requireInboxNote and, on the next line, requireManuscriptScene.
  offers.noteActions = node->isDoc() && *node->parent == view->inboxId;
  offers.manuscriptScene = node->isDoc() && isInside(*view, id, view->rootId);
  return offers;
}

}  // namespace velisk::model
