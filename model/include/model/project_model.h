// ProjectModel: the one way the rest of the system reads or changes a box. It
// wraps the box's document, keeps the immutable Project view up to date
// incrementally from the document's change events, and owns the undo manager.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/status.h"
#include "crdt/doc.h"
#include "model/project.h"
#include "model/splice.h"

namespace velisk::model {

// The platform calls a model needs, passed in so tests can fix them.
struct ModelEnv {
  std::function<std::uint64_t()> random64;  // secure random bits
  std::function<double()> nowMs;            // milliseconds since the epoch
  static ModelEnv system();
};

// A change of metadata: a field left std::nullopt is untouched; a field set to
// an inner std::nullopt is deleted; a value sets it.
template <typename T>
using Patch = std::optional<std::optional<T>>;

struct MetaPatch {
  Patch<std::string> synopsis, synopsisSeal, synopsisIA, status, label, sectionType;
  Patch<bool> includeInCompile;
  Patch<std::string> goalKind, deadline, sceneNumber, language, mode, author, role;
  Patch<double> capturedAt;
  Patch<crdt::ValueList> keywords;
  Patch<crdt::ValueMap> bookStyle;
  Patch<std::map<std::string, std::string>> labelNames;
  // Each entry sets (value) or deletes (std::nullopt) "meta.display.<name>".
  std::map<std::string, std::optional<std::string>> display;
};

struct ContentChange {
  std::string id;
  std::u16string content;
};

struct DayWords {
  std::string day;  // YYYY-MM-DD
  double words = 0;
  bool operator==(const DayWords&) const = default;
};

// One entry of the "checkpoints" list: a label and the document's frontiers.
struct CheckpointRecord {
  std::string id;
  std::string label;
  double at = 0;
  crdt::Frontiers frontiers;
  bool automatic = false;  // stored as "auto": true
};

// One entry of the "docSnapshots" list: a frozen state of one scene.
struct DocSnapshotRecord {
  std::string id;
  std::string docId;
  std::string label;
  double at = 0;
  std::u16string content;
  bool imported = false;
};

// What asks for an automatic checkpoint: the minute tick, a change of the
// selected node, or the writer's save command.
enum class CheckpointTrigger { kTick, kSwitch, kSave };

// What changed since the last automatic checkpoint's baseline.
struct CheckpointBaselineState {
  bool changedSince = false;
  double wordsSince = 0;  // absolute difference of the word counts
  double lastAt = 0;      // ms since the epoch
};

struct SchemaCheck {
  int from = 1;
  int to = 1;
  std::vector<int> applied;
};

// A node's parent and place before it went to the trash.
struct TrashedPlace {
  std::string parent;
  std::uint32_t index = 0;
};

// Owns one box's document. Used on the core thread only; views, exporters
// and the sync engine hold Project values and ids, never the model's document.
class ProjectModel {
 public:
  static constexpr int kSchemaVersion = 1;
  static constexpr std::size_t kUndoSteps = 200;

  // A new document with the three roots, `roots` recorded, a fresh text
  // identity, one commit without origin. No chapter or scene.
  static std::unique_ptr<ProjectModel> create(ModelEnv env = ModelEnv::system());
  // Wraps an existing document. Fails with "not a tavlo Loro project (missing
  // roots)" when it has fewer than three top-level nodes.
  static Result<std::unique_ptr<ProjectModel>> fromDoc(std::unique_ptr<crdt::Doc> doc,
                                                       ModelEnv env = ModelEnv::system());
  // Imports snapshot or update bytes into a new document, then fromDoc.
  static Result<std::unique_ptr<ProjectModel>> fromSnapshot(const crdt::Bytes& bytes,
                                                            ModelEnv env = ModelEnv::system());
  ~ProjectModel();
  ProjectModel(const ProjectModel&) = delete;
  ProjectModel& operator=(const ProjectModel&) = delete;

  // An independent copy of the document, wrapped anew.
  std::unique_ptr<ProjectModel> fork() const;

  // ---- identity
  Status claimRoots(const std::vector<std::string>& ids);  // commit "cp:roots"
  std::optional<std::string> textId() const;               // only 32 lower-case hex digits
  std::string ensureTextId();                              // commit "cp:text-id" when new
  bool isRoot(const std::string& id) const;
  const std::string& rootId() const { return roots_[0]; }
  const std::string& inboxId() const { return roots_[1]; }
  const std::string& trashId() const { return roots_[2]; }
  crdt::TreeRef tree();
  crdt::Doc& doc() { return *doc_; }
  const crdt::Doc& doc() const { return *doc_; }

  // ---- reading
  ProjectPtr toProject();
  std::u16string text(const std::string& id) const;
  crdt::Frontiers version() const;
  bool isDetached() const;
  crdt::Bytes snapshot() const;
  std::optional<std::string> getCoverRaw() const;
  std::vector<std::string> dismissedList() const;

  // ---- field edits: one commit without origin each unless said otherwise;
  // an id not in the tree fails with "unknown node: {id}".
  Status setTitle(const std::string& id, const std::string& title);
  Status setContent(const std::string& id, std::u16string_view text);
  Status setContents(const std::vector<ContentChange>& changes);  // one commit
  // Applies `splices` to the doc's text as they stand, one commit. Fails with
  // kInvalidArgument, changing nothing, when they do not fit the text.
  Status spliceText(const std::string& id, const Splices& splices);
  Status insertText(const std::string& id, std::uint32_t position, std::u16string_view text);
  Status appendText(const std::string& id, std::u16string_view text);
  Status setMeta(const std::string& id, const MetaPatch& patch);
  // Several metadata changes in one commit; an unknown id fails before
  // anything is written.
  Status setMetas(const std::vector<std::pair<std::string, MetaPatch>>& patches);
  Status setGoal(const std::string& id, std::optional<double> goal);
  Status setCover(const std::string& recordJson);  // commit "cp:cover"
  Status dismissRecurrence(const std::string& text);
  Status restoreRecurrence(const std::string& text);

  // ---- daily words
  // Adds n (> 0) to today's key of this device; commit "cp:daily".
  void addDailyWords(const std::string& day, double n);
  const std::vector<DayWords>& dailyWords();
  std::vector<DayWords> sharedDailyWords() const;
  crdt::MapRef dailyWordsMap();

  // ---- undo (local commits without a "cp" origin)
  // Splices that run on from the previous ones in the same doc (typing,
  // deleting backwards) join its undo step while they come less than this
  // apart; a pause, an edit elsewhere or any other commit starts a new one.
  static constexpr std::int64_t kTypingMergeMs = 1000;
  // The clock the typing merge reads (ms); a steady clock by default. Tests pass their own.
  void setUndoClock(std::function<std::int64_t()> nowMs);
  bool undo();
  bool redo();
  bool canUndo() const;
  bool canRedo() const;

  // ---- version travel
  Status checkout(const crdt::Frontiers& frontiers);
  void checkoutToLatest();

  // ---- structural operations: one commit each unless said otherwise; ids
  // not in the tree fail with "unknown node: {id}". Indices count the
  // parent's visible children; moving inside one parent counts without the
  // moved node; no index means the end.
  Result<std::string> addFolder(const std::string& parent, const std::string& title = "");
  Result<std::string> addDoc(const std::string& parent, const std::string& title = "",
                             std::u16string_view content = u"",
                             std::optional<std::uint32_t> index = std::nullopt);
  // A note in the Inbox holding `text`, then its capture time (two commits).
  Result<std::string> capture(std::u16string_view text, std::optional<double> now = std::nullopt);
  Status move(const std::string& id, const std::string& parent,
              std::optional<std::uint32_t> index = std::nullopt);
  // Moves `id` to the end of the Trash, remembering its parent and its
  // place among the parent's visible children.
  Status trash(const std::string& id);
  // Where `id` stood before it went to the trash, when that was recorded.
  std::optional<TrashedPlace> trashedPlace(const std::string& id) const;
  // Moves `id` out of the trash to `parent` (at `index`, else the end) and
  // forgets where it stood; one commit.
  Status restoreTo(const std::string& id, const std::string& parent,
                   std::optional<std::uint32_t> index);
  Status purgeNode(const std::string& id);
  Result<std::string> splitDoc(const std::string& id, std::uint32_t at);
  bool peutCouperChapitre(const std::string& id);
  // The new folder's id, or std::nullopt when no cut plan exists.
  Result<std::optional<std::string>> couperChapitre(const std::string& id);
  Status recollerChapitre(const std::string& id);
  Result<std::string> duplicateDoc(const std::string& id);
  Status mergeDocs(const std::string& into, const std::string& from,
                   std::u16string_view separator = u"");
  // Returns the offset just after the inserted piece.
  Result<std::uint32_t> insertDocAt(const std::string& into, const std::string& from,
                                    std::uint32_t at);
  // Recreates the children of `from` (default: the project's Manuscript) under
  // `parent` with new ids, depth first; `idMap` receives old -> new ids.
  // `progress(done, total)` is called after each doc. Each of `snapshots`
  // whose `docId` names a doc copied here is pushed, as imported, onto the
  // new doc (its `id` is made anew) in the same commit, so that one undo takes
  // the copy and its snapshots away together.
  Status importProjectUnder(const Project& project, const std::string& parent,
                            std::optional<std::string> from = std::nullopt,
                            std::map<std::string, std::string>* idMap = nullptr,
                            const std::function<void(std::size_t, std::size_t)>& progress = {},
                            const std::vector<DocSnapshotRecord>& snapshots = {});

  // ---- checkpoints and scene snapshots
  static constexpr std::size_t kMaxAutoCheckpoints = 30;
  static constexpr std::size_t kDocSnapshotCap = 20;

  // Pushes a checkpoint of the current frontiers, prunes, commits "cp".
  // Refused while a past version is shown.
  Result<std::string> markCheckpoint(const std::string& label, double at = 0,
                                     bool automatic = false);
  // Takes an "auto — HH:MM" checkpoint when the rule says it is due.
  std::optional<std::string> markAutoCheckpointIfDue(CheckpointTrigger trigger,
                                                     const CheckpointBaselineState& state,
                                                     double now);
  // Keeps the newest kMaxAutoCheckpoints automatic entries (unreadable ones
  // count as automatic), never the one being viewed or restored; does not
  // commit. Returns how many went.
  std::size_t pruneExcessCheckpoints();
  const std::vector<CheckpointRecord>& listCheckpoints();
  Status checkoutCheckpoint(const std::string& id);
  // The view at the checkpoint; the document is left at its latest state.
  Result<ProjectPtr> projectAt(const std::string& id);
  Status markBeforeRestore(const std::string& id, double now);
  // Restores the text, titles, goals and main fields of the docs present in
  // both the checkpoint and now; each change its own undoable commit. A doc
  // absorbed since the checkpoint comes back beside the doc that absorbed it
  // (or in its old folder) so that its text stays reachable.
  Status restoreCheckpoint(const std::string& id, double now);
  // Sends the current Manuscript and Inbox children to the trash and
  // recreates the checkpoint's ones with new ids.
  Status restoreCheckpointFull(const std::string& id, double now);
  // Sets the contents that differ after an automatic checkpoint labelled
  // `label`; std::nullopt when nothing differs.
  Result<std::optional<std::string>> applyRewrite(const std::vector<ContentChange>& changes,
                                                  const std::string& label, double now);
  Result<std::optional<std::string>> applyPolish(const std::vector<ContentChange>& changes,
                                                 double now);

  Result<std::string> snapshotDoc(const std::string& docId, const std::string& label, double at);
  Result<std::string> importDocSnapshot(const std::string& docId, const std::string& label,
                                        double at, std::u16string_view content);
  std::vector<DocSnapshotRecord> docSnapshots(const std::string& docId);  // newest first
  std::set<std::string> frozenDocIds();
  Status restoreDocSnapshot(const std::string& id);
  Status reassignDocSnapshots(const std::string& fromDocId, const std::string& toDocId);

  // Checks and migrates the stored format; writes the version (commit
  // "schema") when it was missing or older.
  Result<SchemaCheck> checkSchema();
  // kUnsupportedVersion when the stored format is newer than this version
  // reads; writes nothing.
  Status requireKnownSchema() const;

  // Random bits from the model's environment (fresh keys and ids).
  std::uint64_t random64() { return env_.random64(); }

  // The lineage every view of this model is declared in.
  const std::shared_ptr<Lineage>& lineage() const { return lineage_; }

 private:
  ProjectModel(std::unique_ptr<crdt::Doc> doc, ModelEnv env);
  Status resolveRoots();
  void onEvent(const crdt::DocEvent& event);
  void forgetView();
  ProjectPtr rebuildView();
  ProjectPtr refreshTexts();
  Status requireNode(const std::string& id) const;
  Result<crdt::TreeId> nodeId(const std::string& id) const;
  std::string frontiersJson() const;

  std::unique_ptr<crdt::Doc> doc_;
  ModelEnv env_;
  std::unique_ptr<crdt::UndoManager> undo_;
  // The run of typing the last splices made: their doc, where they ended.
  struct TypingRun {
    std::string doc;
    std::uint32_t end = 0;
    std::uint64_t number = 0;
  };
  TypingRun typing_;
  crdt::SubscriptionId subscription_ = 0;
  std::vector<std::string> roots_;  // Manuscript, Inbox, Trash

  ProjectPtr view_;
  std::set<std::string> changedTexts_;
  bool structureChanged_ = true;
  std::string seenFrontiers_;
  std::shared_ptr<Lineage> lineage_ = std::make_shared<Lineage>();
  std::optional<std::vector<DayWords>> dailyWordsCache_;
  std::optional<std::vector<CheckpointRecord>> checkpointsCache_;
  std::optional<std::vector<DocSnapshotRecord>> snapshotsCache_;
  const std::vector<DocSnapshotRecord>& allDocSnapshots();
  Result<CheckpointRecord> findCheckpoint(const std::string& id);
  Result<ProjectPtr> pastForRestore(const std::string& id, double now);
  Status bringBackAbsorbed(const Project& past);
  std::optional<std::string> viewedCheckpoint_;     // checked out now
  std::optional<std::string> restoringCheckpoint_;  // while its restore marks
  Status requireFolder(const std::string& id);
  Status requireEditable() const;
  Result<std::string> createNode(const std::string& parent, const char* kind,
                                 const std::string& title, std::optional<std::uint32_t> index);
  Status moveNode(const std::string& id, const std::string& parent,
                  std::optional<std::uint32_t> index);
  Status absorb(const std::string& into, const std::string& from);
  Status reassignSnapshotsPending(const std::string& fromDocId, const std::string& toDocId);
  std::optional<std::uint32_t> treeIndex(const std::string& parent,
                                         std::optional<std::uint32_t> visibleIndex);
  Status recreate(const Project& project, const Node& node, const std::string& parent,
                  std::map<std::string, std::string>* idMap, std::size_t& done, std::size_t total,
                  const std::function<void(std::size_t, std::size_t)>& progress);
  std::string pushDocSnapshot(const std::string& docId, const std::string& label, double at,
                              std::u16string_view content, bool imported);
};

}  // namespace velisk::model
