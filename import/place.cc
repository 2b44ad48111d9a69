// Placing an import tree into a box.
#include "import/place.h"

#include <array>
#include <cctype>

#include "import/markdown.h"
#include "import/names.h"
#include "import/plain.h"
#include "model/markup.h"
#include "model/vocabulary.h"
#include "model/word_count.h"

namespace velisk::import {
namespace {

// Writes a built import tree into a box through the model. placeImport is the main entry: it takes
// a checkpoint, prepares the box (seed, mode), then copies the inbox, the trashed items, the
// book's fields and last the import folder. Each copy first goes through projectOf, which turns
// ImportNodes into a throwaway Project that importProjectUnder can read. restoreAsPlainText works
// later on the folder placeImport made, swapping its content for the raw text. isDuplicateImport
// and importedCategory change nothing and can be asked beforehand.
void addSnapshots(const ImportNode& doc, const std::string& id,
                  std::vector<model::DocSnapshotRecord>& out) {
  for (const ImportSnapshot& snapshot : doc.snapshots) {
    out.push_back({"", id, snapshot.title, snapshot.at, model::utf8ToUtf16(snapshot.text), true});
  }
}

// The tree as a Project whose Manuscript holds one folder, the import folder,
// so that the model copies it whole in one commit; the docs' snapshots, by the
// Project's ids, go to `snapshots` when given.
model::Project projectOf(const std::string& folderTitle, const std::vector<ImportNode>& nodes,
                         std::size_t& docs,
                         std::vector<model::DocSnapshotRecord>* snapshots = nullptr) {
  model::NodeMapById table;
  std::size_t next = 0;
  // Moves the node into the table, so a caller that still needs its id must copy it first, as
  // build does.
  auto add = [&](model::Node node) {
    auto ptr = std::make_shared<model::Node>(std::move(node));
    table[ptr->id] = ptr;
    return ptr;
  };
  // A std::function because the lambda calls itself for the children of a folder.
  std::function<std::string(const ImportNode&, const std::string&)> build =
      [&](const ImportNode& in, const std::string& parent) {
        model::Node node;
        // Ids run m0, m1, ... with a parent numbered before its children, and cannot collide with
        // the fixed ids "root", "import", "inbox" and "trash". The model's own ids come back
        // through the id map given to importProjectUnder.
        node.id = "m" + std::to_string(next++);
        node.kind = in.kind;
        node.title = in.title;
        node.parent = parent;
        // Empty metadata is treated as none.
        node.meta = in.meta && !in.meta->empty() ? in.meta : std::nullopt;
        node.goal = in.goal;
        if (in.isFolder()) {
          for (const ImportNode& child : in.children)
            node.children.push_back(build(child, node.id));
        } else {
          node.content = model::utf8ToUtf16(in.text);
          // Adds to the caller's counter without resetting it, so callers start it at 0.
          ++docs;
          if (snapshots) addSnapshots(in, node.id, *snapshots);
        }
        std::string id = node.id;
        add(std::move(node));
        return id;
      };
  model::Node folder;
  // Callers depend on this fixed id: they name it as the node to copy from, or look up the new
  // folder under it.
  folder.id = "import";
  folder.kind = model::NodeKind::kFolder;
  folder.title = folderTitle;
  folder.parent = "root";
  for (const ImportNode& in : nodes) folder.children.push_back(build(in, folder.id));
  add(std::move(folder));
  model::Node root;
  root.id = "root";
  root.kind = model::NodeKind::kFolder;
  root.title = "Manuscript";
  root.children = {"import"};
  add(std::move(root));
  // These stay empty, but inboxId and trashId below must name nodes in the table.
  for (const char* id : {"inbox", "trash"}) {
    model::Node r;
    r.id = id;
    r.kind = model::NodeKind::kFolder;
    add(std::move(r));
  }
  model::Project project;
  project.rootId = "root";
  project.inboxId = "inbox";
  project.trashId = "trash";
  project.nodes = model::NodeTable(std::move(table));
  return project;
}

// Counts a whole subtree without its notes; an unknown id counts 0.
std::int64_t wordsUnder(const model::Project& project, const std::string& id) {
  const model::Node* node = project.node(id);
  if (!node) return 0;
  if (node->isDoc()) {
    // The view points into the temporary that stripNotes returns, which lives until the end of
    // this statement; do not keep the view in a variable.
    return model::countWords(std::u16string_view(model::stripNotes(node->content)));
  }
  std::int64_t n = 0;
  for (const std::string& child : node->children) n += wordsUnder(project, child);
  return n;
}

// Looks at the docs in the whole node table, not just under the Manuscript, so text in the Inbox
// counts as well. A project without docs is blank. A character other than these four, such as a
// no-break space, is text.
bool onlyBlankText(const model::Project& project) {
  bool blank = true;
  project.nodes.forEach([&](const model::NodePtr& node) {
    if (!node->isDoc()) return;
    for (char16_t c : node->content) {
      if (!(c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')) blank = false;
    }
  });
  return blank;
}

bool chapterLikeName(std::string_view name) {
  std::string low = asciiLower(name);
  // Keep the size equal to the number of words: a spare element would be an empty view, which find
  // reports in any name. Words match anywhere, so "chap" covers "Chapter 1" and "chapitre".
  static const std::array<std::string_view, 13> kWords = {
      "chap", "kapitel", "capítulo", "capitulo", "capitolo", "scene",   "scène",
      "part", "livre",   "book",     "prologue", "épilogue", "epilogue"};
  for (std::string_view w : kWords) {
    if (low.find(w) != std::string::npos) return true;
  }
  std::size_t digits = 0;
  while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
  // The number must be followed by something: "12.md" and "02 - Storm.md" pass, while a bare "12"
  // and "3rd.md" do not.
  if (digits == 0 || digits >= name.size()) return false;
  char c = name[digits];
  return c == ' ' || c == '\t' || c == '.' || c == '_' || c == '-';
}

}  // namespace

// Compares with the folders directly under the root, by normalised title and with case. An empty
// name is never a duplicate.
bool isDuplicateImport(const model::Project& project, std::string_view name) {
  std::string wanted = nfcName(name);
  if (wanted.empty()) return false;
  const model::Node* root = project.node(project.rootId);
  if (!root) return false;
  for (const std::string& id : root->children) {
    const model::Node* child = project.node(id);
    if (child && child->isFolder() && nfcName(child->title) == wanted) return true;
  }
  return false;
}

std::string importedCategory(bool screenplay, const std::vector<MarkdownFile>* batch) {
  if (screenplay) return "script";
  if (batch && !batch->empty()) {
    std::int64_t words = 0;
    std::size_t chapterNames = 0;
    for (const MarkdownFile& file : *batch) {
      words += model::countWords(std::string_view(file.text));
      chapterNames += chapterLikeName(file.name);
    }
    auto n = static_cast<std::int64_t>(batch->size());
    // Judges the batch as a whole: under 1500 words a file on average, and fewer than half the
    // names chapter-like. Four files need under 6000 words and at most one such name; with two the
    // answer is "novel".
    if (words < 1500 * n && static_cast<std::int64_t>(chapterNames) * 2 < n) return "daily";
  }
  return "novel";
}

// Counts the import folder plus whatever is new at the top of the Inbox and Trash. `before` must
// be from before the import: a node it already knows, like a seed chapter trashed under its own
// id, is not counted as written.
std::int64_t writtenWordCount(const model::Project& before, const model::Project& after,
                              const std::string& importFolderId) {
  std::int64_t n = wordsUnder(after, importFolderId);
  for (const std::string& rootId : {after.inboxId, after.trashId}) {
    const model::Node* root = after.node(rootId);
    if (!root) continue;
    for (const std::string& child : root->children) {
      if (!before.node(child)) n += wordsUnder(after, child);
    }
  }
  return n;
}

// The steps commit one by one, and a failure returns at once without undoing those before it. The
// checkpoint, taken before the first change, marks the state to go back to.
Result<PlaceOutcome> placeImport(model::ProjectModel& model, const ImportSource& source,
                                 const BuiltTree& built, const ProgressFn& progress, double nowMs) {
  if (model.isDetached()) return Status::busy("a past version is shown");
  PlaceOutcome outcome;
  outcome.screenplay = built.screenplay;
  // Taken before any change; the seed test, the mode test, the merge of the book's fields and the
  // final word count all compare with this state.
  model::ProjectPtr before = model.toProject();
  Result<std::string> checkpoint =
      model.markCheckpoint(std::string(kBeforeImportLabel), nowMs, true);
  if (!checkpoint.isOk()) return checkpoint.status();
  outcome.checkpointId = std::move(*checkpoint);

  // The seed and the mode first, so that the copy is the last undo step.
  if (model::isSeedOnly(*before)) {
    const model::Node* root = before->node(before->rootId);
    // Relies on isSeedOnly being true only when the root exists and has a child.
    VELISK_RETURN_IF_ERROR(model.trash(root->children.front()));
    outcome.seedTrashed = true;
  }
  const model::Node* root = before->node(before->rootId);
  bool noMode = !root || !root->meta || !root->meta->mode;
  // A mode already chosen is kept, and a box with text gets none; modeSet then stays empty.
  if (noMode && onlyBlankText(*before)) {
    std::string category = importedCategory(
        built.screenplay, source.kind == SourceKind::kMarkdownBatch ? &source.files : nullptr);
    model::MetaPatch patch;
    patch.mode = std::optional<std::string>(category);
    VELISK_RETURN_IF_ERROR(model.setMeta(model.rootId(), patch));
    outcome.modeSet = category;
  }

  // The Inbox's nodes and the book's own fields of a tree read whole; the copy
  // of the import folder stays the last commit.
  if (!built.tree.inbox.empty()) {
    // Needed for projectOf, but not added to the outcome: outcome.docs covers the import folder
    // alone.
    std::size_t inboxDocs = 0;
    std::vector<model::DocSnapshotRecord> snapshots;
    model::Project inbox = projectOf("", built.tree.inbox, inboxDocs, &snapshots);
    // Naming "import" as the source puts its children straight into the Inbox, without the wrapper
    // folder.
    VELISK_RETURN_IF_ERROR(model.importProjectUnder(inbox, model.inboxId(), std::string("import"),
                                                    nullptr, {}, snapshots));
  }
  // A project's trashed items go to the box's Trash.
  if (!built.tree.trashed.empty()) {
    std::size_t trashedDocs = 0;
    std::vector<model::DocSnapshotRecord> snapshots;
    model::Project trashed = projectOf("", built.tree.trashed, trashedDocs, &snapshots);
    VELISK_RETURN_IF_ERROR(model.importProjectUnder(trashed, model.trashId(), std::string("import"),
                                                    nullptr, {}, snapshots));
  }
  if (built.tree.rootMeta) {
    model::MetaPatch patch;
    const model::NodeMeta& theirs = *built.tree.rootMeta;
    // The box's own author, style and synopsis win; the import fills in just those that are unset.
    const model::NodeMeta* ours = root && root->meta ? &*root->meta : nullptr;
    if (theirs.author && !(ours && ours->author)) patch.author = theirs.author;
    if (theirs.bookStyle && !(ours && ours->bookStyle)) patch.bookStyle = theirs.bookStyle;
    if (theirs.synopsis && !(ours && ours->synopsis)) patch.synopsis = theirs.synopsis;
    // Skips a commit that would change nothing.
    if (patch.author || patch.bookStyle || patch.synopsis) {
      VELISK_RETURN_IF_ERROR(model.setMeta(model.rootId(), patch));
    }
  }

  std::size_t docs = 0;
  std::string title = trimView(source.name).empty() ? "Import" : source.name;
  std::vector<model::DocSnapshotRecord> snapshots;
  model::Project tree = projectOf(title, built.tree.nodes, docs, &snapshots);
  std::map<std::string, std::string> ids;
  // With no source node named, the import folder itself is copied under the root. The lambda
  // guards against an empty progress function.
  VELISK_RETURN_IF_ERROR(model.importProjectUnder(
      tree, model.rootId(), std::nullopt, &ids,
      [&](std::size_t done, std::size_t total) {
        if (progress) progress(done, total);
      },
      snapshots));
  outcome.folderId = ids["import"];
  // Unlike docs, this also covers the Inbox and the Trash.
  outcome.snapshots = static_cast<std::int64_t>(snapshotCount(built.tree.nodes) +
                                                snapshotCount(built.tree.trashed) +
                                                snapshotCount(built.tree.inbox));
  outcome.snapshotsRecovered = built.tree.snapshotsRecovered;
  outcome.docs = static_cast<std::int64_t>(docs);
  outcome.wordsWritten = writtenWordCount(*before, *model.toProject(), outcome.folderId);
  return outcome;
}

// Trashes the folder's children and imports the raw text in their place. The folder keeps its id;
// the result is the id of the document to open.
Result<std::string> restoreAsPlainText(model::ProjectModel& model, const std::string& folderId,
                                       std::string_view rawText, bool modeWasSet,
                                       std::string_view frontMatterTitle) {
  model::ProjectPtr now = model.toProject();
  const model::Node* folder = now->node(folderId);
  if (!folder || !folder->isFolder()) return Status::notFound("unknown node: " + folderId);
  // Walks the list in `now`, fetched before the first child is trashed.
  for (const std::string& child : folder->children) VELISK_RETURN_IF_ERROR(model.trash(child));
  PlainMarkdown plain = plainTextToMarkdown(rawText, frontMatterTitle);
  std::vector<ImportNode> nodes;
  // Without headings the raw text goes in untouched as one untitled doc, so it reads back exactly
  // as given. With headings it is split like Markdown.
  if (plain.headings == 0) {
    ImportNode doc;
    doc.text = std::string(rawText);
    nodes.push_back(std::move(doc));
  } else {
    nodes = fromMarkdown(unwrapSoftBreaks(plain.md)).nodes;
  }
  std::size_t docs = 0;
  model::Project tree = projectOf("", nodes, docs);
  VELISK_RETURN_IF_ERROR(model.importProjectUnder(tree, folderId, std::string("import")));
  // Corrects the mode only if the caller says the import had set it; a mode the writer chose
  // stays.
  if (modeWasSet) {
    model::MetaPatch patch;
    patch.mode = std::optional<std::string>("novel");
    VELISK_RETURN_IF_ERROR(model.setMeta(model.rootId(), patch));
  }
  model::ProjectPtr after = model.toProject();
  std::string id = folderId;
  // Follows first children down to a doc. An empty folder ends the walk as well, so the id can be
  // a folder's.
  for (const model::Node* node = after->node(id);
       node && node->isFolder() && !node->children.empty(); node = after->node(id)) {
    id = node->children.front();
  }
  return id;
}

}  // namespace velisk::import
