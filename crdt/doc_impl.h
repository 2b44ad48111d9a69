// DocImpl: the engine behind Doc and its handles. It owns the op log, the
// container registry, the shown state (and, while detached, the latest state),
// the open local change, the changes waiting for their predecessors, and the
// subscribers. One thread uses it.
//
// Invariants:
// (1) Attached: state_ is the result of applying every op of oplog_ plus the
//     open local change. Detached: state_ shows shownVersion_ exactly.
// (2) The open local change (if any) starts at oplog_.version().get(peer_), is
//     made on top of oplog_.frontiers() and has the next Lamport time.
// (3) No held change of waiting_ could be added to oplog_.
// (4) While unreadHistory_ holds bytes, oplog_ is empty and state_ was loaded
//     from the state records of that snapshot; log() decodes the history into
//     oplog_ before anything reads it.
// (5) kept_.tail, when set, is OpLog::joinableTail(peer_), an op on
//     kept_.container. While kept_.active, the open change is the kept edit
//     alone (open_ holds no op), which continues that op; nothing but its
//     commit changes it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crdt/change.h"
#include "crdt/doc.h"
#include "doc_state.h"
#include "oplog.h"

namespace velisk::crdt {

// What one local commit did, as the undo manager sees it.
struct CommitRecord {
  std::string origin;
  std::vector<UndoItem> items;  // in op order
};
using CommitObserver = std::function<void(const CommitRecord&)>;

class DocImpl {
 public:
  explicit DocImpl(PeerId peer, std::size_t seqChunkCapacity = SeqState::kDefaultChunkCapacity);

  PeerId peer() const { return peer_; }
  void setPeer(PeerId peer) {
    if (kept_.active) flushKept();  // its units are the old peer's
    kept_.tail = nullptr;
    peer_ = peer;
  }
  std::uint32_t containerIndex(const ContainerId& id) { return registry_.indexOf(id); }
  const ContainerRegistry& registry() const { return registry_; }
  const DocState& state() const { return *state_; }
  const OpLog& oplog() const { return log(); }

  // ---- Local edits: each applies at once and joins the open change. ----
  Status insertText(std::uint32_t container, std::uint32_t pos, std::u16string_view text);
  Status insertValues(std::uint32_t container, std::uint32_t pos, ValueList values);
  Status removeRange(std::uint32_t container, std::uint32_t pos, std::uint32_t count);
  Status updateText(std::uint32_t container, std::u16string_view text);
  Status mapSet(std::uint32_t container, std::string_view key, std::optional<Value> value);
  Result<TreeId> treeCreate(std::uint32_t container, std::optional<TreeId> parent,
                            std::optional<std::uint32_t> index);
  Status treeMove(std::uint32_t container, TreeId node, std::optional<TreeId> parent,
                  std::optional<std::uint32_t> index);
  Status treeRemove(std::uint32_t container, TreeId node);

  // Edits by id, for undo: insert after the unit `left`; delete units by id;
  // put a node at a recorded location.
  Status insertAfter(std::uint32_t container, const OpId& left, std::u16string text,
                     ValueList values, IdSpan* inserted);
  Status removeSpans(std::uint32_t container, const std::vector<IdSpan>& spans);
  Status treePlace(std::uint32_t container, TreeId node, const std::optional<TreeLocation>& at);

  void commit(std::string_view origin);
  bool hasPending() const { return isOpen_; }

  // ---- Versions ----
  VersionVector version() const { return detached_ ? shownVersion_ : log().version(); }
  Frontiers frontiers() const {
    return detached_ ? log().frontiersOf(shownVersion_) : log().frontiers();
  }
  Status checkout(const Frontiers& frontiers);
  void checkoutToLatest();
  bool isDetached() const { return detached_; }

  // A new engine holding the changes up to `version` (all when std::nullopt).
  std::unique_ptr<DocImpl> forkTo(PeerId peer, const std::optional<VersionVector>& version) const;

  Bytes exportSnapshot() const;
  Bytes exportUpdates(const VersionVector& from) const;
  Result<ImportResult> import(const Bytes& bytes);
  // The engine side of an import: validates `changes` against the log, then
  // applies those whose predecessors are held and keeps the rest waiting.
  Result<ImportResult> importChanges(std::vector<Change> changes);
  static Result<ImportMeta> decodeImportMeta(const Bytes& bytes);

  SubscriptionId subscribe(EventHandler handler);
  void unsubscribe(SubscriptionId id);
  std::uint64_t observeCommits(CommitObserver observer);
  void stopObserving(std::uint64_t id);

  Result<CursorPosition> cursorPosition(const Cursor& cursor) const;
  std::optional<Cursor> cursorAt(std::uint32_t container, std::uint32_t pos, Side side) const;

  std::string toJson() const { return state_->toJson(); }
  void checkInvariants() const;

 private:
  // The op log, with a snapshot's history decoded first if it is still unread (4).
  OpLog& log() const {
    if (!unreadHistory_.empty()) readHistory();
    return oplog_;
  }
  void readHistory() const;  // REQUIRES unreadHistory_ holds a snapshot
  // Loads a snapshot into this empty document from its state records alone,
  // keeping the history unread; false (nothing changed) when the snapshot
  // holds more than those records can show, or this document is not empty.
  bool loadSnapshotState(const Bytes& bytes, ImportResult& result);
  // Starts (or continues) the open change and returns the counter of the next op.
  Counter nextCounter();
  void startChange();  // opens a change with no ops on top of the log
  // A local edit that joins the log's last op (OpLog::joinableTail) as the
  // only edit of its change is kept in kept_, not as an op of the open
  // change, and joins that op at commit: a keystroke or a backspace then
  // builds no op. Typing may continue the kept insert. Each applies its edit
  // that way and returns true, or does nothing.
  bool typeOnTail(std::uint32_t container, const SeqInsert& insert);
  // The same for the Text units `text` inserted at `pos`, when they extend
  // the state's caret run (no origins looked up).
  bool typeAtCaretOnTail(std::uint32_t container, std::uint32_t pos, std::u16string_view text);
  // Whether an insert on `container` may join the kept typing, or start it on
  // the log's typed tail (kept_ is then made ready, still inactive).
  bool keepsTyping(std::uint32_t container);
  void keepTyped(std::u16string_view text);  // the units just applied join it
  std::u16string_view keptText() const;      // the kept insert's units
  // The log's last op when an edit on `container` could join it: its
  // container's; else null.
  Op* tailOn(std::uint32_t container);
  bool deleteOnTail(std::uint32_t container, std::vector<IdSpan>& targets);
  // Makes the kept edit the first op of the open change (its units are in
  // the state already), before another edit joins that change.
  void flushKept();
  // At commit: joins the kept edit to the log's last op; false when it
  // cannot join (a full run of deletes), the edit then flushed.
  bool joinKept();
  DiffSink* diffSink() { return subscribers_.empty() ? nullptr : &openDiffs_; }
  std::vector<UndoItem>* undoItems() { return observers_.empty() ? nullptr : &openRecord_.items; }
  // Appends an op on `container` with `content` (a SeqInsert, SeqDelete,
  // MapSet or TreeMove, moved into the op) to the open change and applies it
  // to the state.
  template <typename Content>
  void addLocalOp(std::uint32_t container, Content&& content);
  Status checkEditable() const;
  std::unique_ptr<DocState> replay(const VersionVector& version);
  // The runs of every sequence container at the latest version, for snapshots.
  std::vector<SeqStateRecord> seqRecords() const;
  struct Decoded {
    std::vector<Change> changes;
  };
  static Result<Decoded> decodeChanges(const Bytes& bytes);
  void deliver(EventCause cause, std::string origin, DiffSink& sink);
  // Checks that `change` only names things that exist in the log, in
  // `accepted` or earlier in itself.
  struct ImportBatch {
    std::vector<Change> changes;
    std::map<PeerId, std::vector<std::size_t>> byPeer;  // indexes, by start
  };
  Status validate(const Change& change, const ImportBatch& accepted) const;

  PeerId peer_;
  std::size_t seqChunkCapacity_;
  mutable OpLog oplog_;
  mutable Bytes unreadHistory_;  // a snapshot whose history is not in oplog_ yet
  ContainerRegistry registry_;
  std::unique_ptr<DocState> state_;
  std::unique_ptr<DocState> latest_;  // while detached; rebuilt when null
  bool detached_ = false;
  VersionVector shownVersion_;
  // The open local change while isOpen_; otherwise the change committed
  // last (or what is left of it), whose buffers the next one reuses.
  Change open_;
  bool isOpen_ = false;
  // While active, the open change is the one edit kept here, on `container`
  // from counter `start`: the `length` units typed right after the log's last
  // op (an insert), or (`deletes`) the targets of a delete joining it (a
  // delete). isOpen_ is set too; open_ holds nothing then.
  struct Kept {
    bool active = false;
    bool deletes = false;
    std::uint32_t container = 0;
    Counter start = 0;
    std::optional<OpId> originRight;  // an insert's: the tail op's
    Counter length = 0;               // an insert's units, the last of the content
    std::vector<IdSpan> targets;
    // The log's joinable last op, an op on `container`, found by tailOn()
    // and kept until something else adds to the log (null: not known); the
    // op the edit joins while active.
    Op* tail = nullptr;
  };
  Kept kept_;
  std::vector<IdSpan> spans_;  // a delete's targets, its buffer reused
  CommitRecord openRecord_;
  DiffSink openDiffs_;
  std::vector<Change> waiting_;
  std::map<SubscriptionId, EventHandler> subscribers_;
  SubscriptionId nextSubscription_ = 1;
  std::map<std::uint64_t, CommitObserver> observers_;
  std::uint64_t nextObserver_ = 1;
};

}  // namespace velisk::crdt
