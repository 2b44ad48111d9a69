// The writer's commands on a box: each binder, inspector and inbox action as
// one function over the ProjectModel, with its preconditions, its placement
// rule and default titles, and what the interface shows next (the node to
// select, where the caret goes, the status-line message).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "i18n/catalogue.h"
#include "model/project.h"
#include "model/project_model.h"
#include "model/vocabulary.h"

namespace velisk::model {

// A status-line message: a catalogue key and the values of its placeholders.
struct StatusMessage {
  std::string key;
  std::map<std::string, std::string> values;
  bool operator==(const StatusMessage&) const = default;
};

// A caret in a doc's text, in UTF-16 code units.
struct Caret {
  std::string doc;
  std::uint32_t offset = 0;
  bool operator==(const Caret&) const = default;
};

// What the interface does after a command. Fields left empty (or false)
// leave the interface as it is.
struct CommandOutcome {
  bool changed = false;                // the box changed: the caller publishes it
  std::optional<std::string> select;   // the node to select
  bool clearSelection = false;         // nothing stays selected
  std::vector<std::string> selection;  // the new multiple selection, when it changed
  std::optional<Caret> cursor;         // where the caret goes
  std::optional<StatusMessage> message;
  bool clearMessage = false;           // the current status message goes
  std::optional<std::string> created;  // split: the new doc; cut: the new folder
  bool revealInbox = false;            // capture: the inbox list opens
  std::optional<std::string> view;     // capture: the view to show ("write")
};

// How new nodes are titled: the catalogue of the interface's language and the
// writer's stored answer to "what are you writing?" (for a book without a
// mode). The catalogue must outlive the wording.
struct Wording {
  const i18n::Catalogue* catalogue = nullptr;  // English when null
  std::optional<std::string> storedCategory;
};

// Every command below runs on the core thread and fails with kBusy, changing
// nothing, while a past version is shown. Unknown ids fail with kNotFound
// "unknown node: {id}"; a node of the wrong kind or place with
// kInvalidArgument. A move the tree refuses is no failure: the outcome
// carries "st_move_impossible" and nothing changed.

// A chapter at the end of the Manuscript (`nest`: of `folder`) holding one
// scene, both titled by the default-title rule; selects the chapter, or the
// scene when `selectScene` (the phone layout); the cursor goes to the scene.
Result<CommandOutcome> newChapter(ProjectModel& model, const Wording& wording,
                                  bool selectScene = false);
Result<CommandOutcome> nest(ProjectModel& model, const Wording& wording, const std::string& folder,
                            bool selectScene = false);

// A scene placed by the selection: at the end of a selected folder of the
// Manuscript, right after a selected doc of the Manuscript, else at the end of
// the Manuscript. Titled by the rule, numbered in script mode, selected with
// the caret at its start.
Result<CommandOutcome> newScene(ProjectModel& model, const Wording& wording,
                                const std::optional<std::string>& selection);
// The same at the end of `folder` (the "add" controls of a chapter).
Result<CommandOutcome> sceneAtEnd(ProjectModel& model, const Wording& wording,
                                  const std::string& folder);

// Splits doc `id` at `at` (its end when absent). With several scenes
// selected, the new one joins `selection` right after `id`; the caret moves
// to it when `editorShowsSeveral`.
Result<CommandOutcome> splitScene(ProjectModel& model, const std::string& id,
                                  std::optional<std::uint32_t> at,
                                  const std::vector<std::string>& selection = {},
                                  bool editorShowsSeveral = false);
// Merges into doc `id` the next doc among its following siblings (folders
// are skipped), after a blank line. Fails with "no next scene: {id}".
Result<CommandOutcome> mergeWithNext(ProjectModel& model, const std::string& id);
// The next doc among the siblings that follow `id`, if any.
std::optional<std::string> nextSceneOf(const Project& project, const std::string& id);

// Cuts the chapter at doc `id` (fails with "no chapter cut at: {id}" when no
// cut plan exists); `created` is the new chapter, to give to joinChapter.
Result<CommandOutcome> cutChapter(ProjectModel& model, const std::string& id);
// Joins chapter `folder` back into the one before it and clears the message.
Result<CommandOutcome> joinChapter(ProjectModel& model, const std::string& folder);

// Duplicates doc `id` right after it and selects the copy.
Result<CommandOutcome> duplicateScene(ProjectModel& model, const std::string& id);

// Moves `id` to the end of the Trash; refuses a root ("cannot trash a root:
// {id}") and a node already there ("already in the trash: {id}"). Clears the
// selection when `selection` is the node or inside it.
Result<CommandOutcome> trashNode(ProjectModel& model, const std::string& id,
                                 const std::optional<std::string>& selection);
// Takes a node out of the Trash: back where it stood while its parent exists
// outside the Trash; else a folder to the end of the Manuscript, a doc to
// the end of the Inbox. Fails with "not in the trash: {id}".
Result<CommandOutcome> restoreNode(ProjectModel& model, const std::string& id);

// One place up or down among the siblings; nothing at either end or for a root.
Result<CommandOutcome> moveUp(ProjectModel& model, const std::string& id);
Result<CommandOutcome> moveDown(ProjectModel& model, const std::string& id);
// To the end of `folder`: "st_moved", or "st_move_impossible".
Result<CommandOutcome> moveTo(ProjectModel& model, const std::string& id,
                              const std::string& folder);
// Onto a folder: to its end; onto a doc: just before it. Onto itself: nothing.
Result<CommandOutcome> dropOnto(ProjectModel& model, const std::string& id,
                                const std::string& target);

// Sets the title (empty: untitled). Nodes in the Trash keep theirs.
Result<CommandOutcome> renameNode(ProjectModel& model, const std::string& id,
                                  const std::string& title);

// Whether "Number scenes" is offered: script mode, at least one scene in the
// Manuscript and none numbered.
bool canNumberScenes(const Project& project, BoxMode mode);
// Numbers the Manuscript's scenes "1", "2", ... in reading order, in one
// commit. Fails when not offered.
Result<CommandOutcome> numberScenes(ProjectModel& model, const Wording& wording);

// An empty note in the Inbox, selected with the caret in it; the inbox opens
// and the view becomes write.
Result<CommandOutcome> captureNote(ProjectModel& model);
// A note holding the trimmed `text`; a blank text changes nothing and the
// outcome's message is "missing_capture_text", to show under the field.
Result<CommandOutcome> quickCapture(ProjectModel& model, std::u16string_view text);

// The inbox note `id` (a doc directly in the Inbox, else "not an inbox note:
// {id}") to the end of the Manuscript.
Result<CommandOutcome> toManuscript(ProjectModel& model, const std::string& id);
// The note `from` merged after a blank line into `into`, a doc of the
// Manuscript ("not a scene of the manuscript: {id}" otherwise); selects it.
Result<CommandOutcome> mergeInto(ProjectModel& model, const std::string& into,
                                 const std::string& from);
// The note `from` slipped into `into` near offset `at`; selects `into` with
// the caret just after the inserted piece.
Result<CommandOutcome> insertAtCaret(ProjectModel& model, const std::string& into,
                                     const std::string& from, std::uint32_t at);

// Undo or redo through the model. `done` is false when there was nothing to
// undo or redo. `cursor`: in the first of `openDocs` (every doc in tree order
// when empty) whose text changed, at the end of the change: the common prefix
// of the old and new texts plus the growth in length when positive.
struct UndoOutcome {
  bool done = false;
  std::optional<Caret> cursor;
};
Result<UndoOutcome> undoStep(ProjectModel& model, const std::vector<std::string>& openDocs = {});
Result<UndoOutcome> redoStep(ProjectModel& model, const std::vector<std::string>& openDocs = {});

// Which commands apply to node `id` (all false for an unknown id).
struct CommandOffers {
  bool mergeNext = false;        // a doc with a next scene
  bool cutChapter = false;       // a cut plan exists
  bool moveUp = false;           // not the first of its siblings
  bool moveDown = false;         // not the last of its siblings
  bool duplicate = false;        // a doc with a parent
  bool trash = false;            // neither a root nor in the Trash
  bool restore = false;          // inside the Trash
  bool noteActions = false;      // a doc directly in the Inbox
  bool manuscriptScene = false;  // a doc inside the Manuscript (a caret there can take a note)
  bool numberScenes = false;     // canNumberScenes
};
CommandOffers offersFor(ProjectModel& model, const std::string& id, BoxMode mode);

}  // namespace velisk::model
