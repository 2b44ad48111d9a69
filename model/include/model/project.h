// The immutable view of a box that every reader uses: the Project value, its
// nodes and their metadata, and the lineage that tells which docs changed
// between two views. Node objects are shared between successive views when
// the node did not change, so pointer identity means "unchanged".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "crdt/value.h"

namespace velisk::model {

enum class NodeKind : std::uint8_t { kFolder, kDoc };

// Manuscript display settings, each read with its default when the stored
// value is not one of the allowed ones.
struct DisplaySettings {
  std::string chapterTitles = "shown";  // "shown", "several", "hidden"
  std::string sceneTitles = "hidden";   // "hidden", "shown"
  std::string sceneBreak = "rule";      // "blank", "rule", "asterism"
  std::string chapterBreak = "rule";    // "blank", "rule"
  std::optional<std::string> font;
  std::optional<std::string> chapterFont;
  bool operator==(const DisplaySettings&) const = default;
};

// The metadata fields of a node; each is stored under its own key of the
// node's data map ("meta.synopsis", ...). Absent fields are std::nullopt.
struct NodeMeta {
  std::optional<std::string> synopsis;
  std::optional<std::string> synopsisSeal;
  std::optional<std::string> synopsisIA;
  std::optional<std::string> status;
  std::optional<std::string> label;
  std::optional<std::string> sectionType;
  std::optional<bool> includeInCompile;
  std::optional<std::string> goalKind;
  std::optional<std::string> deadline;
  std::optional<std::string> sceneNumber;
  std::optional<std::string> language;
  std::optional<std::string> mode;
  std::optional<std::string> author;
  std::optional<std::string> role;
  std::optional<double> capturedAt;
  std::optional<crdt::ValueList> keywords;                       // stored as JSON text of an array
  std::optional<crdt::ValueMap> bookStyle;                       // stored as JSON text of an object
  std::optional<std::map<std::string, std::string>> labelNames;  // JSON text
  // The raw "meta.display.*" entries, by setting name; see displaySettings().
  std::optional<std::map<std::string, std::string>> display;

  bool empty() const;
  bool operator==(const NodeMeta&) const = default;
};

// The display settings a Manuscript root's metadata gives (defaults when absent).
DisplaySettings displaySettings(const NodeMeta* meta);

struct Node {
  std::string id;
  NodeKind kind = NodeKind::kFolder;
  std::string title;
  std::optional<std::string> parent;  // std::nullopt for a root
  std::vector<std::string> children;  // folders: visible children in order
  std::u16string content;             // docs: the whole scene text
  std::optional<NodeMeta> meta;       // present with at least one field
  std::optional<double> goal;

  bool isDoc() const { return kind == NodeKind::kDoc; }
  bool isFolder() const { return kind == NodeKind::kFolder; }
};

using NodePtr = std::shared_ptr<const Node>;
using NodeMapById = std::unordered_map<std::string, NodePtr>;

// The nodes of a view by id. A full rebuild makes a new base map; a text change
// makes a table that shares the base and lists the few replaced nodes in a
// small overlay, so a keystroke allocates nothing in proportion to the book.
class NodeTable {
 public:
  static constexpr std::size_t kMaxOverlay = 32;

  NodeTable() = default;
  explicit NodeTable(NodeMapById nodes);

  // The node of `id`, or nullptr.
  const NodePtr* find(const std::string& id) const;
  std::size_t size() const { return base_ ? base_->size() : 0; }
  // Calls fn(const NodePtr&) for every node, in no set order.
  template <typename Fn>
  void forEach(Fn&& fn) const {
    if (!base_) return;
    for (const auto& [id, node] : *base_) {
      const NodePtr* replaced = findInOverlay(id);
      fn(replaced ? *replaced : node);
    }
  }
  // This table with `replacements` (nodes whose ids it holds) swapped in.
  NodeTable withReplaced(const std::vector<NodePtr>& replacements) const;

 private:
  const NodePtr* findInOverlay(const std::string& id) const;
  std::shared_ptr<const NodeMapById> base_;
  std::shared_ptr<const std::vector<NodePtr>> overlay_;
};

class Lineage;

// An immutable view of a box. Cheap to share; never changes after creation.
struct Project {
  std::string rootId;
  std::string inboxId;
  std::string trashId;
  NodeTable nodes;                                // every visible node, the three roots included
  std::vector<std::string> dismissedRecurrences;  // empty when none

  // The node of `id`, or nullptr when it is not visible.
  const Node* node(const std::string& id) const;
  NodePtr nodePtr(const std::string& id) const;

  // Where this view stands in its lineage (0: not declared).
  std::shared_ptr<Lineage> lineage;
  std::uint64_t step = 0;
};

using ProjectPtr = std::shared_ptr<const Project>;

// A numbered sequence of declared views, keeping the last kMaxSteps steps.
// Each step holds the docs whose content changed since the previous step, or
// nothing for a full rebuild. Single-threaded, like the model that owns it.
class Lineage {
 public:
  static constexpr std::size_t kMaxSteps = 64;

  // Declares a new step and returns its number (the first is 1).
  std::uint64_t declare(std::optional<std::vector<std::string>> changedDocs);

  // The docs whose content changed from view `a` to view `b`: an empty list
  // when they are the same object; std::nullopt when no answer can be given
  // (undeclared views, other lineages, a is after b, steps forgotten, or a
  // full rebuild between them).
  static std::optional<std::vector<std::string>> changedBetween(const Project& a, const Project& b);

 private:
  struct Step {
    std::uint64_t number;
    std::optional<std::vector<std::string>> changedDocs;
  };
  std::vector<Step> steps_;  // oldest first, at most kMaxSteps
  std::uint64_t next_ = 1;
};

}  // namespace velisk::model
