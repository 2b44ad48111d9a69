// Document state: container states, op application, state diffs, JSON dump.
#include "doc_state.h"

#include <algorithm>

#include "json.h"
#include "oplog.h"
#include "utf.h"

// GCC 12 warns falsely about an uninitialised optional inside std::variant
// when the undo items' vector grows.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace velisk::crdt {

// Gives a container a dense index, in order of first sight: the first id gets 0, the next new one
// 1. The index is the size of ids_ before the push, so byId_ and ids_ must grow together or id
// lookups by index would name the wrong container.
std::uint32_t ContainerRegistry::indexOf(const ContainerId& id) {
  auto it = byId_.find(id);
  if (it != byId_.end()) return it->second;
  auto index = static_cast<std::uint32_t>(ids_.size());
  byId_.emplace(id, index);
  ids_.push_back(id);
  return index;
}

// Looks up without registering, so a query about an unknown container leaves the registry as it
// was.
std::optional<std::uint32_t> ContainerRegistry::find(const ContainerId& id) const {
  auto it = byId_.find(id);
  if (it == byId_.end()) return std::nullopt;
  return it->second;
}

// Reuses only the newest diff, so edits on A, then B, then A give three entries and keep their
// order. The reference lasts until the next diff is added.
ContainerDiff& DiffSink::slot(const ContainerId& id) {
  if (diffs_.empty() || !(diffs_.back().container == id)) {
    diffs_.push_back(ContainerDiff{id, {}, {}, {}});
  }
  return diffs_.back();
}

// Positions count in the sequence as earlier edits left it, so a new edit normally gets its own
// diff. Only an insert that starts exactly where the last one ended is merged: "ab" at 3 sets
// lastEnd_ to 5, then "c" at 5 turns the item into "abc" and lastEnd_ into 6. An insert at 4 would
// start a new diff.
void DiffSink::seq(const ContainerId& id, std::uint32_t pos, std::uint32_t remove,
                   std::u16string insertText, ValueList insertValues) {
  // Counted before insertText is moved into the delta below, as lastEnd_ still needs the size
  // afterwards.
  std::uint32_t inserted = static_cast<std::uint32_t>(insertText.size() + insertValues.size());
  if (!diffs_.empty() && diffs_.back().container == id && remove == 0 &&
      !diffs_.back().delta.empty() && pos == lastEnd_) {
    DeltaItem& last = diffs_.back().delta.back();
    // After a plain delete the last item holds no insert, so an insert at the same place falls
    // through and becomes a diff of its own.
    if (!last.insertText.empty() || !last.insertValues.empty()) {
      last.insertText += insertText;
      last.insertValues.insert(last.insertValues.end(), insertValues.begin(), insertValues.end());
      lastEnd_ += inserted;
      return;
    }
  }
  ContainerDiff diff{id, {}, {}, {}};
  if (pos > 0) diff.delta.push_back(DeltaItem{pos, 0, {}, {}});
  if (remove > 0) diff.delta.push_back(DeltaItem{0, remove, {}, {}});
  if (inserted > 0)
    diff.delta.push_back(DeltaItem{0, 0, std::move(insertText), std::move(insertValues)});
  diffs_.push_back(std::move(diff));
  lastEnd_ = pos + inserted;
}

// Within one diff a key appears once, with its latest value; std::nullopt reports that the key is
// gone.
void DiffSink::map(const ContainerId& id, const std::string& key, std::optional<Value> value) {
  auto& diff = slot(id);
  for (auto& u : diff.map) {
    if (u.key == key) {
      u.value = std::move(value);
      return;
    }
  }
  diff.map.push_back(MapUpdate{key, std::move(value)});
}

void DiffSink::tree(const ContainerId& id, std::vector<TreeUpdate> updates) {
  // Must come before slot(), which would otherwise add an empty diff for a move that changed
  // nothing.
  if (updates.empty()) return;
  auto& diff = slot(id);
  diff.tree.insert(diff.tree.end(), updates.begin(), updates.end());
}

// Growing slots_ may move the slots, but the states are allocated separately, so a reference to a
// state outlives the growth while a Slot reference may not. The const lookups use findSlot(),
// which returns null instead of growing.
DocState::Slot& DocState::slot(std::uint32_t index) {
  if (slots_.size() <= index) slots_.resize(index + 1);
  return slots_[index];
}

const DocState::Slot* DocState::findSlot(std::uint32_t index) const {
  return index < slots_.size() ? &slots_[index] : nullptr;
}

// Creates the sequence on first use. The container's registered kind decides whether it holds text
// or values, so the index must already be in the registry.
SeqState& DocState::makeSeq(std::uint32_t index) {
  auto& s = slot(index);
  if (!s.seq) {
    s.seq = std::make_unique<SeqState>(registry_->id(index).kind == ContainerKind::kText,
                                       seqChunkCapacity_);
  }
  return *s.seq;
}

MapState& DocState::map(std::uint32_t index) {
  auto& s = slot(index);
  if (!s.map) s.map = std::make_unique<MapState>();
  return *s.map;
}

TreeState& DocState::tree(std::uint32_t index) {
  auto& s = slot(index);
  if (!s.tree) s.tree = std::make_unique<TreeState>();
  return *s.tree;
}

const SeqState* DocState::findSeq(std::uint32_t index) const {
  const Slot* s = findSlot(index);
  return s ? s->seq.get() : nullptr;
}
const MapState* DocState::findMap(std::uint32_t index) const {
  const Slot* s = findSlot(index);
  return s ? s->map.get() : nullptr;
}
const TreeState* DocState::findTree(std::uint32_t index) const {
  const Slot* s = findSlot(index);
  return s ? s->tree.get() : nullptr;
}

// An index without a slot, or a slot without a state, counts as empty. A tree is judged by its
// live nodes, so one whose nodes were all removed is empty as well.
bool DocState::isEmpty(std::uint32_t index) const {
  const Slot* s = findSlot(index);
  if (!s) return true;
  if (s->seq) return s->seq->empty();
  if (s->map) return s->map->empty();
  if (s->tree) return s->tree->liveNodes().empty();
  return true;
}

void DocState::applyOp(const Change& change, const Op& op, DiffSink* sink,
                       std::vector<UndoItem>* undo) {
  applyOp(registry_->indexOf(op.container), change, op, sink, undo);
}

// Ops carry no Lamport time of their own; it follows from their offset in the change. With a
// change starting at counter 10 and Lamport 40, the op at counter 12 gets 42. Undo facts for maps
// and trees are taken before the op is applied, since they describe what it replaces.
void DocState::applyOp(std::uint32_t index, const Change& change, const Op& op, DiffSink* sink,
                       std::vector<UndoItem>* undo) {
  const ContainerId& cid = registry_->id(index);
  OpId id{change.peer, op.counter};
  Lamport lamport = change.lamport + static_cast<Lamport>(op.counter - change.start);
  if (const auto* ins = std::get_if<SeqInsert>(&op.content)) {
    insertSeq(index, id, *ins, sink, undo);
  } else if (const auto* del = std::get_if<SeqDelete>(&op.content)) {
    eraseSeq(index, del->targets, sink, undo);
  } else if (const auto* set = std::get_if<MapSet>(&op.content)) {
    MapState& m = map(index);
    if (undo) undo->push_back(MapBefore{index, set->key, m.get(set->key)});
    // The sink hears of the write only when apply() returns true, and gets the value read back
    // from the map. The undo item above is recorded either way.
    if (m.apply(set->key, lamport, change.peer, set->value) && sink) {
      sink->map(cid, set->key, m.get(set->key));
    }
  } else if (const auto* move = std::get_if<TreeMove>(&op.content)) {
    TreeState& t = tree(index);
    if (undo) {
      UndoItem& item = undo->emplace_back(std::in_place_type<TreeBefore>);
      auto& before = std::get<TreeBefore>(item);
      before.container = index;
      before.node = move->target;
      // A node without a location leaves existed and at untouched, which tells undo that there is
      // no earlier place to return to.
      if (auto at = t.location(move->target)) {
        before.existed = true;
        before.at = *at;
      }
    }
    std::vector<TreeUpdate> updates;
    t.apply(TreeMoveRecord{lamport, id, *move}, sink ? &updates : nullptr);
    if (sink) sink->tree(cid, std::move(updates));
  }
}

// integrate() decides where the units land among concurrent ones, and that position is what the
// event reports. With neither sink nor undo the text is not copied.
void DocState::insertSeq(std::uint32_t index, const OpId& id, const SeqInsert& insert,
                         DiffSink* sink, std::vector<UndoItem>* undo) {
  const std::uint32_t pos = seq(index).integrate(id, insert);
  if (sink || undo) noteInserted(index, id, pos, insert.text, &insert.values, sink, undo);
}

// The shortcut for typing, which needs no SeqInsert. When typeAt() refuses, nothing is noted and
// the caller has to take the insertSeq() way; on success the event and undo item are the same as
// there.
bool DocState::typeSeq(std::uint32_t index, std::uint32_t pos, const OpId& id,
                       std::u16string_view text, const std::optional<OpId>& originRight,
                       DiffSink* sink, std::vector<UndoItem>* undo) {
  if (!seq(index).typeAt(pos, id, text, originRight)) return false;
  if (sink || undo) noteInserted(index, id, pos, text, nullptr, sink, undo);
  return true;
}

void DocState::noteInserted(std::uint32_t index, const OpId& id, std::uint32_t pos,
                            std::u16string_view text, const ValueList* values, DiffSink* sink,
                            std::vector<UndoItem>* undo) {
  if (undo) {
    // An insert holds text or values, and the empty text selects the values. Three units from
    // counter 20 give a span of length 3, covering 20 to 22.
    const std::size_t units = text.empty() && values ? values->size() : text.size();
    undo->push_back(SeqInserted{index, IdSpan{id.peer, id.counter, static_cast<Counter>(units)}});
  }
  if (sink)
    sink->seq(registry_->id(index), pos, 0, std::u16string(text), values ? *values : ValueList{});
}

// Spans are erased one after another, so each reported position already allows for the spans
// erased before it. Reordering the targets would change the events.
void DocState::eraseSeq(std::uint32_t index, const std::vector<IdSpan>& targets, DiffSink* sink,
                        std::vector<UndoItem>* undo) {
  SeqState& s = seq(index);
  for (const IdSpan& span : targets) {
    if (undo) {
      // The pieces must be read before erase() below, while the units are still as the delete
      // found them.
      for (const IdSpan& piece : s.piecesOf(span, true)) undo->push_back(SeqRemoved{index, piece});
    }
    if (sink) {
      const ContainerId& cid = registry_->id(index);
      s.erase(span,
              [&](std::uint32_t pos, std::uint32_t count) { sink->seq(cid, pos, count, {}, {}); });
    } else {
      s.erase(span);  // no positions to compute
    }
  }
}

void DocState::applyChange(const Change& change, DiffSink* sink) {
  for (const Op& op : change.ops) applyOp(change, op, sink, nullptr);
}

// Applies the units with counters in [first, end), cutting ops at either edge. With ops at 10
// (length 5), 15 (length 1) and 16 (length 4), the range 12 to 17 applies 12 to 15 of the first,
// the whole second and one unit of the third. Needs change.ops sorted by counter.
void DocState::applyRange(const Change& change, Counter first, Counter end, DiffSink* sink) {
  auto op = std::upper_bound(change.ops.begin(), change.ops.end(), first,
                             [](Counter c, const Op& o) { return c < o.counter; });
  // upper_bound finds the first op starting after `first`; the one before it may still contain
  // `first`.
  if (op != change.ops.begin()) --op;
  for (; op != change.ops.end() && op->counter < end; ++op) {
    Counter opEnd = op->counter + opLength(*op);
    // The op stepped back to can end at or before `first`, for example when the range starts at
    // the end of the change.
    if (opEnd <= first) continue;
    if (op->counter >= first && opEnd <= end) {
      applyOp(change, *op, sink, nullptr);
    } else {
      applyOp(change, sliceOp(*op, change.peer, std::max(first, op->counter), std::min(end, opEnd)),
              sink, nullptr);
    }
  }
}

// Ends a batch for every tree and passes on the updates they report then. Sequences and maps have
// nothing to do here.
void DocState::finishBatch(DiffSink* sink) {
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].tree) continue;
    std::vector<TreeUpdate> updates;
    slots_[i].tree->finishBatch(sink ? &updates : nullptr);
    if (sink) sink->tree(registry_->id(i), std::move(updates));
  }
}

namespace {

// Describes the change from a to b as one replaced range, found by trimming the common prefix and
// suffix. "banana" to "bandana" gives prefix 3 and suffix 3, so pos is 3, remove is 0 and the
// insert is b[3, 4), the "d". Two distant edits come out as one range spanning both.
template <typename Seq>
void seqDiff(const Seq& a, const Seq& b, std::uint32_t& pos, std::uint32_t& remove,
             std::size_t& insertFrom, std::size_t& insertTo) {
  std::size_t prefix = 0;
  std::size_t limit = std::min(a.size(), b.size());
  while (prefix < limit && a[prefix] == b[prefix]) ++prefix;
  // The suffix may not reach into the prefix. For "aa" to "aaa" the prefix takes 2, leaving 0 for
  // the suffix; without that limit the suffix would be 2 as well and `remove` would wrap below
  // zero.
  std::size_t suffix = 0;
  while (suffix < limit - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) ++suffix;
  pos = static_cast<std::uint32_t>(prefix);
  remove = static_cast<std::uint32_t>(a.size() - prefix - suffix);
  insertFrom = prefix;
  insertTo = b.size() - suffix;
}

}  // namespace

// Compares contents, not history, and reports what turns this state into `other`. Both must use
// the same registry, since slots are matched by index. A container missing on one side is treated
// as empty.
void DocState::diffTo(const DocState& other, DiffSink& sink) const {
  std::size_t count = std::max(slots_.size(), other.slots_.size());
  for (std::uint32_t i = 0; i < count; ++i) {
    const ContainerId& cid = registry_->id(i);
    switch (cid.kind) {
      case ContainerKind::kText: {
        const SeqState* a = findSeq(i);
        const SeqState* b = other.findSeq(i);
        std::u16string ta = a ? a->text() : std::u16string();
        std::u16string tb = b ? b->text() : std::u16string();
        // sink.seq() adds a diff even for an empty edit, so equal contents have to stop here. The
        // list case does the same.
        if (ta == tb) break;
        std::uint32_t pos, remove;
        std::size_t from, to;
        seqDiff(ta, tb, pos, remove, from, to);
        sink.seq(cid, pos, remove, tb.substr(from, to - from), {});
        break;
      }
      case ContainerKind::kList: {
        const SeqState* a = findSeq(i);
        const SeqState* b = other.findSeq(i);
        ValueList va = a ? a->values() : ValueList();
        ValueList vb = b ? b->values() : ValueList();
        if (va == vb) break;
        std::uint32_t pos, remove;
        std::size_t from, to;
        seqDiff(va, vb, pos, remove, from, to);
        sink.seq(cid, pos, remove, {},
                 ValueList(vb.begin() + static_cast<std::ptrdiff_t>(from),
                           vb.begin() + static_cast<std::ptrdiff_t>(to)));
        break;
      }
      case ContainerKind::kMap: {
        const MapState* a = findMap(i);
        const MapState* b = other.findMap(i);
        ValueMap ma = a ? a->entries() : ValueMap();
        ValueMap mb = b ? b->entries() : ValueMap();
        // This pass reports keys that are gone, the next one keys that are new or changed. Keys
        // with equal values are left out.
        for (const auto& [key, v] : ma) {
          auto it = mb.find(key);
          if (it == mb.end()) sink.map(cid, key, std::nullopt);
        }
        for (const auto& [key, v] : mb) {
          auto it = ma.find(key);
          if (it == ma.end() || !(it->second == v)) sink.map(cid, key, v);
        }
        break;
      }
      case ContainerKind::kTree: {
        const TreeState* a = findTree(i);
        const TreeState* b = other.findTree(i);
        // Stands in for a tree that `other` lacks. The diff is called on the target tree with this
        // state's snapshot as the old side, so swapping the two would reverse the updates.
        TreeState empty;
        std::vector<TreeUpdate> updates;
        (b ? *b : empty).diff(a ? a->snapshot() : std::map<TreeId, TreeLocation>(), &updates);
        sink.tree(cid, std::move(updates));
        break;
      }
    }
  }
}

namespace {

// Writes the children of `parent` in their sibling order, std::nullopt meaning the roots. A leaf
// gets "children":[]. It recurses once per level and relies on the tree having no cycle.
void treeJson(const TreeState& t, const std::optional<TreeId>& parent, std::string& out) {
  out += '[';
  bool first = true;
  for (const TreeId& child : t.children(parent)) {
    if (!first) out += ',';
    first = false;
    out += "{\"id\":" + jsonQuote(toString(child)) + ",\"children\":";
    treeJson(t, child, out);
    out += '}';
  }
  out += ']';
}

}  // namespace

std::string DocState::toJson() const {
  // Sorted by container name, so documents that registered the same containers in a different
  // order still give equal JSON. Empty containers are skipped, which makes a touched but empty one
  // look like one never used.
  std::map<std::string, std::string> parts;
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    if (isEmpty(i)) continue;
    const Slot& s = slots_[i];
    std::string body;
    if (s.seq && s.seq->isText()) {
      body = jsonQuote(utf16ToUtf8(s.seq->text()));
    } else if (s.seq) {
      body = Value(s.seq->values()).toJson();
    } else if (s.map) {
      body = Value(s.map->entries()).toJson();
    } else if (s.tree) {
      treeJson(*s.tree, std::nullopt, body);
    }
    parts.emplace(registry_->id(i).toString(), std::move(body));
  }
  std::string out = "{";
  bool first = true;
  for (const auto& [name, body] : parts) {
    if (!first) out += ',';
    first = false;
    out += jsonQuote(name) + ":" + body;
  }
  out += '}';
  return out;
}

void DocState::checkInvariants() const {
  for (const Slot& s : slots_) {
    if (s.seq) s.seq->checkInvariants();
    if (s.tree) s.tree->checkInvariants();
  }
}

}  // namespace velisk::crdt
