// A project's files to a tree: the project file chosen, each file sorted by
// its path into a document's content, synopsis or notes, the binder walked
// into folders and docs, and the documents the binder does not list gathered
// in a folder of their own.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "import/names.h"
#include "import/rtf.h"
#include "import/scriv.h"

namespace velisk::import {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::size_t segments(std::string_view path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) + 1;
}

// The project file: the ".scrivx" with the fewest path segments, then the
// first by path.
const ScrivFile* projectFile(const std::vector<ScrivFile>& files) {
  const ScrivFile* best = nullptr;
  for (const ScrivFile& file : files) {
    if (!lower(file.path).ends_with(".scrivx")) continue;
    if (!best || segments(file.path) < segments(best->path) ||
        (segments(file.path) == segments(best->path) && file.path < best->path)) {
      best = &file;
    }
  }
  return best;
}

// The project folder: up to and including the first segment ending ".scriv",
// else the project file's folder ("" at the top).
std::string projectFolder(std::string_view path) {
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) break;
    if (lower(path.substr(start, slash - start)).ends_with(".scriv")) {
      return std::string(path.substr(0, slash + 1));
    }
    start = slash + 1;
  }
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? "" : std::string(path.substr(0, slash + 1));
}

struct Texts {
  std::map<std::string, std::string> content;  // by upper-case id
  std::map<std::string, std::string> synopsis;
  std::map<std::string, std::string> notes;
  std::map<std::string, std::map<std::string, ScrivComment>> comments;
  std::vector<std::string> order;  // ids in the order first seen
};

void put(std::map<std::string, std::string>& map, Texts& texts, const std::string& id,
         std::string text) {
  if (id.empty()) return;
  if (!texts.content.contains(id) && !texts.synopsis.contains(id) && !texts.notes.contains(id) &&
      !texts.comments.contains(id)) {
    texts.order.push_back(id);
  }
  map[id] = std::move(text);
}

// "files/data/<id>/<name>" or "files/docs/<name>" at the start or after a "/".
std::size_t filesAt(const std::string& low, std::string_view kind) {
  std::string needle = "files/" + std::string(kind) + "/";
  if (low.starts_with(needle)) return needle.size();
  std::size_t at = low.find("/" + needle);
  return at == std::string::npos ? std::string::npos : at + 1 + needle.size();
}

// "files/data/<id>/content.comments" or "files/docs/<id>.comments".
void sortComments(const std::string& rel, const std::string& low, const std::string& text,
                  Texts& texts) {
  std::string id;
  if (std::size_t data = filesAt(low, "data"); data != std::string::npos) {
    std::size_t slash = low.find('/', data);
    if (slash == std::string::npos || low.substr(slash + 1) != "content.comments") return;
    id = upper(rel.substr(data, slash - data));
  } else if (std::size_t docs = filesAt(low, "docs"); docs != std::string::npos) {
    std::string name = rel.substr(docs);
    if (name.find('/') != std::string::npos) return;
    id = upper(name.substr(0, name.size() - 9));
  }
  if (id.empty()) return;
  if (!texts.content.contains(id) && !texts.synopsis.contains(id) && !texts.notes.contains(id) &&
      !texts.comments.contains(id)) {
    texts.order.push_back(id);
  }
  texts.comments[id] = parseScrivComments(text);
}

void sortFile(const std::string& rel, const std::string& text, Texts& texts) {
  std::string low = lower(rel);
  if (low.find(".snapshots/") != std::string::npos ||
      low.find("/snapshots/") != std::string::npos) {
    return;  // snapshots are not read here
  }
  if (low.ends_with(".comments")) {
    sortComments(rel, low, text, texts);
    return;
  }
  if (std::size_t data = filesAt(low, "data"); data != std::string::npos) {
    std::size_t slash = low.find('/', data);
    if (slash == std::string::npos) return;
    std::string id = upper(rel.substr(data, slash - data));
    std::string name = low.substr(slash + 1);
    if (name == "notes.rtf") put(texts.notes, texts, id, rtfToMarkdown(text));
    if (name == "synopsis.txt") put(texts.synopsis, texts, id, text);
    if (name == "content.rtf") put(texts.content, texts, id, rtfToMarkdown(text));
    return;
  }
  if (std::size_t docs = filesAt(low, "docs"); docs != std::string::npos) {
    std::string name = low.substr(docs);
    std::string id = upper(rel.substr(docs));
    if (name.find('/') != std::string::npos) return;
    if (name.ends_with("_notes.rtf")) {
      put(texts.notes, texts, id.substr(0, id.size() - 10), rtfToMarkdown(text));
    } else if (name.ends_with("_synopsis.txt")) {
      put(texts.synopsis, texts, id.substr(0, id.size() - 13), text);
    } else if (name.ends_with(".rtf")) {
      put(texts.content, texts, id.substr(0, id.size() - 4), rtfToMarkdown(text));
    } else if (name.ends_with(".txt")) {
      put(texts.content, texts, id.substr(0, id.size() - 4), text);
    }
  }
}

std::string lookup(const std::map<std::string, std::string>& map, const std::string& id) {
  auto found = map.find(upper(id));
  return found == map.end() ? std::string() : found->second;
}

class TreeBuilder {
 public:
  TreeBuilder(const Texts& texts, const ScrivSettings& settings)
      : texts_(texts), settings_(settings) {}

  // The item's own text as a doc, or nothing when it has none.
  std::optional<ImportNode> ownText(const ScrivBinderItem& item) {
    std::string content = lookup(texts_.content, item.uuid);
    std::string notes = lookup(texts_.notes, item.uuid);
    if (content.empty() && notes.empty() && !texts_.comments.contains(upper(item.uuid))) {
      return std::nullopt;
    }
    return doc(item, content, notes);
  }

  Result<ImportNode> node(const ScrivBinderItem& item, const std::string& parentId) {
    if (item.uuid.empty()) return Status::corruption("binder item without UUID under " + parentId);
    if (!item.isFolder()) {
      return doc(item, lookup(texts_.content, item.uuid), lookup(texts_.notes, item.uuid));
    }
    ImportNode folder;
    folder.kind = model::NodeKind::kFolder;
    folder.title = item.title;
    model::NodeMeta meta = scrivItemMeta(item, settings_, lookup(texts_.synopsis, item.uuid));
    meta.includeInCompile.reset();
    if (!meta.empty()) folder.meta = meta;
    if (auto own = ownText(item)) folder.children.push_back(std::move(*own));
    for (const ScrivBinderItem& child : item.children) {
      auto built = node(child, item.uuid);
      if (!built.isOk()) return built.status();
      folder.children.push_back(std::move(*built));
    }
    return folder;
  }

 private:
  ImportNode doc(const ScrivBinderItem& item, const std::string& content,
                 const std::string& notes) {
    ImportNode doc;
    doc.title = item.title;
    auto found = texts_.comments.find(upper(item.uuid));
    static const std::map<std::string, ScrivComment> kNone;
    doc.text = scrivDocumentText(
        content, notes, found == texts_.comments.end() ? kNone : found->second, footnotes_);
    model::NodeMeta meta = scrivItemMeta(item, settings_, lookup(texts_.synopsis, item.uuid));
    if (!meta.empty()) doc.meta = meta;
    return doc;
  }

  const Texts& texts_;
  const ScrivSettings& settings_;
  int footnotes_ = 0;
};

void binderIds(const std::vector<ScrivBinderItem>& items, std::set<std::string>& ids) {
  for (const ScrivBinderItem& item : items) {
    ids.insert(upper(item.uuid));
    binderIds(item.children, ids);
  }
}

// The documents whose files the binder does not list, sorted, untitled.
ScrivBinderItem recoveredFolder(const Texts& texts, const std::vector<ScrivBinderItem>& items,
                                std::string_view title) {
  std::set<std::string> listed;
  binderIds(items, listed);
  ScrivBinderItem folder;
  folder.uuid = std::string(kRecoveredFolderUuid);
  folder.type = "Folder";
  folder.title = std::string(title);
  std::vector<std::string> ids;
  for (const std::string& id : texts.order) {
    if (!listed.contains(id)) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  for (const std::string& id : ids) folder.children.push_back({id, "Text", ""});
  return folder;
}

std::string projectName(const ScrivFile& file, const std::string& folder) {
  std::string base = folder.empty() ? file.path : folder.substr(0, folder.size() - 1);
  if (!lower(base).ends_with(".scriv")) base = file.path;
  std::size_t slash = base.rfind('/');
  std::string name = titleFromFileName(slash == std::string::npos ? base : base.substr(slash + 1));
  if (lower(name).ends_with(".scrivx")) name = name.substr(0, name.size() - 7);
  return name.empty() ? "Scrivener" : name;
}

}  // namespace

Result<std::optional<ScrivRead>> scrivTree(const std::vector<ScrivFile>& files,
                                           std::string_view recoveredTitle) {
  const ScrivFile* scrivx = projectFile(files);
  if (!scrivx) return std::optional<ScrivRead>();
  auto project = parseScrivx(scrivx->text);
  if (!project.isOk()) return project.status();
  std::string folder = projectFolder(scrivx->path);
  Texts texts;
  for (const ScrivFile& file : files) {
    if (file.path.starts_with(folder)) sortFile(file.path.substr(folder.size()), file.text, texts);
  }
  ScrivBinderItem recovered = recoveredFolder(texts, project->items, recoveredTitle);
  ScrivRead read;
  read.name = projectName(*scrivx, folder);
  read.recovered = static_cast<std::int64_t>(recovered.children.size());
  if (!recovered.children.empty()) project->items.push_back(std::move(recovered));

  TreeBuilder builder(texts, project->settings);
  std::vector<ImportNode> draft, others;
  for (const ScrivBinderItem& item : project->items) {
    bool isDraft = item.type == "DraftFolder";
    bool isTrash = item.type == "TrashFolder";
    if (!isDraft && !isTrash) {
      auto built = builder.node(item, "root");
      if (!built.isOk()) return built.status();
      others.push_back(std::move(*built));
      continue;
    }
    std::vector<ImportNode>& target = isDraft ? draft : read.tree.trashed;
    if (auto own = builder.ownText(item)) target.push_back(std::move(*own));
    for (const ScrivBinderItem& child : item.children) {
      auto built = builder.node(child, item.uuid);
      if (!built.isOk()) return built.status();
      target.push_back(std::move(*built));
    }
  }
  read.tree.nodes = std::move(draft);
  for (ImportNode& node : others) read.tree.nodes.push_back(std::move(node));
  return std::optional<ScrivRead>(std::move(read));
}

}  // namespace velisk::import
