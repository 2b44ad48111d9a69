// Doc: one CRDT document (a whole box and its history) with its root containers
// (Text, Map, List, Tree), commits with origins, change events, versions,
// checkout, fork, and the encodings that move it to disk and to other peers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "crdt/value.h"
#include "crdt/version.h"

namespace velisk::crdt {

class DocImpl;

enum class ContainerKind : std::uint8_t { kMap, kList, kText, kTree };

// "Map", "List", "Text", "Tree".
std::string_view containerKindName(ContainerKind kind);

// Names a container: a root one by name ("cid:root-{name}:{Kind}") or one created
// by an op, such as a tree node's data map ("cid:{counter}@{peer}:Map").
struct ContainerId {
  std::string rootName;    // set for root containers
  std::optional<OpId> op;  // set for containers created by an op
  ContainerKind kind = ContainerKind::kMap;

  static ContainerId root(std::string_view name, ContainerKind kind);
  bool isRoot() const { return !op.has_value(); }
  std::string toString() const;
  static std::optional<ContainerId> parse(std::string_view text);
  bool operator==(const ContainerId&) const = default;
};

// A node of a Tree container; written "{counter}@{peer}" like an op id.
using TreeId = OpId;

// ---- Change events -------------------------------------------------------

enum class EventCause : std::uint8_t { kLocal, kImport, kCheckout };

// One piece of a text or list delta: keep `retain` units, delete `remove`
// units, or insert text (texts) / values (lists). Positions are UTF-16 units
// for texts and elements for lists.
struct DeltaItem {
  std::uint32_t retain = 0;
  std::uint32_t remove = 0;
  std::u16string insertText;
  ValueList insertValues;
};

// The keys of a map that changed, with their new values (std::nullopt: deleted).
struct MapUpdate {
  std::string key;
  std::optional<Value> value;
};

enum class TreeAction : std::uint8_t { kCreate, kMove, kDelete };
struct TreeUpdate {
  TreeAction action = TreeAction::kCreate;
  TreeId node;
  std::optional<TreeId> parent;  // std::nullopt: top level (create and move)
  std::uint32_t index = 0;       // position among the parent's children
};

struct ContainerDiff {
  ContainerId container;
  std::vector<DeltaItem> delta;  // Text and List
  std::vector<MapUpdate> map;    // Map
  std::vector<TreeUpdate> tree;  // Tree
};

// Delivered once after each commit, import or checkout that changed state.
struct DocEvent {
  EventCause cause = EventCause::kLocal;
  std::string origin;  // the commit's origin for local events; "" otherwise
  std::vector<ContainerDiff> diffs;
};

using EventHandler = std::function<void(const DocEvent&)>;
using SubscriptionId = std::uint64_t;

// ---- Cursors ---------------------------------------------------------------

enum class Side : std::int8_t { kLeft = -1, kMiddle = 0, kRight = 1 };

// A stable place in a text: it names a character, so it follows that character
// through every later edit, local or remote.
struct Cursor {
  ContainerId container;
  std::optional<OpId> anchor;  // std::nullopt: the end (or start) of the text
  Side side = Side::kMiddle;

  Bytes encode() const;
  static Result<Cursor> decode(const Bytes& bytes);
};

struct CursorPosition {
  std::uint32_t position = 0;   // UTF-16 offset in the current state
  bool characterExists = true;  // false when the anchored character was deleted
};

// ---- Encodings ---------------------------------------------------------------

enum class BlobKind : std::uint8_t { kSnapshot, kUpdates };

// What decodeImportMeta reads off a blob without importing it.
struct ImportMeta {
  BlobKind kind = BlobKind::kUpdates;
  VersionVector start;  // the version the blob's changes build on
  VersionVector end;    // start plus the blob's changes
  std::uint32_t changeCount = 0;
};

// What an import did.
struct ImportResult {
  VersionVector applied;  // the ops that became part of the document
  VersionVector pending;  // the ops kept until their predecessors arrive
};

// ---- Container handles ---------------------------------------------------------
// A handle names a container of a Doc and is cheap to copy. It is valid while its
// Doc lives. Edits fail with kInvalidArgument while the Doc is detached and with
// kInvalidArgument for positions out of range; they are pending until commit().

class TextRef {
 public:
  const ContainerId& id() const { return id_; }
  Status insert(std::uint32_t pos, std::string_view utf8);
  Status insert(std::uint32_t pos, std::u16string_view text);
  Status remove(std::uint32_t pos, std::uint32_t len);
  // Replaces the whole text by `text` with a minimal edit (common prefix and
  // suffix, then a line and character diff of the middle, bounded in time).
  Status update(std::string_view utf8);
  Status update(std::u16string_view text);
  std::uint32_t lengthUtf16() const;
  std::string toString() const;
  std::u16string toU16String() const;
  // A cursor on the character at `pos` (side kLeft names the character before).
  std::optional<Cursor> cursorAt(std::uint32_t pos, Side side = Side::kMiddle) const;

 private:
  friend class Doc;
  friend class DocImpl;
  TextRef(DocImpl* doc, ContainerId id, std::uint32_t index)
      : doc_(doc), id_(std::move(id)), index_(index) {}
  DocImpl* doc_;
  ContainerId id_;
  std::uint32_t index_;
};

class MapRef {
 public:
  const ContainerId& id() const { return id_; }
  Status set(std::string_view key, Value value);
  Status remove(std::string_view key);
  std::optional<Value> get(std::string_view key) const;
  std::vector<std::string> keys() const;  // sorted
  ValueMap entries() const;
  std::size_t size() const;

 private:
  friend class Doc;
  friend class DocImpl;
  friend class TreeRef;
  MapRef(DocImpl* doc, ContainerId id, std::uint32_t index)
      : doc_(doc), id_(std::move(id)), index_(index) {}
  DocImpl* doc_;
  ContainerId id_;
  std::uint32_t index_;
};

class ListRef {
 public:
  const ContainerId& id() const { return id_; }
  Status insert(std::uint32_t index, Value value);
  Status push(Value value);
  Status remove(std::uint32_t index, std::uint32_t count = 1);
  std::optional<Value> get(std::uint32_t index) const;
  std::uint32_t length() const;
  ValueList values() const;

 private:
  friend class Doc;
  friend class DocImpl;
  ListRef(DocImpl* doc, ContainerId id, std::uint32_t index)
      : doc_(doc), id_(std::move(id)), index_(index) {}
  DocImpl* doc_;
  ContainerId id_;
  std::uint32_t index_;
};

class TreeRef {
 public:
  const ContainerId& id() const { return id_; }
  // Creates a node under `parent` (std::nullopt: top level) at `index`
  // (std::nullopt: last). Fails for an unknown or deleted parent.
  Result<TreeId> create(std::optional<TreeId> parent = std::nullopt,
                        std::optional<std::uint32_t> index = std::nullopt);
  // Moves `node` under `parent` at `index`; fails when that would make a cycle.
  Status move(TreeId node, std::optional<TreeId> parent,
              std::optional<std::uint32_t> index = std::nullopt);
  Status remove(TreeId node);
  bool contains(TreeId node) const;  // created and not deleted
  bool isDeleted(TreeId node) const;
  // std::nullopt for an unknown node; the inner std::nullopt is the top level
  // (also for a node deleted itself: check isDeleted()).
  std::optional<std::optional<TreeId>> parent(TreeId node) const;
  std::vector<TreeId> children(std::optional<TreeId> parent) const;
  std::vector<TreeId> roots() const { return children(std::nullopt); }
  std::vector<TreeId> nodes() const;  // every live node, in no set order
  // The node's data map ("cid:{node}:Map"). REQUIRES: the node was created.
  MapRef data(TreeId node) const;

 private:
  friend class Doc;
  friend class DocImpl;
  TreeRef(DocImpl* doc, ContainerId id, std::uint32_t index)
      : doc_(doc), id_(std::move(id)), index_(index) {}
  DocImpl* doc_;
  ContainerId id_;
  std::uint32_t index_;
};

// ---- The document ----------------------------------------------------------------

// Owns the op log and the state of every container. Not thread-safe: one
// thread (the core thread) uses a Doc and its handles.
class Doc {
 public:
  Doc();  // random peer id
  explicit Doc(PeerId peer);
  ~Doc();
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;
  Doc(Doc&&) noexcept;
  Doc& operator=(Doc&&) noexcept;

  PeerId peerId() const;
  // REQUIRES: no pending (uncommitted) ops.
  void setPeerId(PeerId peer);

  // Root containers, created on first use by name.
  TextRef text(std::string_view name);
  MapRef map(std::string_view name);
  ListRef list(std::string_view name);
  TreeRef tree(std::string_view name);
  // Whether a root container of that name and kind holds anything.
  bool hasRoot(std::string_view name, ContainerKind kind) const;

  // Closes the pending ops into one change with `origin` and delivers its
  // event. Does nothing when nothing is pending.
  void commit(std::string_view origin = {});
  bool hasPending() const;

  // Versions count committed changes only; pending ops join them at commit().
  VersionVector version() const;       // of the shown state
  Frontiers frontiers() const;         // of the shown state
  VersionVector oplogVersion() const;  // of the whole history held
  Frontiers oplogFrontiers() const;
  Result<Frontiers> versionToFrontiers(const VersionVector& version) const;
  Result<VersionVector> frontiersToVersion(const Frontiers& frontiers) const;

  // Shows the state at `frontiers`; the document is then detached and refuses
  // edits. Fails with kNotFound when an op of `frontiers` is unknown.
  Status checkout(const Frontiers& frontiers);
  void checkoutToLatest();
  bool isDetached() const;

  std::unique_ptr<Doc> fork() const;
  Result<std::unique_ptr<Doc>> forkAt(const Frontiers& frontiers) const;

  // Committed changes only (commit() first to include pending ops). A fork
  // likewise copies the committed history.
  Bytes exportSnapshot() const;
  Bytes exportUpdates(const VersionVector& from = {}) const;
  // Imports a snapshot or updates. Idempotent and order-independent; damaged
  // or foreign bytes fail with kCorruption (or kUnsupportedVersion) and leave
  // the document untouched. REQUIRES: no pending ops (they are committed first).
  Result<ImportResult> import(const Bytes& bytes);
  static Result<ImportMeta> decodeImportMeta(const Bytes& bytes);

  // Each event lists its diffs in the order they happened; a container may
  // appear more than once, each diff applying to the state the one before
  // left (tree updates likewise apply one after the other). Diffs are
  // gathered for ops made while at least one subscriber exists.
  SubscriptionId subscribe(EventHandler handler);
  void unsubscribe(SubscriptionId id);

  // Where `cursor` stands now.
  Result<CursorPosition> cursorPosition(const Cursor& cursor) const;

  // A canonical JSON dump of every container's state (for tests and tools).
  std::string toJson() const;

  DocImpl& impl() { return *impl_; }
  const DocImpl& impl() const { return *impl_; }

 private:
  std::unique_ptr<DocImpl> impl_;
};

// Records local commits of one Doc as undo steps. Owned beside its Doc, which
// must outlive it; same thread as the Doc.
class UndoManager {
 public:
  explicit UndoManager(Doc& doc);
  ~UndoManager();
  UndoManager(const UndoManager&) = delete;
  UndoManager& operator=(const UndoManager&) = delete;

  // Commits closer than this (ms) merge into one step; 0 keeps every commit apart.
  void setMergeInterval(std::int64_t ms);
  // The next recorded commit belongs to the run of edits `run` (not empty):
  // it joins the last step when that step is of the same run and was last
  // extended less than `withinMs` ago, else it starts a step of that run.
  // A commit outside any run never joins a run's step, nor the reverse.
  void joinRun(std::string run, std::int64_t withinMs);
  // The clock the merge interval reads (milliseconds, any epoch); a steady
  // clock by default. Tests pass their own.
  void setClock(std::function<std::int64_t()> nowMs);
  void setMaxUndoSteps(std::size_t steps);
  // Commits whose origin starts with `prefix` are never recorded.
  void addExcludeOriginPrefix(std::string_view prefix);

  // Each undo or redo is itself a commit that reaches other peers.
  // Return false when there is nothing to undo / redo.
  bool undo();
  bool redo();
  bool canUndo() const;
  bool canRedo() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velisk::crdt
