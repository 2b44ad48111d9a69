// Rebuilds the root containers of one doc from its change events alone, so that
// a test can check the events describe every change the doc shows: local commits,
// imports and checkouts.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "crdt/doc.h"
#include "random_edits.h"

namespace velisk::crdt {

// Subscribes to `doc` (which must outlive it and must not have changed yet) and
// applies each event's diffs to plain values. Single-threaded, like the doc.
class EventMirror {
 public:
  explicit EventMirror(Doc& doc);
  ~EventMirror();
  EventMirror(const EventMirror&) = delete;
  EventMirror& operator=(const EventMirror&) = delete;

  // The state the events add up to, in the form readState() gives.
  StateView state() const;
  // Ok when a diff could be applied (positions in range, known nodes); the first
  // problem otherwise.
  const Status& status() const { return status_; }
  std::size_t events() const { return events_; }

 private:
  struct Node {
    std::optional<TreeId> parent;
    bool live = false;
  };

  void apply(const DocEvent& event);
  void applySequence(const ContainerDiff& diff);
  void applyTree(const std::vector<TreeUpdate>& updates);
  void unlink(TreeId node);
  std::vector<TreeNodeView> treeView(std::optional<TreeId> parent) const;
  void fail(const std::string& what);

  Doc& doc_;
  SubscriptionId subscription_ = 0;
  Status status_;
  std::size_t events_ = 0;
  std::map<std::string, std::u16string> texts_;
  std::map<std::string, ValueList> lists_;
  std::map<std::string, ValueMap> maps_;
  std::map<TreeId, Node> nodes_;
  std::map<std::optional<TreeId>, std::vector<TreeId>> children_;
};

}  // namespace velisk::crdt
