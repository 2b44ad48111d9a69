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
#include "import/xml.h"

namespace velisk::import {
namespace {

// Works byte by byte, so the result is as long as the input: an offset found in a lowered path
// also cuts the right piece out of the original, which sortFile() and snapshotFile() rely on. The
// cast to unsigned char is needed because std::tolower is undefined for negative values, and the
// bytes of UTF-8 letters can be negative as plain char.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Gives ids the one form used as map keys. The binder may write "s1" where the folder on disk is
// "S1"; both become "S1" and meet in the same entry.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Slashes plus one: "P.scriv/A.scrivx" has 2 segments and "P.scriv/Backups/Z.scrivx" has 3.
std::size_t segments(std::string_view path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) + 1;
}

// The "Modified" date of a project file's root, 0 when it has none.
double modifiedMs(const ScrivFile& file) {
  // A file that does not parse, or has another root, counts as undated instead of failing, so a
  // broken copy cannot keep a dated project file from being chosen.
  auto tree = XmlTree::parse(file.text);
  if (!tree.isOk() || tree->root().name() != "ScrivenerProject") return 0;
  auto modified = tree->root().attribute("Modified");
  return modified ? scrivDateMs(*modified).value_or(0) : 0;
}

// The project file: the ".scrivx" with the fewest path segments, then the one
// modified last, then the first by path.
const ScrivFile* projectFile(const std::vector<ScrivFile>& files) {
  // The candidates at the smallest depth met so far, as pointers into `files`. A deeper file is
  // passed over and a shallower one empties the list first, so depths 3, 2, 2 leave the two files
  // at depth 2.
  std::vector<const ScrivFile*> fewest;
  for (const ScrivFile& file : files) {
    if (!lower(file.path).ends_with(".scrivx")) continue;
    if (!fewest.empty() && segments(file.path) > segments(fewest.front()->path)) continue;
    if (!fewest.empty() && segments(file.path) < segments(fewest.front()->path)) fewest.clear();
    fewest.push_back(&file);
  }
  // A lone candidate is returned without parsing it for a date; errors in its XML come out later,
  // when scrivTree() parses it.
  if (fewest.size() < 2) return fewest.empty() ? nullptr : fewest.front();
  const ScrivFile* best = nullptr;
  double bestModified = 0;
  for (const ScrivFile* file : fewest) {
    double modified = modifiedMs(*file);
    // The path breaks a tie between equal dates, undated files included, so the choice does not
    // depend on the order of `files`.
    if (!best || modified > bestModified || (modified == bestModified && file->path < best->path)) {
      best = file;
      bestModified = modified;
    }
  }
  return best;
}

// The project folder: up to and including the first segment ending ".scriv",
// else the project file's folder ("" at the top).
std::string projectFolder(std::string_view path) {
  // Tests just the segments that a slash follows, so the file name itself is not taken for a
  // folder. "Backup/Novel.scriv/Novel.scrivx" gives "Backup/Novel.scriv/", while "a/p.scrivx" has
  // no such segment and gives "a/".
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

// What sortFile() gathers from the project's files before the binder is walked. The outer keys are
// upper-case ids, so a reader must upper-case an id before looking it up, as lookup() does.
// Content and notes are already Markdown where they came from RTF; synopses are kept as read.
struct Texts {
  std::map<std::string, std::string> content;  // by upper-case id
  std::map<std::string, std::string> synopsis;
  std::map<std::string, std::string> notes;
  std::map<std::string, std::map<std::string, ScrivComment>> comments;
  std::map<std::string, ScrivSnapshotFiles> snapshots;  // ids with snapshot files
  // Kept apart from `snapshots` because an index may come before or after its RTF files;
  // scrivTree() joins the two once all files are sorted. An id with nothing but an index does not
  // enter `order`, so it makes no recovered document.
  std::map<std::string, std::string> snapshotIndex;
  std::vector<std::string> order;  // ids in the order first seen
};

// Records `id` (not empty) as seen the first time it comes.
void see(Texts& texts, const std::string& id) {
  // Looks the id up in the maps themselves, so it must run before the caller stores anything under
  // that id. Called afterwards, it would find the id and leave it out of `order`, and a document
  // missing from the binder would not be recovered.
  if (!texts.content.contains(id) && !texts.synopsis.contains(id) && !texts.notes.contains(id) &&
      !texts.comments.contains(id) && !texts.snapshots.contains(id)) {
    texts.order.push_back(id);
  }
}

// Files whose name leaves no id are dropped. A second file for the same id and map replaces the
// first.
void put(std::map<std::string, std::string>& map, Texts& texts, const std::string& id,
         std::string text) {
  if (id.empty()) return;
  see(texts, id);
  map[id] = std::move(text);
}

// "files/data/<id>/<name>" or "files/docs/<name>" at the start or after a "/".
std::size_t filesAt(const std::string& low, std::string_view kind) {
  // Returns the offset just past the needle, where the id or file name begins: 11 for
  // "files/data/s1/content.rtf", 13 for "x/files/data/s1/content.rtf". Expects a lowered path.
  std::string needle = "files/" + std::string(kind) + "/";
  if (low.starts_with(needle)) return needle.size();
  std::size_t at = low.find("/" + needle);
  return at == std::string::npos ? std::string::npos : at + 1 + needle.size();
}

// "files/data/<id>/content.comments" or "files/docs/<id>.comments".
void sortComments(const std::string& rel, const std::string& low, const std::string& text,
                  Texts& texts) {
  // Handles both layouts: the id is a folder name under "files/data/" and the file's stem under
  // "files/docs/".
  std::string id;
  if (std::size_t data = filesAt(low, "data"); data != std::string::npos) {
    std::size_t slash = low.find('/', data);
    if (slash == std::string::npos || low.substr(slash + 1) != "content.comments") return;
    id = upper(rel.substr(data, slash - data));
  } else if (std::size_t docs = filesAt(low, "docs"); docs != std::string::npos) {
    std::string name = rel.substr(docs);
    if (name.find('/') != std::string::npos) return;
    // Cuts the 9 characters of ".comments", which sortFile() has checked for: "B.comments" gives
    // "B".
    id = upper(name.substr(0, name.size() - 9));
  }
  if (id.empty()) return;
  see(texts, id);
  texts.comments[id] = parseScrivComments(text);
}

// "snapshots/<id>.snapshots/<file>" or "files/data/<id>/snapshots/<file>", at
// the start or after a "/": the snapshot's id (upper case) and file name.
std::optional<std::pair<std::string, std::string>> snapshotFile(const std::string& rel,
                                                                const std::string& low) {
  // Splits at the last slash: `folder` is lowered for the tests, while `file` keeps its case
  // because the snapshot names are sorted and searched for dates later.
  std::size_t slash = low.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  std::string file = rel.substr(slash + 1);
  std::string folder = low.substr(0, slash);
  if (folder.ends_with(".snapshots")) {
    std::size_t start = folder.rfind('/');
    start = start == std::string::npos ? 0 : start + 1;
    std::string parent = start == 0 ? "" : folder.substr(0, start - 1);
    // The folder must lie directly in one called "snapshots". In "snapshots/a.snapshots/x.rtf" the
    // parent is "snapshots" and the id "A"; with no parent at all the path is refused.
    if (parent != "snapshots" && !parent.ends_with("/snapshots")) return std::nullopt;
    // 10 is the length of ".snapshots", cut from the end of the folder name to leave the id.
    return std::pair{upper(rel.substr(start, folder.size() - 10 - start)), file};
  }
  std::size_t data = filesAt(low, "data");
  if (data == std::string::npos || !folder.ends_with("/snapshots")) return std::nullopt;
  std::size_t idEnd = low.find('/', data);
  // Requires "/snapshots" (10 characters) to come straight after the id and to end the folder, so
  // a "snapshots" folder nested deeper does not match.
  if (idEnd == std::string::npos || idEnd + 10 != folder.size()) return std::nullopt;
  return std::pair{upper(rel.substr(data, idEnd - data)), file};
}

// Keeps the RTF unconverted; scrivSnapshots() reads it later, together with the index. Files of
// other kinds are ignored.
void sortSnapshot(const std::string& id, const std::string& file, const std::string& text,
                  Texts& texts) {
  if (id.empty()) return;
  std::string low = lower(file);
  if (low == "index.xml") {
    texts.snapshotIndex[id] = text;
  } else if (low.ends_with(".rtf")) {
    see(texts, id);
    texts.snapshots[id].rtf[file] = text;
  }
}

// Takes a path relative to the project folder. Snapshots are tested first: the branches below
// accept fixed names directly under an id, or files directly in "files/docs/", and would drop
// them.
void sortFile(const std::string& rel, const std::string& text, Texts& texts) {
  std::string low = lower(rel);
  if (auto snapshot = snapshotFile(rel, low)) {
    sortSnapshot(snapshot->first, snapshot->second, text, texts);
    return;
  }
  if (low.ends_with(".comments")) {
    sortComments(rel, low, text, texts);
    return;
  }
  if (std::size_t data = filesAt(low, "data"); data != std::string::npos) {
    std::size_t slash = low.find('/', data);
    if (slash == std::string::npos) return;
    std::string id = upper(rel.substr(data, slash - data));
    // `name` may still hold slashes, and then it equals none of the three names below, so files in
    // subfolders are left out.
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
    // The longer suffixes must be tested before the plain ones. "3_notes.rtf" also ends with
    // ".rtf" and would otherwise become the content of an id "3_NOTES". The numbers cut are the
    // suffix lengths: 10, 13 and 4.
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

// A missing id and an empty text look the same to the caller: both give "".
std::string lookup(const std::map<std::string, std::string>& map, const std::string& id) {
  auto found = map.find(upper(id));
  return found == map.end() ? std::string() : found->second;
}

constexpr std::string_view kSnapshotHolder = "snapshot-holder";

// Turns binder items into import nodes for one project. It carries state from call to call: the
// footnote counter runs on through the documents, and snapshots are handed out once. So one
// builder must serve the whole project, and the order of calls decides the footnote numbers.
// `texts` and `settings` are held by reference and must outlive it.
class TreeBuilder {
 public:
  TreeBuilder(const Texts& texts, const ScrivSettings& settings,
              std::map<std::string, std::vector<ImportSnapshot>> snapshots)
      : texts_(texts), settings_(settings), snapshots_(std::move(snapshots)) {}

  // The item's own text as a doc (a snapshot holder when only snapshots make
  // it), or nothing when it has neither text nor snapshots.
  std::optional<ImportNode> ownText(const ScrivBinderItem& item) {
    // A synopsis alone makes no document here; node() puts it on the folder's own meta instead.
    std::string content = lookup(texts_.content, item.uuid);
    std::string notes = lookup(texts_.notes, item.uuid);
    if (content.empty() && notes.empty() && !texts_.comments.contains(upper(item.uuid)) &&
        !snapshots_.contains(upper(item.uuid))) {
      return std::nullopt;
    }
    return doc(item, content, notes, Holder::kOwnText);
  }

  // Builds an item and, by recursion, its children; the first error ends the import. `parentId`
  // serves the error message and also tells whether a document sits in the recovered folder.
  Result<ImportNode> node(const ScrivBinderItem& item, const std::string& parentId) {
    if (item.uuid.empty()) return Status::corruption("binder item without UUID under " + parentId);
    if (!item.isFolder()) {
      return doc(item, lookup(texts_.content, item.uuid), lookup(texts_.notes, item.uuid),
                 parentId == kRecoveredFolderUuid ? Holder::kRecovered : Holder::kNo);
    }
    ImportNode folder;
    folder.kind = model::NodeKind::kFolder;
    folder.title = item.title;
    model::NodeMeta meta = scrivItemMeta(item, settings_, lookup(texts_.synopsis, item.uuid));
    // The compile flag is cleared on the folder itself. The doc made from its own text gets its
    // meta separately in doc(), where the flag is left as it came.
    meta.includeInCompile.reset();
    if (!meta.empty()) folder.meta = meta;
    // A folder's own text becomes its first child, under the same title. An item "Parent text"
    // with a text and a child "Scene B" gives a folder holding "Parent text", then "Scene B".
    if (auto own = ownText(item)) folder.children.push_back(std::move(*own));
    for (const ScrivBinderItem& child : item.children) {
      auto built = node(child, item.uuid);
      if (!built.isOk()) return built.status();
      folder.children.push_back(std::move(*built));
    }
    return folder;
  }

  // Snapshots that went to empty holders in the recovered folder: their
  // document is gone.
  std::int64_t snapshotsRecovered() const { return recovered_; }

 private:
  // Whether an empty text makes the doc a snapshot holder: a folder's own
  // text, or a document found outside the binder.
  enum class Holder { kNo, kOwnText, kRecovered };

  // Shared by plain documents, folders' own texts and recovered documents; `holder` says which of
  // them it is. It changes the builder, taking the item's snapshots out of the map and passing on
  // the footnote counter.
  ImportNode doc(const ScrivBinderItem& item, const std::string& content, const std::string& notes,
                 Holder holder) {
    ImportNode doc;
    doc.title = item.title;
    auto found = texts_.comments.find(upper(item.uuid));
    static const std::map<std::string, ScrivComment> kNone;
    doc.text = scrivDocumentText(
        content, notes, found == texts_.comments.end() ? kNone : found->second, footnotes_);
    // A document listed twice in the binder takes its snapshots once.
    if (auto taken = snapshots_.extract(upper(item.uuid)))
      doc.snapshots = std::move(taken.mapped());
    model::NodeMeta meta = scrivItemMeta(item, settings_, lookup(texts_.synopsis, item.uuid));
    // Decided on the finished text, after notes and comments have gone in. With kNo an empty
    // document stays an ordinary one, even when it has snapshots. The role must be set before the
    // check for empty meta below, or it could be lost.
    if (holder != Holder::kNo && doc.text.empty()) {
      meta.role = std::string(kSnapshotHolder);
      if (holder == Holder::kRecovered) {
        // Adds the number of snapshots, not of documents, so one lost document with three
        // snapshots counts 3.
        recovered_ += static_cast<std::int64_t>(doc.snapshots.size());
      }
    }
    if (!meta.empty()) doc.meta = meta;
    return doc;
  }

  const Texts& texts_;
  const ScrivSettings& settings_;
  // Shrinks as doc() takes entries out, so a second binder item with the same id finds none.
  std::map<std::string, std::vector<ImportSnapshot>> snapshots_;  // by upper-case id, not yet used
  int footnotes_ = 0;
  std::int64_t recovered_ = 0;
};

// Collects ids at every depth and in the Trash too, so a trashed document does not count as
// missing from the binder.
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
  // This id is how node() recognises the children as recovered documents when it compares it with
  // `parentId`.
  folder.uuid = std::string(kRecoveredFolderUuid);
  folder.type = "Folder";
  folder.title = std::string(title);
  std::vector<std::string> ids;
  for (const std::string& id : texts.order) {
    if (!listed.contains(id)) ids.push_back(id);
  }
  // Sorted by id, so the result does not depend on the order in which the files were read.
  std::sort(ids.begin(), ids.end());
  for (const std::string& id : ids) folder.children.push_back({id, "Text", ""});
  return folder;
}

std::string projectName(const ScrivFile& file, const std::string& folder) {
  // Drops the folder's final slash. "Novel.scriv/" gives the base "Novel.scriv"; a project outside
  // a ".scriv" folder is named after its project file, whose 7-character ".scrivx" is cut below if
  // it is still there.
  std::string base = folder.empty() ? file.path : folder.substr(0, folder.size() - 1);
  if (!lower(base).ends_with(".scriv")) base = file.path;
  std::size_t slash = base.rfind('/');
  std::string name = titleFromFileName(slash == std::string::npos ? base : base.substr(slash + 1));
  if (lower(name).ends_with(".scrivx")) name = name.substr(0, name.size() - 7);
  return name.empty() ? "Scrivener" : name;
}

}  // namespace

// Runs in fixed steps: choose the project file, sort the files by id, pair snapshots with their
// indexes, add the recovered folder, then build nodes. No project file gives an empty optional
// with an ok status; a broken project file, a broken snapshot index or an item without UUID gives
// an error for the whole import.
Result<std::optional<ScrivRead>> scrivTree(const std::vector<ScrivFile>& files,
                                           std::string_view recoveredTitle) {
  const ScrivFile* scrivx = projectFile(files);
  if (!scrivx) return std::optional<ScrivRead>();
  auto project = parseScrivx(scrivx->text);
  if (!project.isOk()) return project.status();
  std::string folder = projectFolder(scrivx->path);
  Texts texts;
  for (const ScrivFile& file : files) {
    // An empty folder is a prefix of any path, so a project file at the top takes in all the
    // files.
    if (file.path.starts_with(folder)) sortFile(file.path.substr(folder.size()), file.text, texts);
  }
  std::map<std::string, std::vector<ImportSnapshot>> snapshots;
  for (auto& [id, files] : texts.snapshots) {
    if (auto index = texts.snapshotIndex.find(id); index != texts.snapshotIndex.end()) {
      files.index = index->second;
    }
    auto paired = scrivSnapshots(files);
    if (!paired.isOk()) return paired.status();
    // Ids without snapshots are left out, so finding an id in this map means at least one
    // snapshot. TreeBuilder::ownText() depends on that.
    if (!paired->empty()) snapshots[id] = std::move(*paired);
  }
  ScrivBinderItem recovered = recoveredFolder(texts, project->items, recoveredTitle);
  ScrivRead read;
  read.name = projectName(*scrivx, folder);
  // Counted before the folder is moved into the binder items. With nothing to recover, no folder
  // is added.
  read.recovered = static_cast<std::int64_t>(recovered.children.size());
  if (!recovered.children.empty()) project->items.push_back(std::move(recovered));

  TreeBuilder builder(texts, project->settings, std::move(snapshots));
  std::vector<ImportNode> draft, others;
  for (const ScrivBinderItem& item : project->items) {
    // The Draft and the Trash are not folders in the result: their children go straight into a
    // list, after the folder's own text if it has one. Other top-level items stay whole.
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
  // Draft items come first, wherever the Draft stands in the binder. Footnotes were numbered in
  // binder order, so items listed before the Draft have the lower numbers.
  read.tree.nodes = std::move(draft);
  for (ImportNode& node : others) read.tree.nodes.push_back(std::move(node));
  // Has its final value here, once the loop has built the recovered folder's documents.
  read.tree.snapshotsRecovered = builder.snapshotsRecovered();
  read.snapshots =
      static_cast<std::int64_t>(snapshotCount(read.tree.nodes) + snapshotCount(read.tree.trashed));
  return std::optional<ScrivRead>(std::move(read));
}

}  // namespace velisk::import
