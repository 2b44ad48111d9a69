// A small generator of histories and sequence states for the encoding tests:
// changes are built op by op the way the engine records them (counters
// contiguous, lamports increasing, deps on the previous op).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "crdt/change.h"
#include "encoding.h"

namespace velisk::crdt::encoding::testing {

inline ContainerId rootText(const std::string& name = "body") {
  return ContainerId{name, std::nullopt, ContainerKind::kText};
}
inline ContainerId rootList(const std::string& name = "items") {
  return ContainerId{name, std::nullopt, ContainerKind::kList};
}
inline ContainerId rootTree(const std::string& name = "binder") {
  return ContainerId{name, std::nullopt, ContainerKind::kTree};
}
inline ContainerId nodeMap(OpId node) { return ContainerId{"", node, ContainerKind::kMap}; }

// Appends changes to a history; each change depends on the last op of the
// history (or on `deps` when given).
class HistoryBuilder {
 public:
  // Starts a change of `peer`; its ops follow with add().
  HistoryBuilder& change(PeerId peer, std::int64_t timestamp = 1700000000,
                         std::optional<Frontiers> deps = std::nullopt) {
    Change c;
    c.peer = peer;
    c.start = next_[peer];
    c.lamport = lamport_;
    c.timestamp = timestamp;
    c.deps = deps ? *deps : last_;
    changes_.push_back(std::move(c));
    return *this;
  }
  HistoryBuilder& add(ContainerId container, OpContent content) {
    Change& c = changes_.back();
    Op op{std::move(container), next_[c.peer], std::move(content)};
    const Counter length = opLength(op);
    next_[c.peer] += length;
    lamport_ += static_cast<Lamport>(length);
    if (length > 0) last_ = {OpId{c.peer, next_[c.peer] - 1}};
    c.ops.push_back(std::move(op));
    return *this;
  }
  // Appends units to the last op (a SeqInsert of text) of the current change.
  void extendLast(const std::u16string& text) {
    Change& c = changes_.back();
    std::get<SeqInsert>(c.ops.back().content).text += text;
    next_[c.peer] += static_cast<Counter>(text.size());
    lamport_ += static_cast<Lamport>(text.size());
    last_ = {OpId{c.peer, next_[c.peer] - 1}};
  }
  std::vector<Change>& changesMut() { return changes_; }
  // The id the next op of `peer` will have.
  OpId nextId(PeerId peer) { return {peer, next_[peer]}; }
  const std::vector<Change>& changes() const { return changes_; }

 private:
  std::vector<Change> changes_;
  std::map<PeerId, Counter> next_;
  Lamport lamport_ = 0;
  Frontiers last_;
};

inline SeqInsert textInsert(std::u16string text, std::optional<OpId> left = std::nullopt,
                            std::optional<OpId> right = std::nullopt) {
  return SeqInsert{left, right, std::move(text), {}};
}

// One peer editing one sequence (Text, or List with `values` in place of
// text) the way an engine would record it: runs split where edits land, inserts
// and deletes appended to the builder's current change, and a typed run that
// continues the previous insert merged into it.
class SeqEditor {
 public:
  SeqEditor(HistoryBuilder& history, ContainerId container, PeerId peer)
      : history_(history), container_(std::move(container)), peer_(peer) {}

  void insert(std::size_t pos, const std::u16string& text) {
    if (text.empty()) return;
    const std::size_t at = splitAtVisible(pos);  // runs_[at..] follow the insertion point
    std::optional<OpId> left;
    if (at > 0) left = lastUnit(runs_[at - 1]);
    std::optional<OpId> right;
    if (at < runs_.size()) right = runs_[at].id;
    const OpId id = history_.nextId(peer_);
    Change& change = history_.changesMut().back();
    SeqInsert* last =
        change.ops.empty() ? nullptr : std::get_if<SeqInsert>(&change.ops.back().content);
    const bool continues = last != nullptr && change.ops.back().container == container_ && at > 0 &&
                           lastUnit(runs_[at - 1]) == OpId{peer_, id.counter - 1} &&
                           runs_[at - 1].originRight == right && !runs_[at - 1].deleted;
    if (continues) {
      runs_[at - 1].length += static_cast<std::uint32_t>(text.size());
      texts_[at - 1] += text;
      history_.extendLast(text);
      return;
    }
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(at),
                 SeqRun{id, static_cast<std::uint32_t>(text.size()), left, right, false});
    texts_.insert(texts_.begin() + static_cast<std::ptrdiff_t>(at), text);
    history_.add(container_, SeqInsert{left, right, text, {}});
  }

  void remove(std::size_t pos, std::size_t len) {
    if (len == 0) return;
    const std::size_t from = splitAtVisible(pos);
    const std::size_t to = splitAtVisible(pos + len);
    std::vector<IdSpan> targets;
    for (std::size_t i = from; i < to; ++i) {
      if (runs_[i].deleted) continue;
      runs_[i].deleted = true;
      const IdSpan span{runs_[i].id.peer, runs_[i].id.counter,
                        static_cast<Counter>(runs_[i].length)};
      if (!targets.empty() && targets.back().peer == span.peer &&
          targets.back().start + targets.back().length == span.start) {
        targets.back().length += span.length;
      } else {
        targets.push_back(span);
      }
    }
    history_.add(container_, SeqDelete{std::move(targets)});
  }

  SeqStateRecord state() const {
    SeqStateRecord record{container_, runs_, {}, {}};
    for (const std::u16string& t : texts_) record.text += t;
    return record;
  }

  std::u16string visibleText() const {
    std::u16string out;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      if (!runs_[i].deleted) out += texts_[i];
    }
    return out;
  }

 private:
  static OpId lastUnit(const SeqRun& run) {
    return {run.id.peer, run.id.counter + static_cast<Counter>(run.length) - 1};
  }
  // Splits so that a run boundary falls after `pos` visible units (tombstones
  // right after them stay after the boundary); returns the index of the first
  // run after it.
  std::size_t splitAtVisible(std::size_t pos) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      if (seen == pos) return i;
      if (runs_[i].deleted) continue;
      if (seen + runs_[i].length <= pos) {
        seen += runs_[i].length;
        continue;
      }
      const std::uint32_t keep = static_cast<std::uint32_t>(pos - seen);
      SeqRun tail = runs_[i];
      tail.id.counter += static_cast<Counter>(keep);
      tail.length -= keep;
      tail.originLeft = OpId{runs_[i].id.peer, tail.id.counter - 1};
      runs_[i].length = keep;
      std::u16string tailText = texts_[i].substr(keep);
      texts_[i].resize(keep);
      runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
      texts_.insert(texts_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tailText));
      return i + 1;
    }
    return runs_.size();
  }

  HistoryBuilder& history_;
  ContainerId container_;
  PeerId peer_;
  std::vector<SeqRun> runs_;
  std::vector<std::u16string> texts_;
};

}  // namespace velisk::crdt::encoding::testing
