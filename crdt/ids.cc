// Container ids and the lengths of op log records.
#include <charconv>

#include "crdt/change.h"
#include "crdt/doc.h"

namespace velisk::crdt {

std::string_view containerKindName(ContainerKind kind) {
  switch (kind) {
    case ContainerKind::kMap:
      return "Map";
    case ContainerKind::kList:
      return "List";
    case ContainerKind::kText:
      return "Text";
    case ContainerKind::kTree:
      return "Tree";
  }
  // Reached only by a value that no case names; such a kind prints as Map.
  return "Map";
}

ContainerId ContainerId::root(std::string_view name, ContainerKind kind) {
  ContainerId id;
  id.rootName = std::string(name);
  id.kind = kind;
  return id;
}

std::string ContainerId::toString() const {
  std::string out = "cid:";
  out += op ? crdt::toString(*op) : "root-" + rootName;
  out += ':';
  out += containerKindName(kind);
  return out;
}

// Reverses toString(). Splitting at the last colon lets a root name hold colons itself:
// "cid:root-a:b:Text" gives the name "a:b" and the kind Text.
std::optional<ContainerId> ContainerId::parse(std::string_view text) {
  if (text.substr(0, 4) != "cid:") return std::nullopt;
  auto colon = text.rfind(':');
  // "cid:Text" has only the prefix's colon, at 3; without this check, colon - 4 below would wrap
  // around.
  if (colon < 4) return std::nullopt;
  std::string_view kindName = text.substr(colon + 1);
  std::string_view body = text.substr(4, colon - 4);
  ContainerId id;
  bool known = false;
  for (auto kind :
       {ContainerKind::kMap, ContainerKind::kList, ContainerKind::kText, ContainerKind::kTree}) {
    if (containerKindName(kind) == kindName) {
      id.kind = kind;
      known = true;
    }
  }
  if (!known) return std::nullopt;
  if (body.substr(0, 5) == "root-") {
    id.rootName = std::string(body.substr(5));
    return id;
  }
  auto op = parseOpId(body);
  if (!op) return std::nullopt;
  id.op = *op;
  return id;
}

Counter opLength(const Op& op) {
  if (const auto* insert = std::get_if<SeqInsert>(&op.content)) {
    // Units are counted from `values` only when `text` is empty, so an insert with neither has
    // length 0.
    return static_cast<Counter>(insert->text.empty() ? insert->values.size() : insert->text.size());
  }
  if (const auto* del = std::get_if<SeqDelete>(&op.content)) {
    Counter total = 0;
    // Spans of 3 and 2 units consume 5 counters.
    for (const auto& span : del->targets) total += span.length;
    return total;
  }
  return 1;
}

Counter changeEnd(const Change& change) {
  if (change.ops.empty()) return change.start;
  // Looks only at the last op, so it relies on ops being in counter order: a last op at counter 7
  // with 3 units gives 10.
  return change.ops.back().counter + opLength(change.ops.back());
}

}  // namespace velisk::crdt
