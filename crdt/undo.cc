// UndoManager: undo and redo steps built from local commits. A step keeps what
// its ops did by id (the units inserted and deleted, the previous map values
// and node locations), so undoing it later touches only what it did, wherever
// other peers' edits moved it. Units that an undo or redo puts back get new
// ids; the step stacks follow them through a remap table.
#include <algorithm>
#include <chrono>
#include <deque>
#include <utility>

#include "crdt/doc.h"
#include "doc_impl.h"

namespace velisk::crdt {

class UndoManager::Impl {
 public:
  explicit Impl(Doc& doc) : doc_(doc.impl()) {
    observer_ = doc_.observeCommits([this](const CommitRecord& r) { onCommit(r); });
  }
  ~Impl() { doc_.stopObserving(observer_); }

  bool perform(bool undo);
  void onCommit(const CommitRecord& record);

  std::int64_t mergeMs_ = 0;
  std::function<std::int64_t()> clock_ = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  std::size_t maxSteps_ = 100;
  std::vector<std::string> excluded_;
  struct Step {
    std::vector<UndoItem> items;
    std::int64_t atMs = 0;
    std::string run;  // the run of edits it belongs to (empty: none)
  };
  // What the next recorded commit joins: a run key and how young the last
  // step of that run must be.
  std::string nextRun_;
  std::int64_t nextRunMs_ = 0;
  std::deque<Step> undo_;
  std::deque<Step> redo_;

 private:
  enum class Mode { kRecord, kUndoing, kRedoing };
  std::int64_t nowMs() const { return clock_(); }
  // The current ids of the units `span` named when it was recorded.
  std::vector<IdSpan> resolve(const IdSpan& span) const;
  void revert(const UndoItem& item);

  DocImpl& doc_;
  std::uint64_t observer_ = 0;
  Mode mode_ = Mode::kRecord;
  bool lastWasUndoRedo_ = false;
  bool answered_ = false;                       // the undo or redo in progress committed its step
  std::vector<std::pair<IdSpan, OpId>> remap_;  // old units -> first new unit
  std::vector<IdSpan> insertedHere_;            // by the step being reverted
};

namespace {

// The parts of `pieces` outside every span of `cut`.
std::vector<IdSpan> subtract(std::vector<IdSpan> pieces, const std::vector<IdSpan>& cut) {
  for (const IdSpan& c : cut) {
    std::vector<IdSpan> next;
    for (const IdSpan& p : pieces) {
      Counter lo = std::max(p.start, c.start);
      Counter hi = std::min(p.start + p.length, c.start + c.length);
      if (p.peer != c.peer || lo >= hi) {
        next.push_back(p);
        continue;
      }
      if (p.start < lo) next.push_back(IdSpan{p.peer, p.start, lo - p.start});
      if (hi < p.start + p.length) next.push_back(IdSpan{p.peer, hi, p.start + p.length - hi});
    }
    pieces = std::move(next);
  }
  return pieces;
}

}  // namespace

void UndoManager::Impl::onCommit(const CommitRecord& record) {
  if (mode_ == Mode::kUndoing) {
    redo_.push_back(Step{record.items, nowMs()});
    answered_ = true;
    return;
  }
  if (mode_ == Mode::kRedoing) {
    undo_.push_back(Step{record.items, nowMs()});
    answered_ = true;
    return;
  }
  // The run named belongs to this commit alone, recorded or not.
  std::string run = std::exchange(nextRun_, {});
  std::int64_t runMs = std::exchange(nextRunMs_, 0);
  for (const auto& prefix : excluded_) {
    if (record.origin.compare(0, prefix.size(), prefix) == 0) return;
  }
  if (record.items.empty()) return;
  std::int64_t now = nowMs();
  redo_.clear();
  bool joins = false;
  if (!undo_.empty() && !lastWasUndoRedo_) {
    const Step& last = undo_.back();
    std::int64_t age = now - last.atMs;
    joins = run.empty() ? last.run.empty() && mergeMs_ > 0 && age < mergeMs_
                        : last.run == run && age < runMs;
  }
  if (joins) {
    auto& step = undo_.back();
    step.items.insert(step.items.end(), record.items.begin(), record.items.end());
    step.atMs = now;
  } else {
    undo_.push_back(Step{record.items, now, std::move(run)});
    while (undo_.size() > maxSteps_) undo_.pop_front();
  }
  lastWasUndoRedo_ = false;
}

std::vector<IdSpan> UndoManager::Impl::resolve(const IdSpan& span) const {
  for (const auto& [old, to] : remap_) {
    if (old.peer != span.peer) continue;
    Counter lo = std::max(old.start, span.start);
    Counter hi = std::min(old.start + old.length, span.start + span.length);
    if (lo >= hi) continue;
    std::vector<IdSpan> out;
    if (span.start < lo) {
      auto part = resolve(IdSpan{span.peer, span.start, lo - span.start});
      out.insert(out.end(), part.begin(), part.end());
    }
    auto moved = resolve(IdSpan{to.peer, to.counter + (lo - old.start), hi - lo});
    out.insert(out.end(), moved.begin(), moved.end());
    if (hi < span.start + span.length) {
      auto part = resolve(IdSpan{span.peer, hi, span.start + span.length - hi});
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }
  return {span};
}

void UndoManager::Impl::revert(const UndoItem& item) {
  if (const auto* ins = std::get_if<SeqInserted>(&item)) {
    (void)doc_.removeSpans(ins->container, resolve(ins->span));
  } else if (const auto* rem = std::get_if<SeqRemoved>(&item)) {
    const SeqState* s = doc_.state().findSeq(rem->container);
    if (!s) return;
    for (const IdSpan& current : resolve(rem->span)) {
      for (const IdSpan& dead : subtract(s->piecesOf(current, false), insertedHere_)) {
        OpId last{dead.peer, dead.start + dead.length - 1};
        IdSpan fresh;
        if (doc_.insertAfter(rem->container, last, s->textOf(dead), s->valuesOf(dead), &fresh)
                .isOk()) {
          remap_.emplace_back(dead, OpId{fresh.peer, fresh.start});
        }
      }
    }
  } else if (const auto* map = std::get_if<MapBefore>(&item)) {
    (void)doc_.mapSet(map->container, map->key, map->value);
  } else if (const auto* tree = std::get_if<TreeBefore>(&item)) {
    (void)doc_.treePlace(tree->container, tree->node,
                         tree->existed ? std::optional<TreeLocation>(tree->at) : std::nullopt);
  }
}

bool UndoManager::Impl::perform(bool undo) {
  auto& stack = undo ? undo_ : redo_;
  if (stack.empty() || doc_.isDetached()) return false;
  doc_.commit({});
  if (stack.empty()) return false;
  Step step = std::move(stack.back());
  stack.pop_back();
  mode_ = undo ? Mode::kUndoing : Mode::kRedoing;
  // Units the step both inserted and deleted just stay deleted.
  insertedHere_.clear();
  for (const UndoItem& item : step.items) {
    if (const auto* ins = std::get_if<SeqInserted>(&item)) {
      for (const IdSpan& span : resolve(ins->span)) insertedHere_.push_back(span);
    }
  }
  for (auto it = step.items.rbegin(); it != step.items.rend(); ++it) revert(*it);
  answered_ = false;
  doc_.commit(undo ? "undo" : "redo");
  // A step whose ops left no visible trace (text typed and deleted in one
  // commit) still takes its place on the other stack, so the stacks stay paired.
  if (!answered_) (undo ? redo_ : undo_).push_back(Step{{}, nowMs()});
  mode_ = Mode::kRecord;
  lastWasUndoRedo_ = true;
  return true;
}

UndoManager::UndoManager(Doc& doc) : impl_(std::make_unique<Impl>(doc)) {}
UndoManager::~UndoManager() = default;

void UndoManager::setMergeInterval(std::int64_t ms) { impl_->mergeMs_ = ms; }
void UndoManager::joinRun(std::string run, std::int64_t withinMs) {
  impl_->nextRun_ = std::move(run);
  impl_->nextRunMs_ = withinMs;
}
void UndoManager::setClock(std::function<std::int64_t()> nowMs) {
  impl_->clock_ = std::move(nowMs);
}
void UndoManager::setMaxUndoSteps(std::size_t steps) {
  impl_->maxSteps_ = steps;
  while (impl_->undo_.size() > steps) impl_->undo_.pop_front();
}
void UndoManager::addExcludeOriginPrefix(std::string_view prefix) {
  impl_->excluded_.emplace_back(prefix);
}
bool UndoManager::undo() { return impl_->perform(true); }
bool UndoManager::redo() { return impl_->perform(false); }
bool UndoManager::canUndo() const { return !impl_->undo_.empty(); }
bool UndoManager::canRedo() const { return !impl_->redo_.empty(); }

}  // namespace velisk::crdt
