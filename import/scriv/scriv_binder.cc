// The project file: the binder as a tree of items, the names of labels,
// statuses, keywords and collections, and the meta an item brings.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "import/scriv.h"
#include "import/xml.h"

namespace velisk::import {
namespace {

// Turns the XML of a project file into nested items and maps from id to name, then joins the two
// into the meta of one item. parseScrivx comes first: readItem keeps only the ids an item
// mentions, and the settings readers fill the maps. scrivItemMeta later resolves those ids, and
// one without a name is dropped. Optional elements may be absent; broken XML, a missing binder or
// too deep a binder fails the whole parse.
std::string trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// An absent attribute and an empty one look the same to the caller.
std::string attributeOr(XmlNode node, std::string_view name) {
  auto value = node.attribute(name);
  return value ? std::string(*value) : std::string();
}

std::optional<std::string> nonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// Takes ids from two layouts: KeywordID elements under the item, and Keyword elements under its
// MetaData, where the ID attribute goes before the text. Repeats are kept here, since
// scrivItemMeta drops them by name.
void readKeywordIds(XmlNode element, ScrivBinderItem& item) {
  auto add = [&](std::string id) {
    id = trim(id);
    if (!id.empty()) item.keywordIds.push_back(std::move(id));
  };
  for (XmlNode id : childElements(findChild(element, "Keywords"), "KeywordID")) add(textOf(id));
  XmlNode meta = findChild(element, "MetaData");
  for (XmlNode keyword : childElements(findChild(meta, "Keywords"), "Keyword")) {
    auto id = keyword.attribute("ID");
    add(id ? std::string(*id) : textOf(keyword));
  }
}

Result<ScrivBinderItem> readItem(XmlNode element, int depth) {
  // Checked before anything is read, which bounds the recursion. Top items are level 1, so an item
  // at exactly kMaxBinderDepth still passes.
  if (depth > kMaxBinderDepth) {
    return Status::corruption("binder deeper than " + std::to_string(kMaxBinderDepth) + " levels");
  }
  ScrivBinderItem item;
  auto uuid = element.attribute("UUID");
  // ID is used only when there is no UUID attribute. The result must match the BinderID values, as
  // collections are looked up by it.
  item.uuid = uuid ? std::string(*uuid) : attributeOr(element, "ID");
  item.type = attributeOr(element, "Type");
  // The title is kept as written, blanks included; the ids in keywords and collections are trimmed
  // instead.
  item.title = textOf(findChild(element, "Title"));
  XmlNode meta = findChild(element, "MetaData");
  item.labelId = nonEmpty(textOf(findChild(meta, "LabelID")));
  item.statusId = nonEmpty(textOf(findChild(meta, "StatusID")));
  std::string include = textOf(findChild(meta, "IncludeInCompile"));
  // Any other text leaves the field unset, which is not the same as false: scrivItemMeta acts only
  // on an explicit "No".
  if (include == "Yes") item.includeInCompile = true;
  if (include == "No") item.includeInCompile = false;
  readKeywordIds(element, item);
  for (XmlNode child : childElements(findChild(element, "Children"), "BinderItem")) {
    auto read = readItem(child, depth + 1);
    // One failing descendant fails every level above it, so no partial tree is returned.
    if (!read.isOk()) return read.status();
    item.children.push_back(std::move(*read));
  }
  return item;
}

// Follows group, list and entry, such as LabelSettings, Labels, Label. When an ID repeats, the
// last entry wins.
void readNames(XmlNode settings, std::string_view group, std::string_view list,
               std::string_view entry, std::map<std::string, std::string>& out) {
  for (XmlNode node : childElements(findChild(findChild(settings, group), list), entry)) {
    if (auto id = node.attribute("ID")) out[std::string(*id)] = textOf(node);
  }
}

// Keywords at any depth through Children, without recursion.
void readKeywords(XmlNode keywords, std::map<std::string, std::string>& out) {
  // Holds the lists still to be read, so deep nesting uses heap and not call stack. The last list
  // pushed is read first, which matters only when an ID repeats.
  std::vector<XmlNode> pending = {keywords};
  while (!pending.empty()) {
    XmlNode list = pending.back();
    pending.pop_back();
    for (XmlNode keyword : childElements(list, "Keyword")) {
      std::string title = trim(textOf(findChild(keyword, "Title")));
      auto id = keyword.attribute("ID");
      // A keyword without an ID or title is not recorded, but its children below are still read.
      if (id && !title.empty()) out[std::string(*id)] = title;
      if (XmlNode children = findChild(keyword, "Children")) pending.push_back(children);
    }
  }
}

// Stores the relation turned round: the key is the binder item and the value the titles of its
// collections, so one lookup by uuid is enough later.
void readCollections(XmlNode root, std::map<std::string, std::vector<std::string>>& out) {
  for (XmlNode collection : childElements(findChild(root, "Collections"), "Collection")) {
    if (findChild(collection, "SearchSettings")) continue;
    XmlNode titleNode = findChild(collection, "Title");
    // A Title element goes before the attribute even when it is empty, and the collection is then
    // skipped.
    std::string title = trim(titleNode ? textOf(titleNode) : attributeOr(collection, "Title"));
    if (title.empty()) continue;
    for (XmlNode id : childElements(findChild(collection, "BinderIDs"), "BinderID")) {
      std::string binderId = trim(textOf(id));
      if (!binderId.empty()) out[binderId].push_back(title);
    }
  }
}

}  // namespace

bool ScrivBinderItem::isFolder() const {
  // A Text item with children counts as a folder, and the ending covers "Folder" as well as
  // "DraftFolder" and "TrashFolder".
  return !children.empty() || std::string_view(type).ends_with("Folder");
}

Result<ScrivProject> parseScrivx(std::string_view text) {
  auto tree = XmlTree::parse(text);
  if (!tree.isOk()) return tree.status();
  XmlNode root = tree->root();
  // A document whose root is the Binder itself is accepted too.
  XmlNode binder = root.name() == "Binder" ? root : findChild(root, "Binder");
  if (!binder) return Status::corruption("no Binder in .scrivx");
  ScrivProject project;
  for (XmlNode element : childElements(binder, "BinderItem")) {
    auto item = readItem(element, 1);
    if (!item.isOk()) return item.status();
    project.items.push_back(std::move(*item));
  }
  XmlNode settings = findChild(root, "Settings");
  // Label and status groups may sit in Settings or directly under the root. Keywords and
  // collections are read from the root in both cases.
  if (!settings) settings = root;
  readNames(settings, "LabelSettings", "Labels", "Label", project.settings.labels);
  readNames(settings, "StatusSettings", "StatusItems", "Status", project.settings.statuses);
  readKeywords(findChild(root, "Keywords"), project.settings.keywords);
  readCollections(root, project.settings.collections);
  return project;
}

model::NodeMeta scrivItemMeta(const ScrivBinderItem& item, const ScrivSettings& settings,
                              std::string_view synopsis) {
  model::NodeMeta meta;
  if (!synopsis.empty()) meta.synopsis = std::string(synopsis);
  auto name = [](const std::map<std::string, std::string>& names,
                 const std::optional<std::string>& id) -> std::optional<std::string> {
    if (!id) return std::nullopt;
    auto found = names.find(*id);
    if (found == names.end()) return std::nullopt;
    return found->second;
  };
  meta.label = name(settings.labels, item.labelId);
  meta.status = name(settings.statuses, item.statusId);
  std::vector<std::string> keywords;
  // Compares names and not ids, so two ids with the same title give one keyword, in the order
  // first met.
  auto addDistinct = [&](const std::string& keyword) {
    if (std::find(keywords.begin(), keywords.end(), keyword) == keywords.end()) {
      keywords.push_back(keyword);
    }
  };
  for (const std::string& id : item.keywordIds) {
    if (auto found = settings.keywords.find(id); found != settings.keywords.end()) {
      addDistinct(found->second);
    }
  }
  if (auto found = settings.collections.find(item.uuid); found != settings.collections.end()) {
    keywords.insert(keywords.end(), found->second.begin(), found->second.end());
  }
  // Left unset when there are none, so an item that brings nothing has an empty meta.
  if (!keywords.empty()) meta.keywords = crdt::ValueList(keywords.begin(), keywords.end());
  // An unset optional does not equal false, so only an explicit "No" on an item that is not a
  // folder is carried over.
  if (!item.isFolder() && item.includeInCompile == false) meta.includeInCompile = false;
  return meta;
}

}  // namespace velisk::import
