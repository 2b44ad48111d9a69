// Reading the tree archive back into a tree, with what annotations.json kept.
#include "import/tree_archive.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <variant>

#include "import/markdown.h"
#include "import/names.h"
#include "import/plain.h"
#include "import/safe_input.h"
#include "import/tree.h"
#include "model/markup.h"

namespace velisk::import {
namespace {

// Rebuilds an import tree from a list of paths and a callback that reads them. treeArchiveSource
// makes two passes: the JSON files come first, so that annotations are at hand whatever the order
// of the paths, then each scene is placed in nested Folder maps keyed by position. flatten turns
// those maps into ordered ImportNode lists, one for the manuscript and one for the inbox.
// isTreeArchive judges by the paths alone and reads nothing.
constexpr std::string_view kAnnotations = "annotations.json";
constexpr std::string_view kBook = "book.json";
constexpr std::string_view kBookStyle = "book-style.json";
constexpr std::string_view kInbox = "inbox";
constexpr std::string_view kUntitledName = "sans-titre";

// A final slash adds no segment, but a doubled one does: "a//b" gives "a", "" and "b". positioned
// then refuses the empty one. The views point into the caller's path.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    out.push_back(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return out;
}

// "NN title": the position (two digits or more) and the safe title.
bool positioned(std::string_view segment, long* position, std::string* title) {
  std::size_t digits = 0;
  while (digits < segment.size() && std::isdigit(static_cast<unsigned char>(segment[digits]))) {
    ++digits;
  }
  // "01 Arrival" gives 1 and "Arrival", while "7 One" and "01Arrival" are refused. The limit of
  // nine digits keeps std::stol in range even where long has 32 bits.
  if (digits < 2 || digits > 9 || digits >= segment.size() || segment[digits] != ' ') return false;
  if (position) *position = std::stol(std::string(segment.substr(0, digits)));
  if (title) *title = std::string(segment.substr(digits + 1));
  return true;
}

bool isMarkdownFile(std::string_view path) { return asciiLower(path).ends_with(".md"); }

bool isSceneFile(std::string_view path) {
  std::vector<std::string_view> parts = segments(path);
  if (parts.empty()) return false;
  // "inbox" needs no number, but counts as the inbox only when something follows it; every other
  // segment must be positioned.
  std::size_t first = parts.size() > 1 && parts[0] == kInbox ? 1 : 0;
  for (std::size_t i = first; i < parts.size(); ++i) {
    if (!positioned(parts[i], nullptr, nullptr)) return false;
  }
  return first < parts.size();
}

// A JSON value as a document value (numbers as doubles, text sanitised).
crdt::Value valueOf(const nlohmann::json& j) {
  if (j.is_boolean()) return crdt::Value(j.get<bool>());
  if (j.is_number()) return crdt::Value(j.get<double>());
  if (j.is_string()) return crdt::Value(sanitizeUtf8(j.get<std::string>()));
  if (j.is_array()) {
    crdt::ValueList list;
    for (const nlohmann::json& item : j) list.push_back(valueOf(item));
    return crdt::Value(std::move(list));
  }
  if (j.is_object()) {
    crdt::ValueMap map;
    for (const auto& [key, item] : j.items()) map.emplace(sanitizeUtf8(key), valueOf(item));
    return crdt::Value(std::move(map));
  }
  // Null, and whatever else matched no case above, becomes a default value.
  return crdt::Value();
}

// What annotations.json holds for one path. An empty title means that none was given, whereas an
// empty synopsis differs from an absent one. Each note pairs an offset in UTF-16 units with its
// text.
struct Annotation {
  std::string title;
  std::optional<std::string> synopsis;
  std::vector<std::pair<std::size_t, std::u16string>> notes;
};

std::map<std::string, Annotation> readAnnotations(std::string_view bytes) {
  std::map<std::string, Annotation> out;
  // With exceptions turned off, broken JSON gives a discarded value that is not an object, so the
  // result is an empty map and the import goes on without annotations.
  nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
  if (!doc.is_object() || !doc.contains("nodes") || !doc["nodes"].is_array()) return out;
  for (const nlohmann::json& node : doc["nodes"]) {
    if (!node.is_object() || !node.contains("path") || !node["path"].is_string()) continue;
    Annotation a;
    if (node.contains("title") && node["title"].is_string()) a.title = node["title"];
    if (node.contains("synopsis") && node["synopsis"].is_string()) a.synopsis = node["synopsis"];
    if (node.contains("notes") && node["notes"].is_array()) {
      for (const nlohmann::json& note : node["notes"]) {
        // A negative or fractional offset fails the unsigned test, and that note alone is skipped.
        if (!note.is_object() || !note.contains("at") || !note["at"].is_number_unsigned() ||
            !note.contains("text") || !note["text"].is_string()) {
          continue;
        }
        a.notes.emplace_back(note["at"].get<std::size_t>(),
                             model::utf8ToUtf16(sanitizeUtf8(note["text"].get<std::string>())));
      }
    }
    // Keys are archive paths as written: a folder's ends in "/", and "" is the root. A path listed
    // twice keeps its last entry.
    out[sanitizeUtf8(node["path"].get<std::string>())] = std::move(a);
  }
  return out;
}

// The notes put back where they were taken from (offsets past the end clamp).
std::string withNotes(const std::string& text, const Annotation& a) {
  if (a.notes.empty()) return text;
  // The text is widened because the offsets count UTF-16 units, not bytes.
  std::u16string wide = model::utf8ToUtf16(text);
  std::size_t inserted = 0;
  for (const auto& [at, note] : a.notes) {
    // Offsets refer to the text without notes, so earlier insertions are added: with notes of 4
    // units at 3 and 5, the second goes in at 5 + 4 = 9. The sum relies on notes listed in
    // ascending order.
    std::size_t position = std::min(wide.size(), at + inserted);
    wide.insert(position, note);
    inserted += note.size();
  }
  return model::utf16ToUtf8(wide);
}

// A folder while the tree is being built. The map sorts children by their number, whatever the
// order of the paths, and gaps between numbers do no harm.
struct Folder {
  std::string path;  // "01 Part/" (with the final "/")
  std::string title;
  std::map<long, std::variant<std::unique_ptr<Folder>, ImportNode>> children;
};

void applyAnnotation(ImportNode& node, const std::map<std::string, Annotation>& notes,
                     const std::string& path) {
  auto it = notes.find(path);
  if (it == notes.end()) return;
  // An annotated title wins over the one from the file or folder name, since a name on disk may
  // have lost characters: "a-b- c-" stands for "a/b: c?".
  if (!it->second.title.empty()) node.title = it->second.title;
  if (it->second.synopsis) {
    if (!node.meta) node.meta.emplace();
    node.meta->synopsis = it->second.synopsis;
  }
  if (!node.isFolder()) node.text = withNotes(node.text, it->second);
}

// Empties the folder as it goes: scenes are moved out, so each Folder can be flattened once.
// Scenes were annotated when they were read; subfolders get their annotations here.
std::vector<ImportNode> flatten(Folder& folder, const std::map<std::string, Annotation>& notes) {
  std::vector<ImportNode> out;
  for (auto& [position, child] : folder.children) {
    (void)position;
    if (auto* sub = std::get_if<std::unique_ptr<Folder>>(&child)) {
      ImportNode node;
      node.kind = model::NodeKind::kFolder;
      node.title = (*sub)->title;
      node.children = flatten(**sub, notes);
      applyAnnotation(node, notes, (*sub)->path);
      out.push_back(std::move(node));
    } else {
      out.push_back(std::move(std::get<ImportNode>(child)));
    }
  }
  return out;
}

// A scene file: "# title" and a blank line when titled, the text, a line feed.
ImportNode sceneOf(std::string_view bytes) {
  // Newlines are normalised first, since the steps below look for a line feed alone.
  std::string text = normalizeNewlines(decodeText(bytes));
  ImportNode scene;
  scene.kind = model::NodeKind::kDoc;
  // "# Idea\n\nA loose note.\n" gives the title "Idea" and the text "A loose note.". Without the
  // heading the title stays empty.
  if (text.starts_with("# ")) {
    std::size_t eol = text.find('\n');
    scene.title = text.substr(2, eol == std::string::npos ? std::string::npos : eol - 2);
    text = eol == std::string::npos ? "" : text.substr(eol + 1);
    if (text.starts_with('\n')) text.erase(0, 1);
  }
  // One line feed is removed, the one that ends the file; further ones belong to the text.
  if (text.ends_with('\n')) text.pop_back();
  scene.text = std::move(text);
  return scene;
}

}  // namespace

// One Markdown file outside the naming scheme refuses the whole list, and at least one scene is
// needed. Other file types and a top-level README.md have no say.
bool isTreeArchive(const std::vector<std::string>& paths) {
  bool scene = false;
  for (const std::string& path : paths) {
    if (!isMarkdownFile(path) || path == "README.md") continue;
    if (!isSceneFile(path)) return false;
    scene = true;
  }
  return scene;
}

Result<ImportSource> treeArchiveSource(
    const std::vector<std::string>& paths,
    const std::function<Result<std::string>(const std::string& path)>& read,
    std::string_view fallbackName) {
  std::map<std::string, Annotation> notes;
  auto tree = std::make_shared<ImportTree>();
  for (const std::string& path : paths) {
    if (path == kAnnotations) {
      auto bytes = read(path);
      if (!bytes) return bytes.status();
      notes = readAnnotations(*bytes);
    } else if (path == kBook || path == kBookStyle) {
      auto bytes = read(path);
      if (!bytes) return bytes.status();
      nlohmann::json doc = nlohmann::json::parse(*bytes, nullptr, false);
      // Unusable JSON in the book files is passed over, but a failed read ends the import.
      if (!doc.is_object()) continue;
      if (!tree->rootMeta) tree->rootMeta.emplace();
      if (path == kBook && doc.contains("author") && doc["author"].is_string()) {
        tree->rootMeta->author = sanitizeUtf8(doc["author"].get<std::string>());
      } else if (path == kBookStyle) {
        tree->rootMeta->bookStyle = valueOf(doc).asMap();
      }
    }
  }
  Folder manuscript, inbox;
  for (const std::string& path : paths) {
    if (!isMarkdownFile(path) || path == "README.md" || !isSceneFile(path)) continue;
    std::vector<std::string_view> parts = segments(path);
    bool inInbox = parts.size() > 1 && parts[0] == kInbox;
    Folder* folder = inInbox ? &inbox : &manuscript;
    std::string prefix = inInbox ? "inbox/" : "";
    // The last segment is the scene file itself, so the loop stops before it and makes or enters
    // one folder per segment.
    for (std::size_t i = inInbox ? 1 : 0; i + 1 < parts.size(); ++i) {
      long position = 0;
      std::string title;
      positioned(parts[i], &position, &title);
      prefix += std::string(parts[i]) + "/";
      auto& slot = folder->children[position];
      // A new slot holds the variant's first alternative, a null pointer, hence the second test:
      // it tells a fresh slot from a folder made for an earlier path.
      if (!std::holds_alternative<std::unique_ptr<Folder>>(slot) ||
          !std::get<std::unique_ptr<Folder>>(slot)) {
        auto sub = std::make_unique<Folder>();
        sub->path = prefix;
        // The placeholder name stands for a folder without a title.
        sub->title = title == kUntitledName ? "" : nfcName(title);
        slot = std::move(sub);
      }
      folder = std::get<std::unique_ptr<Folder>>(slot).get();
    }
    long position = 0;
    // The title in the file name is not asked for: a scene's title comes from its heading or its
    // annotation.
    positioned(parts.back(), &position, nullptr);
    auto bytes = read(path);
    if (!bytes) return bytes.status();
    ImportNode scene = sceneOf(*bytes);
    applyAnnotation(scene, notes, path);
    if (!folder->children.count(position)) folder->children[position] = std::move(scene);
  }
  tree->nodes = flatten(manuscript, notes);
  tree->inbox = flatten(inbox, notes);
  ImportSource source;
  source.kind = SourceKind::kTree;
  source.name = std::string(fallbackName);
  // The root's annotated title names the source, except "Manuscript", which is treated as no name
  // and leaves the fallback.
  if (auto root = notes.find("");
      root != notes.end() && !root->second.title.empty() && root->second.title != "Manuscript") {
    source.name = nfcName(root->second.title);
  }
  if (auto root = notes.find(""); root != notes.end() && root->second.synopsis) {
    if (!tree->rootMeta) tree->rootMeta.emplace();
    tree->rootMeta->synopsis = root->second.synopsis;
  }
  source.tree = std::move(tree);
  return source;
}

}  // namespace velisk::import
