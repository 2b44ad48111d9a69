// The engine: local edits, commits, versions, checkout, fork, import/export.
#include "doc_impl.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

#include "text_diff.h"
#include "utf.h"

#ifdef VELISK_HAVE_ENCODING
#include "encoding/encoding.h"
#endif

namespace velisk::crdt {
namespace {

// Wall-clock seconds since the epoch. commit() stamps changes with it; ordering between changes
// rests on Lamport times instead.
std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Status outOfRange(std::string_view what, std::uint32_t pos, std::uint32_t length) {
  return Status::invalidArgument(std::string(what) + " " + std::to_string(pos) +
                                 " out of range (length " + std::to_string(length) + ")");
}

}  // namespace

// The state borrows a pointer to registry_, and so do the states that replay() and
// loadSnapshotState() build. A container index therefore means the same container in all of them,
// which lets replay() pair the indexes of two states.
DocImpl::DocImpl(PeerId peer, std::size_t seqChunkCapacity)
    : peer_(peer),
      seqChunkCapacity_(seqChunkCapacity),
      state_(std::make_unique<DocState>(&registry_, seqChunkCapacity)) {}

// Guards the local edit methods. While detached, state_ shows a chosen version rather than the end
// of the log, so an op made from its positions would not match the counters and dependencies that
// startChange() takes from the log.
Status DocImpl::checkEditable() const {
  if (detached_) return Status::invalidArgument("document is detached (checked out at a version)");
  return Status::ok();
}

// Opens an empty change at the end of the log: its counters follow this peer's last known one, and
// its dependencies are the log's current frontiers. The log must not gain changes while it is
// open, which is why importChanges() and checkout() commit first.
void DocImpl::startChange() {
  // The buffers of the change committed last are reused.
  isOpen_ = true;
  // Clearing rather than replacing keeps the vector's capacity for the next ops.
  open_.ops.clear();
  open_.peer = peer_;
  open_.start = log().version().get(peer_);
  open_.lamport = log().nextLamport();
  open_.timestamp = 0;  // set at commit unless the change joins the previous one
  open_.deps = log().frontiers();
}

// Gives the counter the next local op will get, opening a change if none is open. Kept edits are
// first turned into a real op, since their counters are already taken. Calling it twice with no op
// added in between gives the same number, which treeCreate() and treeMove() rely on.
Counter DocImpl::nextCounter() {
  if (kept_.active) {
    flushKept();
  } else if (!isOpen_) {
    startChange();
  }
  return changeEnd(open_);
}

// Finds the op at the end of the log that a new edit of this peer in this container could extend,
// or null. The answer is cached in kept_.tail; whatever may move or replace the log's last op must
// reset it, as commit() and importChanges() do.
Op* DocImpl::tailOn(std::uint32_t container) {
  // The tail found last stays the log's joinable last op until something
  // else adds to the log (5).
  if (kept_.tail && container == kept_.container) return kept_.tail;
  Op* tail = log().joinableTail(peer_);
  if (!tail || !(tail->container == registry_.id(container))) return nullptr;
  kept_.tail = tail;
  kept_.container = container;
  return tail;
}

// Tells whether typed text can be held back as a continuation of the log's last insert. Held edits
// are already in the state, but exist as no op: kept_ records just their start, length and right
// origin. The first call after a commit fills kept_ from the tail; later calls check that the run
// is still typing in the same container.
bool DocImpl::keepsTyping(std::uint32_t container) {
  if (kept_.active) return !kept_.deletes && kept_.container == container;
  // A change is open and nothing is kept, so its ops sit in open_ and come after the tail; new
  // units would no longer be adjacent to it.
  if (isOpen_) return false;
  const Op* tail = tailOn(container);
  const auto* typed = tail ? std::get_if<SeqInsert>(&tail->content) : nullptr;
  if (!typed || typed->text.empty()) return false;  // a List's inserts are not kept
  kept_.deletes = false;
  kept_.originRight = typed->originRight;
  kept_.start = log().frontiers()[0].counter + 1;  // right after the tail
  kept_.length = 0;
  return true;
}

// Reads the held text back from the state instead of storing a second copy. This works as long as
// nothing else has been inserted into the container since, so flushKept() must run before another
// op is applied.
std::u16string_view DocImpl::keptText() const {
  // Each insert appends its units to its container's content: the kept
  // ones are the last.
  return state_->findSeq(kept_.container)->lastContent(static_cast<std::size_t>(kept_.length));
}

// Marks the held text as an open change, so that commit() does not return early. kept_.length then
// gives the offset of the next unit's counter.
void DocImpl::keepTyped(std::u16string_view text) {
  kept_.active = true;
  isOpen_ = true;
  kept_.length += static_cast<Counter>(text.size());
}

// The quickest path for typing: the state itself decides whether the position continues the run,
// so no origins are looked up. Bookkeeping advances after the state has accepted the text; a
// refusal leaves the document as it was and insertText() tries the next path.
bool DocImpl::typeAtCaretOnTail(std::uint32_t container, std::uint32_t pos,
                                std::u16string_view text) {
  if (!keepsTyping(container)) return false;
  // The next free counter: with the tail ending at counter 41, kept_.start is 42, and after three
  // held units the new text starts at 45.
  const OpId id{peer_, kept_.start + kept_.length};
  if (!state_->typeSeq(container, pos, id, text, kept_.originRight, diffSink(), undoItems())) {
    return false;
  }
  keepTyped(text);
  return true;
}

// The second chance for typing, with the origins known. The insert can be held if it directly
// follows the previous unit and shares the run's right origin, because one op stores a single pair
// of origins for its whole text.
bool DocImpl::typeOnTail(std::uint32_t container, const SeqInsert& insert) {
  if (!keepsTyping(container)) return false;
  const OpId id{peer_, kept_.start + kept_.length};
  // If the new text would start at counter 45, its left origin must be this peer's unit 44, the
  // last one typed.
  if (insert.originLeft != OpId{peer_, id.counter - 1} || insert.originRight != kept_.originRight) {
    return false;
  }
  keepTyped(insert.text);
  state_->insertSeq(container, id, insert, diffSink(), undoItems());
  return true;
}

// Holds back a delete that follows a delete at the end of the log. At most one is held per change:
// isOpen_ is set here, so a further delete goes through addLocalOp(), which flushes this one. On
// success the caller's targets are swapped away; on failure they are untouched and can still be
// used.
bool DocImpl::deleteOnTail(std::uint32_t container, std::vector<IdSpan>& targets) {
  if (isOpen_) return false;
  const Op* tail = tailOn(container);
  if (!tail || !std::holds_alternative<SeqDelete>(tail->content)) return false;
  kept_.active = true;
  kept_.deletes = true;
  kept_.start = log().frontiers()[0].counter + 1;  // right after the tail
  kept_.targets.swap(targets);
  isOpen_ = true;
  state_->eraseSeq(container, kept_.targets, diffSink(), undoItems());
  return true;
}

// Turns the held edit into an ordinary op of a newly opened change, for when more ops follow or
// the tail cannot take it. The op is not applied, because the state already shows it.
// startChange() picks the same start as kept_.start, since the log has not grown in the meantime.
void DocImpl::flushKept() {
  kept_.active = false;
  startChange();
  Op op{registry_.id(kept_.container), kept_.start, {}};
  if (kept_.deletes) {
    // Copied, not moved, so the vector in kept_ keeps its buffer for the next delete.
    op.content = SeqDelete{kept_.targets};
  } else {
    SeqInsert insert;
    // The held text directly follows the tail, so its left neighbour is the unit one counter
    // earlier.
    insert.originLeft = OpId{peer_, kept_.start - 1};
    insert.originRight = kept_.originRight;
    insert.text = keptText();
    op.content = std::move(insert);
  }
  open_.ops.push_back(std::move(op));
}

// Commits a held edit by growing the log's last op in place, without building a change. Returns
// false if the deletes cannot be merged; the edit is then in open_ as a normal op and commit()
// adds it the usual way. After success kept_.tail stays cached for the next keystroke.
bool DocImpl::joinKept() {
  Op& tail = *kept_.tail;  // the log's last op still (5)
  Counter length = 0;
  if (kept_.deletes) {
    if (!joinDeletes(std::get<SeqDelete>(tail.content), kept_.targets)) {
      flushKept();
      return false;
    }
    // A delete takes one counter for each unit it removes: spans of 3 and 2 units extend the tail
    // by 5.
    for (const IdSpan& span : kept_.targets) length += span.length;
  } else {
    appendUnits(std::get<SeqInsert>(tail.content).text, keptText());
    length = kept_.length;
  }
  // The op's content has grown, so the log has to be told by how many counters, or its version
  // would lag behind the state.
  log().extendTail(peer_, length);
  kept_.active = false;
  return true;
}

// The common path of local edits that are not held back: append the op to the open change, then
// apply it to the state. It reaches the log at commit().
template <typename Content>
void DocImpl::addLocalOp(std::uint32_t container, Content&& content) {
  // Must come before the op is appended, as it may open the change (clearing open_.ops) or push
  // the held edit, which has to precede this op.
  const Counter counter = nextCounter();
  // Built from its fields (a value-initialised op would be zeroed first). The
  // braces keep it buildable where aggregates cannot be built with
  // parentheses (clang 14, the fuzz build).
  Op& op = open_.ops.emplace_back(
      Op{registry_.id(container), counter, OpContent(std::forward<Content>(content))});
  // Diffs and undo facts are gathered only for someone who listens.
  state_->applyOp(container, open_, op, diffSink(), undoItems());
}

// Tries three ways in order of cost: type at the caret without origins, hold the text after
// comparing origins, or record a full op. The bounds are checked before the empty text, so an
// empty insert at a bad position is still an error.
Status DocImpl::insertText(std::uint32_t container, std::uint32_t pos, std::u16string_view text) {
  VELISK_RETURN_IF_ERROR(checkEditable());
  SeqState& s = state_->seq(container);
  if (pos > s.length()) return outOfRange("text position", pos, s.length());
  if (text.empty()) return Status::ok();
  if (typeAtCaretOnTail(container, pos, text)) return Status::ok();
  SeqInsert ins = s.originsAt(pos);
  ins.text.assign(text);
  if (typeOnTail(container, ins)) return Status::ok();
  addLocalOp(container, std::move(ins));
  return Status::ok();
}

Status DocImpl::insertValues(std::uint32_t container, std::uint32_t pos, ValueList values) {
  VELISK_RETURN_IF_ERROR(checkEditable());
  SeqState& s = state_->seq(container);
  if (pos > s.length()) return outOfRange("list index", pos, s.length());
  if (values.empty()) return Status::ok();
  SeqInsert ins = s.originsAt(pos);
  ins.values = std::move(values);
  addLocalOp(container, std::move(ins));
  return Status::ok();
}

// Deletes by position, translated into the ids of the units there, since ids stay valid when other
// peers' edits shift positions.
Status DocImpl::removeRange(std::uint32_t container, std::uint32_t pos, std::uint32_t count) {
  VELISK_RETURN_IF_ERROR(checkEditable());
  SeqState& s = state_->seq(container);
  // Written as a subtraction so that pos + count cannot wrap; the first test ensures the
  // difference is not negative. With length 10 and pos 4, a count of 6 passes and 7 fails.
  if (pos > s.length() || count > s.length() - pos) {
    return outOfRange("range end", pos + count, s.length());
  }
  if (count == 0) return Status::ok();
  // The units at live positions are live: the spans are the delete's targets.
  s.spansAt(pos, count, spans_);
  if (deleteOnTail(container, spans_)) return Status::ok();
  addLocalOp(container, SeqDelete{spans_});
  return Status::ok();
}

// Deletes by unit id instead of position. Each span is narrowed to the pieces the sequence returns
// for it, and if none are left no op is recorded.
Status DocImpl::removeSpans(std::uint32_t container, const std::vector<IdSpan>& spans) {
  VELISK_RETURN_IF_ERROR(checkEditable());
  SeqDelete del;
  SeqState& s = state_->seq(container);
  for (const IdSpan& span : spans) {
    for (const IdSpan& piece : s.piecesOf(span, true)) del.targets.push_back(piece);
  }
  if (del.targets.empty()) return Status::ok();
  addLocalOp(container, std::move(del));
  return Status::ok();
}

// Inserts behind a unit named by id. It skips the held-typing paths on purpose of its last step:
// the new op has to be the last in open_.ops for its span to be reported. With nothing to insert,
// *inserted is left unset.
Status DocImpl::insertAfter(std::uint32_t container, const OpId& left, std::u16string text,
                            ValueList values, IdSpan* inserted) {
  VELISK_RETURN_IF_ERROR(checkEditable());
  SeqState& s = state_->seq(container);
  if (!s.knows(left)) return Status::notFound("unknown unit: " + toString(left));
  SeqInsert ins = s.originsAfter(left);
  ins.text = std::move(text);
  ins.values = std::move(values);
  const auto length = static_cast<Counter>(ins.text.empty() ? ins.values.size() : ins.text.size());
  if (length == 0) return Status::ok();
  addLocalOp(container, std::move(ins));
  if (inserted) *inserted = IdSpan{peer_, open_.ops.back().counter, length};
  return Status::ok();
}

// Replaces the text through the smallest calls available: each edit of the diff becomes a removal
// and an insert, either of which does nothing when empty. Units outside the edits keep their ids.
Status DocImpl::updateText(std::uint32_t container, std::u16string_view text) {
  VELISK_RETURN_IF_ERROR(checkEditable());
  std::u16string before = state_->seq(container).text();
  auto edits = diffText(before, text);
  // Later edits first, so the positions of earlier ones stay valid.
  for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
    // Remove first: inserting at the same position first would make the removal hit the new text.
    // Going backwards, an edit at 4 leaves one at 1 in place, whereas one at 1 that adds a unit
    // would shift the other to 5.
    VELISK_RETURN_IF_ERROR(removeRange(container, it->pos, it->remove));
    VELISK_RETURN_IF_ERROR(insertText(container, it->pos, it->insert));
  }
  return Status::ok();
}

Status DocImpl::mapSet(std::uint32_t container, std::string_view key, std::optional<Value> value) {
  VELISK_RETURN_IF_ERROR(checkEditable());
  MapState& m = state_->map(container);
  // Writing the value already shown records no op, so repeated identical writes do not grow the
  // history.
  if (m.get(std::string(key)) == value) return Status::ok();
  addLocalOp(container, MapSet{std::string(key), std::move(value)});
  return Status::ok();
}

// Creates a node by a move whose target is the op's own id. The checks all come before
// nextCounter(), because that call can open a change, and failing afterwards could leave one
// without ops.
Result<TreeId> DocImpl::treeCreate(std::uint32_t container, std::optional<TreeId> parent,
                                   std::optional<std::uint32_t> index) {
  VELISK_RETURN_IF_ERROR(checkEditable());
  TreeState& t = state_->tree(container);
  if (parent && (!t.exists(*parent) || t.isDeleted(*parent))) {
    return Status::notFound("unknown node: " + toString(*parent));
  }
  auto siblings = static_cast<std::uint32_t>(t.childCount(parent));
  std::uint32_t at = index.value_or(siblings);
  if (at > siblings) return outOfRange("child index", at, siblings);
  TreeMove move;
  move.parent = parent;
  // The id is needed before the op exists, as positionFor() takes it. addLocalOp() asks for the
  // counter again and gets the same one.
  Counter counter = nextCounter();
  move.target = TreeId{peer_, counter};
  move.position = t.positionFor(parent, at, std::nullopt, move.target);
  TreeId node = move.target;
  addLocalOp(container, std::move(move));
  return node;
}

// Moves a live node under a live parent, or to the top level when parent is empty. The index
// counts the siblings without the node itself, and a missing index means last.
Status DocImpl::treeMove(std::uint32_t container, TreeId node, std::optional<TreeId> parent,
                         std::optional<std::uint32_t> index) {
  VELISK_RETURN_IF_ERROR(checkEditable());
  TreeState& t = state_->tree(container);
  if (!t.exists(node) || t.isDeleted(node))
    return Status::notFound("unknown node: " + toString(node));
  if (parent && (!t.exists(*parent) || t.isDeleted(*parent))) {
    return Status::notFound("unknown node: " + toString(*parent));
  }
  if (parent && t.isWithin(*parent, node)) {
    return Status::invalidArgument("moving " + toString(node) + " under " + toString(*parent) +
                                   " would make a cycle");
  }
  auto count = static_cast<std::uint32_t>(t.childCount(parent));
  bool sameParent = t.location(node)->parent == parent;
  // The node leaves its old slot first. Among three siblings, count drops to 2, so valid indexes
  // are 0 to 2: moving the first to 2 makes it last, and moving it to 0 is a no-op.
  if (sameParent) --count;
  std::uint32_t at = index.value_or(count);
  if (at > count) return outOfRange("child index", at, count);
  if (sameParent && t.indexOf(node) == at) return Status::ok();
  TreeMove move;
  move.target = node;
  move.parent = parent;
  move.position = t.positionFor(parent, at, node, OpId{peer_, nextCounter()});
  addLocalOp(container, std::move(move));
  return Status::ok();
}

// Deletion is a move marked deleted. One op covers the named node; none are recorded for its
// descendants.
Status DocImpl::treeRemove(std::uint32_t container, TreeId node) {
  VELISK_RETURN_IF_ERROR(checkEditable());
  TreeState& t = state_->tree(container);
  if (!t.exists(node) || t.isDeleted(node))
    return Status::notFound("unknown node: " + toString(node));
  TreeMove move;
  move.target = node;
  move.deleted = true;
  addLocalOp(container, std::move(move));
  return Status::ok();
}

// Puts a node at a recorded location, keeping the stored position rather than computing a new one.
// Unlike treeMove() it accepts a deleted node, so it can bring one back. An empty location means
// the node should be deleted.
Status DocImpl::treePlace(std::uint32_t container, TreeId node,
                          const std::optional<TreeLocation>& at) {
  VELISK_RETURN_IF_ERROR(checkEditable());
  TreeState& t = state_->tree(container);
  if (!t.exists(node)) return Status::notFound("unknown node: " + toString(node));
  if (!at) {
    if (t.location(node)->trashed) return Status::ok();
    return treeRemove(container, node);
  }
  if (t.location(node) == at) return Status::ok();
  // The parent test is skipped for a trashed location. Otherwise the parent must exist and must
  // not lie within the node, which would form a cycle.
  if (!at->trashed && at->parent && (!t.exists(*at->parent) || t.isWithin(*at->parent, node))) {
    return Status::invalidArgument("cannot put " + toString(node) + " back");
  }
  TreeMove move;
  move.target = node;
  move.parent = at->parent;
  move.deleted = at->trashed;
  move.position = at->position;
  addLocalOp(container, std::move(move));
  return Status::ok();
}

// Closes the open change: held edits are merged into the log's tail if possible, other ops are
// added as a change. isOpen_ is cleared before any callback runs. Does nothing when no change is
// open.
void DocImpl::commit(std::string_view origin) {
  if (!isOpen_) return;
  if (!kept_.active || !joinKept()) {
    kept_.tail = nullptr;  // the log's last op may change
    // A change that joins the previous one keeps timestamp 0 here, as it becomes part of a change
    // that is already stamped; this also saves reading the clock.
    if (!log().joinsLast(open_)) open_.timestamp = nowSeconds();
    // A change that joins the previous one is left whole; the next change
    // reuses its buffers either way.
    (void)log().add(std::move(open_));
  }
  isOpen_ = false;
  if (!openDiffs_.empty()) deliver(EventCause::kLocal, std::string(origin), openDiffs_);
  if (observers_.empty()) return;
  // The record is taken out and reset before the observers run, so edits they make are gathered in
  // a fresh one. The map is copied so that an observer may add or remove observers while it is
  // iterated.
  CommitRecord record = std::move(openRecord_);
  openRecord_ = CommitRecord{};
  record.origin = std::string(origin);
  auto observers = observers_;
  for (auto& [id, observer] : observers) observer(record);
}

// Hands the gathered diffs to the subscribers as one event, or does nothing if there are none. The
// handlers are copied first: one that unsubscribes during delivery cannot break the loop, but a
// handler removed that way still gets this event.
void DocImpl::deliver(EventCause cause, std::string origin, DiffSink& sink) {
  if (sink.empty()) return;
  DocEvent event;
  event.cause = cause;
  event.origin = std::move(origin);
  event.diffs = sink.take();
  auto handlers = subscribers_;
  for (auto& [id, handler] : handlers) handler(event);
}

// Builds the state of a version without touching the shown one. If a latest state with no
// uncommitted edits is at hand, sequences are cut from it; otherwise every op in the version is
// replayed.
std::unique_ptr<DocState> DocImpl::replay(const VersionVector& version) {
  auto state = std::make_unique<DocState>(&registry_, seqChunkCapacity_);
  const auto ranges = log().rangesBetween({}, version);
  // The latest state holds every unit: Texts and Lists are cut from it (one
  // pass over its runs, the deletions within the version marked), and only
  // the other containers replay their ops.
  const DocState* latest = detached_ ? latest_.get() : state_.get();
  if (!latest || isOpen_) {
    for (const OpLog::ChangeRange& r : ranges) {
      state->applyRange(*r.change, r.first, r.end, nullptr);
    }
    state->finishBatch(nullptr);
    return state;
  }
  // Delete targets within the version, by container index, for loadCut() to tell which units were
  // already gone at that version.
  std::vector<std::vector<IdSpan>> deleted(registry_.size());
  for (const OpLog::ChangeRange& r : ranges) {
    const Change& change = *r.change;
    // Finds the op holding r.first: the first op starting after it, then one step back. With ops
    // at 10 and 15 and r.first 12, the search stops at 15 and steps back to 10.
    auto op = std::upper_bound(change.ops.begin(), change.ops.end(), r.first,
                               [](Counter c, const Op& o) { return c < o.counter; });
    if (op != change.ops.begin()) --op;
    for (; op != change.ops.end() && op->counter < r.end; ++op) {
      const Counter opEnd = op->counter + opLength(*op);
      if (opEnd <= r.first) continue;
      const ContainerKind kind = op->container.kind;
      // An op may cross the edge of the range. For an op covering 10 to 15 and a range ending at
      // 13, just the slice from 10 to 13 counts; whole ops are used in place, without a copy.
      const bool whole = op->counter >= r.first && opEnd <= r.end;
      if (kind == ContainerKind::kText || kind == ContainerKind::kList) {
        // Inserts are skipped because their units come from the latest state; deletes still
        // matter, as that state cannot tell which ones the version includes.
        if (!std::holds_alternative<SeqDelete>(op->content)) continue;
        auto index = registry_.find(op->container);
        if (!index) continue;
        const Op cut = whole ? Op{}
                             : sliceOp(*op, change.peer, std::max(r.first, op->counter),
                                       std::min(r.end, opEnd));
        const auto& targets = std::get<SeqDelete>((whole ? *op : cut).content).targets;
        deleted[*index].insert(deleted[*index].end(), targets.begin(), targets.end());
      } else if (whole) {
        state->applyOp(change, *op, nullptr, nullptr);
      } else {
        state->applyOp(
            change,
            sliceOp(*op, change.peer, std::max(r.first, op->counter), std::min(r.end, opEnd)),
            nullptr, nullptr);
      }
    }
  }
  for (std::uint32_t i = 0; i < registry_.size(); ++i) {
    const SeqState* source = latest->findSeq(i);
    if (source && source->runCount() > 0) {
      state->seq(i).loadCut(*source, version, std::move(deleted[i]));
    }
  }
  state->finishBatch(nullptr);
  return state;
}

// Shows the document at a past version and makes it read-only. Open edits are committed first, so
// they are in the log and in the state set aside as latest. Unknown frontiers return an error
// before the shown state changes.
Status DocImpl::checkout(const Frontiers& frontiers) {
  commit({});
  auto version = log().frontiersToVersion(frontiers);
  if (!version) return version.status();
  auto next = replay(*version);
  DiffSink sink;
  if (!subscribers_.empty()) state_->diffTo(*next, sink);
  // Set aside on the first checkout only; on a second one state_ is itself a past version and
  // would overwrite the real latest state.
  if (!detached_) latest_ = std::move(state_);
  state_ = std::move(next);
  detached_ = true;
  shownVersion_ = *version;
  deliver(EventCause::kCheckout, {}, sink);
  return Status::ok();
}

// Returns to the end of the log. The state set aside is current, since importChanges() keeps
// applying to it while detached; without one, the whole log is replayed. Moving it out leaves
// latest_ null.
void DocImpl::checkoutToLatest() {
  if (!detached_) return;
  auto next = latest_ ? std::move(latest_) : replay(log().version());
  DiffSink sink;
  if (!subscribers_.empty()) state_->diffTo(*next, sink);
  state_ = std::move(next);
  detached_ = false;
  shownVersion_ = VersionVector();
  deliver(EventCause::kCheckout, {}, sink);
}

// Copies the history up to a version, or all of it, into a new document for another peer. It reads
// the log, so edits not yet committed and changes waiting for dependencies are not carried over.
// Each change is applied before it is moved into the fork's log.
std::unique_ptr<DocImpl> DocImpl::forkTo(PeerId peer,
                                         const std::optional<VersionVector>& version) const {
  auto fork = std::make_unique<DocImpl>(peer, seqChunkCapacity_);
  for (Change& c : log().changesBetween({}, version.value_or(log().version()))) {
    fork->state_->applyChange(c, nullptr);
    (void)fork->oplog_.add(std::move(c));
  }
  fork->state_->finishBatch(nullptr);
  return fork;
}

// Exports the non-empty sequences of the latest state for a snapshot. An empty result is valid:
// the reader then rebuilds the state from the history.
std::vector<SeqStateRecord> DocImpl::seqRecords() const {
  std::vector<SeqStateRecord> out;
  // The shown state holds uncommitted ops when a change is open; a detached
  // document may have dropped its latest state. The history alone then serves.
  const DocState* latest = detached_ ? latest_.get() : state_.get();
  if (!latest || isOpen_) return out;
  for (std::uint32_t i = 0; i < registry_.size(); ++i) {
    const SeqState* seq = latest->findSeq(i);
    if (!seq || seq->runCount() == 0) continue;
    SeqStateRecord& record = out.emplace_back();
    record.container = registry_.id(i);
    seq->exportRuns(record);
  }
  return out;
}

#ifdef VELISK_HAVE_ENCODING

// Writes the history together with state records, so that an empty document can show it without
// replaying. The references point into the log and must be used before it changes.
Bytes DocImpl::exportSnapshot() const {
  // The whole history is written from the log in place (every change whole).
  encoding::ChangeRefs history;
  for (const OpLog::ChangeRange& r : log().rangesBetween({}, log().version())) {
    history.push_back(r.change);
  }
  encoding::SnapshotState state;
  state.seqStates = seqRecords();
  state.frontiers = log().frontiers();
  state.version = log().version();
  return encoding::encodeSnapshot(history, state);
}

Bytes DocImpl::exportUpdates(const VersionVector& from) const {
  return encoding::encodeUpdates(log().changesBetween(from, log().version()));
}

Result<ImportMeta> DocImpl::decodeImportMeta(const Bytes& bytes) {
  return encoding::decodeImportMeta(bytes);
}

// Reads either kind of blob into plain changes, picking the decoder by the kind in its header. A
// snapshot's state records are not used on this path.
Result<DocImpl::Decoded> DocImpl::decodeChanges(const Bytes& bytes) {
  auto meta = encoding::decodeImportMeta(bytes);
  if (!meta) return meta.status();
  if (meta->kind == BlobKind::kSnapshot) {
    auto content = encoding::decodeSnapshot(bytes);
    if (!content) return content.status();
    return Decoded{std::move(content->changes)};
  }
  auto updates = encoding::decodeUpdates(bytes);
  if (!updates) return updates.status();
  return Decoded{std::move(updates->changes)};
}

// Fills the log from the bytes that loadSnapshotState() put aside. They are taken out first, so
// the history counts as read whatever the decoding gives; the explicit clear is needed because a
// moved-from buffer has no guaranteed content.
void DocImpl::readHistory() const {
  Bytes bytes = std::move(unreadHistory_);
  unreadHistory_.clear();
  // Every checksum was verified when the state was loaded, so the history
  // decodes; a change that would not fit the log is left out.
  auto changes = encoding::decodeSnapshotHistory(bytes);
  if (changes.isOk()) {
    for (Change& c : *changes) {
      if (oplog_.canAdd(c)) (void)oplog_.add(std::move(c));
    }
  }
}

// Tries to open a snapshot from its state records alone. False means "use the ordinary import",
// not an error: state_ is replaced at the very end, and import() then decodes the changes and
// reports what is wrong with them.
bool DocImpl::loadSnapshotState(const Bytes& bytes, ImportResult& result) {
  if (detached_ || isOpen_ || !waiting_.empty() || !subscribers_.empty() ||
      !unreadHistory_.empty() || !oplog_.version().entries().empty()) {
    return false;
  }
  // Containers may be registered already, but must hold nothing, because the loaded state replaces
  // state_ entirely.
  for (std::uint32_t i = 0; i < registry_.size(); ++i) {
    if (!state_->isEmpty(i)) return false;
  }
  auto meta = encoding::decodeImportMeta(bytes);
  if (!meta || meta->kind != BlobKind::kSnapshot || meta->changeCount == 0) return false;
  std::vector<ContainerId> containers;
  auto snapshot = encoding::decodeSnapshotState(bytes, containers);
  if (!snapshot) return false;
  // The state must show the whole history: the version it was taken at, and
  // a record for every container the history names (only Texts and Lists
  // have records).
  if (!(snapshot->version == meta->end) || !meta->start.entries().empty()) return false;
  std::vector<bool> recorded(containers.size(), false);
  for (const SeqStateRecord& record : snapshot->seqStates) {
    auto at = std::find(containers.begin(), containers.end(), record.container);
    if (at == containers.end()) return false;
    recorded[static_cast<std::size_t>(at - containers.begin())] = true;
  }
  // If the history names a Text and a Map, the Map has no record, so the snapshot takes the
  // ordinary path; otherwise its content would be missing from the shown state.
  for (std::size_t i = 0; i < containers.size(); ++i) {
    if (!recorded[i]) return false;
  }
  auto fresh = std::make_unique<DocState>(&registry_, seqChunkCapacity_);
  for (SeqStateRecord& record : snapshot->seqStates) {
    ContainerKind kind = record.container.kind;
    if (kind != ContainerKind::kText && kind != ContainerKind::kList) return false;
    SeqState& seq = fresh->seq(registry_.indexOf(record.container));
    if (!seq.load(std::move(record), snapshot->version)) return false;
  }
  state_ = std::move(fresh);
  // Kept until readHistory() needs it. The log stays empty until then, which is why this field is
  // among the conditions at the top.
  unreadHistory_ = bytes;
  result = ImportResult{};
  result.applied = meta->end;
  return true;
}

#else  // Built without the encodings: nothing can be written or read.

void DocImpl::readHistory() const { unreadHistory_.clear(); }
// False sends import() on to decodeChanges(), which reports the missing encodings.
bool DocImpl::loadSnapshotState(const Bytes&, ImportResult&) { return false; }

Bytes DocImpl::exportSnapshot() const { return {}; }
Bytes DocImpl::exportUpdates(const VersionVector&) const { return {}; }
Result<ImportMeta> DocImpl::decodeImportMeta(const Bytes&) {
  return Status::unsupportedVersion("this build has no document encodings");
}
Result<DocImpl::Decoded> DocImpl::decodeChanges(const Bytes&) {
  return Status::unsupportedVersion("this build has no document encodings");
}

#endif

// Checks a change against the log, the changes accepted earlier in the same import, and its own
// earlier ops. It runs in three steps: the shape of the ops, the Lamport order, then the units and
// nodes named. It alters nothing, so a failed import can be abandoned.
Status DocImpl::validate(const Change& change, const ImportBatch& accepted) const {
  // The changes of this import are looked up by peer and start.
  auto inBatch = [&](const OpId& id) -> const Change* {
    auto it = accepted.byPeer.find(id.peer);
    if (it != accepted.byPeer.end()) {
      const auto& list = it->second;
      auto at =
          std::upper_bound(list.begin(), list.end(), id.counter,
                           [&](Counter c, std::size_t i) { return c < accepted.changes[i].start; });
      if (at != list.begin()) {
        const Change& c = accepted.changes[*(at - 1)];
        if (id.counter < changeEnd(c)) return &c;
      }
    }
    // The change under test is not in the batch yet, but its ops may refer to earlier ones of the
    // same change.
    if (id.peer == change.peer && id.counter >= change.start && id.counter < changeEnd(change)) {
      return &change;
    }
    return nullptr;
  };
  auto findOp = [&](const OpId& id) -> const Op* {
    if (const Op* op = log().findOp(id)) return op;
    const Change* c = inBatch(id);
    if (!c) return nullptr;
    auto at = std::upper_bound(c->ops.begin(), c->ops.end(), id.counter,
                               [](Counter v, const Op& op) { return v < op.counter; });
    return at == c->ops.begin() ? nullptr : &*(at - 1);
  };
  auto lamportOf = [&](const OpId& id) -> std::optional<Lamport> {
    if (auto l = log().lamportOf(id)) return l;
    const Change* c = inBatch(id);
    // A change gives no Lamport time for its own ids, so one that depends on itself is reported as
    // having an unknown dependency.
    if (!c || c == &change) return std::nullopt;
    // Lamport times run in step with counters: in a change starting at counter 20 with Lamport 50,
    // the id with counter 23 has 53.
    return c->lamport + static_cast<Lamport>(id.counter - c->start);
  };
  auto bad = [&](std::string_view what) {
    return Status::corruption("change " + toString(OpId{change.peer, change.start}) + ": " +
                              std::string(what));
  };
  // The shape of the change, then the things it names.
  if (change.ops.empty()) return bad("no ops");
  Counter expect = change.start;
  for (const Op& op : change.ops) {
    if (op.counter != expect) return bad("ops not contiguous");
    Counter length = opLength(op);
    // Tested before adding, as overflow of a signed counter would be undefined.
    if (length <= 0 || expect > std::numeric_limits<Counter>::max() - length) {
      return bad("bad op length");
    }
    expect += length;
    ContainerKind kind = op.container.kind;
    bool seq = kind == ContainerKind::kText || kind == ContainerKind::kList;
    if (const auto* ins = std::get_if<SeqInsert>(&op.content)) {
      // A Text insert must carry text and no values, a List insert values and no text. opLength()
      // and the states depend on exactly one being filled.
      if (!seq || (kind == ContainerKind::kText) != ins->values.empty() ||
          (kind == ContainerKind::kText) == ins->text.empty()) {
        return bad("insert does not fit its container");
      }
    } else if (const auto* del = std::get_if<SeqDelete>(&op.content)) {
      if (!seq) return bad("delete does not fit its container");
      for (const IdSpan& span : del->targets) {
        if (span.length <= 0 || span.start < 0 ||
            span.start > std::numeric_limits<Counter>::max() - span.length) {
          return bad("bad delete span");
        }
      }
    } else if (std::holds_alternative<MapSet>(op.content) != (kind == ContainerKind::kMap) ||
               std::holds_alternative<TreeMove>(op.content) != (kind == ContainerKind::kTree)) {
      return bad("op does not fit its container");
    }
  }
  // Keeps headroom above the Lamport time, to which offsets within the change are added.
  if (change.lamport > std::numeric_limits<Lamport>::max() / 2)
    return bad("Lamport time too large");
  for (const OpId& dep : dependenciesOf(change)) {
    auto lamport = lamportOf(dep);
    if (!lamport) return bad("unknown dependency " + toString(dep));
    if (*lamport >= change.lamport) return bad("Lamport time not after its dependencies");
  }
  // True if the id is a unit inserted into this container. Ids of this peer must lie before the
  // given counter, so an op cannot name units that it or a later op creates. The last test matters
  // because findOp() may give an op that ends before the id.
  auto isUnitOf = [&](const OpId& unit, const ContainerId& container, Counter before) {
    if (unit.peer == change.peer && unit.counter >= before) return false;
    const Op* op = findOp(unit);
    return op && std::holds_alternative<SeqInsert>(op->content) && op->container == container &&
           unit.counter < op->counter + opLength(*op);
  };
  // True if the id belongs to an op that created a node in this container: creation is a move
  // whose target is its own id, so a plain move does not count.
  auto isNodeOf = [&](const TreeId& node, const ContainerId& container, Counter before) {
    if (node.peer == change.peer && node.counter >= before) return false;
    const Op* op = findOp(node);
    if (!op || !(op->container == container) || op->counter != node.counter) return false;
    const auto* move = std::get_if<TreeMove>(&op->content);
    return move && move->target == node;
  };
  for (const Op& op : change.ops) {
    if (const auto* ins = std::get_if<SeqInsert>(&op.content)) {
      if (ins->originLeft && !isUnitOf(*ins->originLeft, op.container, op.counter)) {
        return bad("insert names an unknown left origin");
      }
      if (ins->originRight && !isUnitOf(*ins->originRight, op.container, op.counter)) {
        return bad("insert names an unknown right origin");
      }
    } else if (const auto* del = std::get_if<SeqDelete>(&op.content)) {
      for (const IdSpan& span : del->targets) {
        for (Counter c = span.start; c < span.start + span.length;) {
          OpId unit{span.peer, c};
          if (!isUnitOf(unit, op.container, op.counter)) return bad("delete names an unknown unit");
          const Op* target = findOp(unit);
          // Jumps to the end of the op found rather than testing each unit. For a span from 10 to
          // 20 and an insert covering 8 to 14, the next unit tested is 14.
          c = std::min(span.start + span.length, target->counter + opLength(*target));
        }
      }
    } else if (const auto* move = std::get_if<TreeMove>(&op.content)) {
      bool creates = move->target == OpId{change.peer, op.counter};
      if (!creates && !isNodeOf(move->target, op.container, op.counter)) {
        return bad("move names an unknown node");
      }
      // The limit is one higher than for the target, so a node naming itself as parent gets past
      // this test and is reported by the next one.
      if (move->parent && !isNodeOf(*move->parent, op.container, op.counter + 1)) {
        return bad("move names an unknown parent");
      }
      if (move->parent && *move->parent == move->target && creates) {
        return bad("node created under itself");
      }
    }
  }
  return Status::ok();
}

Result<ImportResult> DocImpl::import(const Bytes& bytes) {
  // A snapshot opened by an empty document is shown from its state records;
  // its history is decoded when something first needs it (4).
  ImportResult loaded;
  if (loadSnapshotState(bytes, loaded)) return loaded;
  auto decoded = decodeChanges(bytes);
  if (!decoded) return decoded.status();
  return importChanges(std::move(decoded->changes));
}

// Adds changes in any order: those whose dependencies are met are applied, the rest wait for a
// later import. Everything is validated against a growing copy of the version first, so a bad
// change in the input fails the call before the log, the states or waiting_ are touched.
Result<ImportResult> DocImpl::importChanges(std::vector<Change> changes) {
  commit({});

  // Decide what applies now, validating it all before anything changes.
  VersionVector known = log().version();
  std::vector<Change> candidates = std::move(changes);
  std::size_t fromBlob = candidates.size();
  // Copied, not moved, so waiting_ is still intact if validation fails below.
  for (const Change& c : waiting_) candidates.push_back(c);
  std::vector<bool> done(candidates.size(), false);
  ImportBatch accepted;
  // Accepting one change can unblock another listed earlier, so passes repeat until one accepts
  // nothing.
  for (bool progress = true; progress;) {
    progress = false;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (done[i]) continue;
      Change& c = candidates[i];
      Counter end = changeEnd(c);
      Counter have = known.get(c.peer);
      // Three cases against the known end. With 12 known, a change 5 to 12 is already there, one
      // from 14 leaves a gap and must wait, and one from 10 to 15 is cut to 12 to 15.
      if (end <= have) {
        done[i] = true;
        continue;
      }
      if (c.start > have) continue;
      bool ready = std::all_of(c.deps.begin(), c.deps.end(),
                               [&](const OpId& d) { return known.includes(d); });
      if (!ready && c.start == have) continue;
      // A cut change depends on its known part, which brought its dependencies.
      Change cut = c.start < have ? sliceChange(c, have, end) : c;
      Status valid = validate(cut, accepted);
      done[i] = true;
      if (!valid.isOk()) {
        if (i < fromBlob) return valid;
        continue;  // a waiting change that turned out invalid is dropped
      }
      known.extend(cut.peer, end);
      accepted.byPeer[cut.peer].push_back(accepted.changes.size());
      accepted.changes.push_back(std::move(cut));
      progress = true;
    }
  }

  ImportResult result;
  std::vector<Change> waiting;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (done[i]) continue;
    bool duplicate = false;
    for (const Change& w : waiting) {
      // Drops a waiting change if one already kept has the same start and reaches at least as far,
      // so importing the same blob repeatedly does not pile up copies.
      duplicate |= w.peer == candidates[i].peer && w.start == candidates[i].start &&
                   changeEnd(w) >= changeEnd(candidates[i]);
    }
    if (duplicate) continue;
    result.pending.extend(candidates[i].peer, changeEnd(candidates[i]));
    waiting.push_back(std::move(candidates[i]));
  }
  waiting_ = std::move(waiting);

  DiffSink sink;
  // While detached, changes go to the state set aside and the shown one stays as it is, so there
  // is nothing to tell subscribers.
  DiffSink* diffs = detached_ || subscribers_.empty() ? nullptr : &sink;
  DocState* target = detached_ ? latest_.get() : state_.get();
  if (!accepted.changes.empty()) kept_.tail = nullptr;  // the log's last op may change
  for (Change& c : accepted.changes) {
    result.applied.extend(c.peer, changeEnd(c));
    // Applied before the move into the log, which empties c. Without a target the log alone takes
    // it, and checkoutToLatest() replays later.
    if (target) target->applyChange(c, diffs);
    (void)log().add(std::move(c));
  }
  if (target) target->finishBatch(diffs);
  deliver(EventCause::kImport, {}, sink);
  return result;
}

// Ids count up and are not reused after unsubscribe(), so an old id cannot remove a newer handler.
SubscriptionId DocImpl::subscribe(EventHandler handler) {
  SubscriptionId id = nextSubscription_++;
  subscribers_.emplace(id, std::move(handler));
  return id;
}

void DocImpl::unsubscribe(SubscriptionId id) { subscribers_.erase(id); }

std::uint64_t DocImpl::observeCommits(CommitObserver observer) {
  std::uint64_t id = nextObserver_++;
  observers_.emplace(id, std::move(observer));
  return id;
}

void DocImpl::stopObserving(std::uint64_t id) { observers_.erase(id); }

// Ties a position to a neighbouring unit so it survives edits: the unit before it for the left
// side, the one after it for the right. At the start (left) or the end (right) there is no such
// unit, and the missing anchor stands for that edge. A container without a state counts as empty,
// so only position 0 is accepted and s is not dereferenced.
std::optional<Cursor> DocImpl::cursorAt(std::uint32_t container, std::uint32_t pos,
                                        Side side) const {
  const SeqState* s = state_->findSeq(container);
  std::uint32_t length = s ? s->length() : 0;
  if (pos > length) return std::nullopt;
  Cursor cursor;
  cursor.container = registry_.id(container);
  cursor.side = side;
  if (side == Side::kLeft) {
    if (pos > 0) cursor.anchor = s->idAt(pos - 1);
  } else if (pos < length) {
    cursor.anchor = s->idAt(pos);
  }
  return cursor;
}

// Turns a cursor back into a position in the shown state. Without an anchor it is the start or the
// current end, so a right-side cursor at the end follows appended text.
Result<CursorPosition> DocImpl::cursorPosition(const Cursor& cursor) const {
  auto index = registry_.find(cursor.container);
  const SeqState* s = index ? state_->findSeq(*index) : nullptr;
  std::uint32_t length = s ? s->length() : 0;
  if (!cursor.anchor) {
    return CursorPosition{cursor.side == Side::kLeft ? 0 : length, true};
  }
  auto place = s ? s->placeOf(*cursor.anchor) : std::nullopt;
  if (!place) {
    return Status::notFound("unknown cursor anchor: " + toString(*cursor.anchor) + " in " +
                            cursor.container.toString());
  }
  std::uint32_t position = place->position;
  // A left-side cursor sits behind its unit: with a live anchor at 3 it gives 4, with the right
  // side 3. A deleted anchor takes no room, so its place is used as it is.
  if (place->live && cursor.side == Side::kLeft) ++position;
  return CursorPosition{position, place->live};
}

void DocImpl::checkInvariants() const {
  log().checkInvariants();
  state_->checkInvariants();
  if (latest_) latest_->checkInvariants();
}

}  // namespace velisk::crdt
