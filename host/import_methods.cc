// import.read, import.place and import.forget: the readers run in the core,
// the source waits under a token while the page shows its preview, and placing
// writes it into the box inside the import bracket.
#include "host/import_methods.h"

#include <chrono>
#include <map>
#include <memory>

#include "base/base64.h"
#include "host/params.h"
#include "i18n/catalogue.h"
#include "import/markdown.h"
#include "import/names.h"
#include "import/pipeline.h"
#include "import/place.h"

namespace velisk::host {
namespace {

using import::ImportSource;
using import::SourceKind;

// A screenplay split, remembered until "Not a screenplay" or another import.
struct Split {
  // Id of the folder the screenplay was placed into; restoring works on this folder.
  std::string folder;
  // The text as built before the split, so the restored document does not have to be pieced
  // together from the scenes.
  std::string raw;
  // True only when this import itself switched the mode to "script"; passed on when the split is
  // taken back.
  bool modeSet = false;
};

// State shared by the import handlers, which is what links a read to the placing that follows it.
struct Pending {
  // Keyed by token. Reading clears the map before adding, so it holds at most one source.
  std::map<std::int64_t, ImportSource> sources;
  // Goes up with each stored source and is not reset by "import.forget", so a token the page still
  // holds from an earlier import cannot match a newer source.
  std::int64_t next = 1;
  // Set by placing a screenplay and used up by "import.notScreenplay". "import.forget" leaves it
  // alone, since it concerns text already in the box.
  std::optional<Split> split;
};

// Called first by reading, placing and restoring, before any state is touched, so a refusal leaves
// the pending source and the split as they were. It also guarantees the box that those methods
// then use without checking.
Status requireWritable(OpenBox* open) {
  if (!open->hasBox()) return Status::busy("no box");
  if (open->box().detached()) return Status::busy("read-only: a past version is shown");
  return Status::ok();
}

// Reads the stored language on each request, so a language change shows in the next import.
// Without storage, without a stored code or with an unknown one, the default catalogue is used.
i18n::Catalogue catalogueOf(store::LocalStorage* storage) {
  i18n::Catalogue catalogue;
  if (storage) {
    if (auto code = storage->get("zv:velisk:lang")) {
      if (auto language = i18n::languageFromCode(*code)) catalogue = i18n::Catalogue(*language);
    }
  }
  return catalogue;
}

}  // namespace

Json importPreviewJson(const import::ImportPreview& p) {
  Json losses = Json::array();
  for (const auto& loss : p.fileLosses) {
    // An absent count is sent as null here, while reportJson leaves the key out; the page has to
    // handle the two forms separately.
    losses.push_back({{"key", loss.key}, {"count", loss.count ? Json(*loss.count) : Json()}});
  }
  return {{"titles", p.titles},
          {"wordCount", p.wordCount},
          {"sourceWordCount", p.sourceWordCount},
          {"docCount", p.docCount},
          {"knownLosses", p.knownLosses},
          {"fileLosses", losses},
          {"plainHeadings", p.plainHeadings},
          {"plainHeadingsUsed", p.plainHeadingsUsed},
          {"gutenberg", p.gutenberg},
          {"boldHeadings", p.boldHeadings},
          {"boldHeadingsUsed", p.boldHeadingsUsed},
          {"pageBreakPieces", p.pageBreakPieces},
          {"recovered", p.recovered},
          {"snapshots", p.snapshots},
          {"revisions", p.revisions ? Json{{"inserted", p.revisions->inserted},
                                           {"deleted", p.revisions->deleted},
                                           {"moved", p.revisions->moved}}
                                    : Json()}};
}

namespace {

// A title of "Manuscript", once trimmed, counts as no title, as does a missing root. Placing
// relies on the empty answer to decide whether the book may take the import's name.
std::string bookTitle(const model::Project& project) {
  const model::Node* root = project.node(project.rootId);
  std::string title = root ? std::string(import::trimView(root->title)) : "";
  return title == "Manuscript" ? "" : title;
}

// Wraps a failed import as a normal answer with a "failure" object, so the page can show a
// translated message with the file's name instead of receiving a protocol error.
Json failureJson(std::string_view name, const Status& status) {
  import::ImportFailure failure = import::describeImportFailure(name, status);
  return {{"failure", {{"key", failure.key}, {"file", failure.file}}}};
}

// What the page sent: a path (native picker), files with their bytes (a drop,
// the browser's picker) or a paste.
import::ReadResult readParams(const Json& params, FileAccessPolicy* access,
                              const import::ReadContext& context,
                              std::string& name){if (params.contains("path")){
    // A path takes precedence over files, and files over a paste. Each branch sets `name` before
    // reading, because the caller needs it for the failure message when no source comes back.
    if (!params["path"].is_string()) return Status::invalidArgument("needs a string path");
std::string path = params["path"].get<std::string>();
name = std::string(import::baseName(path));
auto allowed = access->check(path, FsOperation::kRead);
// The path may be a file or a folder, so a refusal to read it as a file is followed by a try as a
// directory. If both fail, the second refusal is the one reported.
if (!allowed) allowed = access->check(path, FsOperation::kReadDir);
if (!allowed) return allowed.status();
return import::readPath(*allowed, context);
}  // namespace
if (params.contains("files")) {
  if (!params["files"].is_array()) return Status::invalidArgument("needs a list of files");
  std::vector<import::DroppedFile> files;
  std::uint64_t total = 0;
  for (const Json& file : params["files"]) {
    if (!file.is_object() || !file.contains("path") || !file["path"].is_string() ||
        !file.contains("data") || !file["data"].is_string()) {
      return Status::invalidArgument("each file needs a path and its data");
    }
    auto bytes = decodeBase64(file["data"].get<std::string>());
    if (!bytes) return bytes.status();
    // Counts decoded bytes, not the longer base64 text. The check runs after each file, so an
    // oversized drop stops at the file that crosses the limit; a total exactly at the limit
    // passes.
    total += bytes->size();
    if (total > import::kMaxInputBytes) {
      return Status::invalidArgument(std::string(import::kTooLargeMessage) + ": the drop");
    }
    files.push_back({file["path"].get<std::string>(), std::move(*bytes)});
  }
  // The first path stands for the whole drop in a failure message; an empty list leaves the name
  // empty.
  if (!files.empty()) name = files.front().path;
  return import::readDrop(files, context);
}
std::string html = params.value("html", std::string());
std::string text = params.value("text", std::string());
name = "pasted";
return import::readPaste(html, text, context);
}  // namespace velisk::host

Result<Json> readSource(OpenBox* open, FileAccessPolicy* access, store::LocalStorage* storage,
                        Pending* pending, const Json& params) {
  VELISK_RETURN_IF_ERROR(requireWritable(open));
  i18n::Catalogue texts = catalogueOf(storage);
  import::ReadContext context;
  context.frontMatterTitle = std::string(texts.lookup("import_front_matter"));
  std::string name;
  import::ReadResult read = readParams(params, access, context, name);
  if (!read.isOk()) {
    // A refused path is returned as a protocol error, told apart from other invalid input by the
    // start of its message. The remaining failures become answers the page can display.
    if (read.status().code() == StatusCode::kInvalidArgument &&
        read.status().message().starts_with("not allowed")) {
      return read.status();
    }
    if (read.status().message() == import::kNotScrivMessage) {
      return Json{{"nothing", true}, {"key", "st_not_a_scriv"}};
    }
    return failureJson(name, read.status());
  }
  // Reading succeeded but found nothing to import, such as a blank paste. The page's "folder" flag
  // only chooses which message is shown.
  if (!*read) {
    bool folder = params.value("folder", false);
    return Json{{"nothing", true},
                {"key", folder ? "st_no_markdown_in_folder" : "st_import_unreadable"}};
  }
  ImportSource& source = **read;
  // Answers without a token, as there is nothing to place. A source already pending stays
  // available, as it does when the preview below fails.
  if (source.kind == SourceKind::kUnsupported) {
    return Json{{"kind", "unsupported"}, {"name", source.name}, {"format", source.format}};
  }
  import::PlaceOptions options;
  options.frontMatterTitle = context.frontMatterTitle;
  options.recoveredTitle = std::string(texts.lookup("import_recovered_files"));
  auto preview = import::previewImport(source, options);
  if (!preview) return failureJson(source.name, preview.status());
  model::ProjectPtr project = open->box().project();
  std::int64_t token = pending->next++;
  Json answer = {{"token", token},
                 {"kind", std::string(import::sourceKindName(source.kind))},
                 {"name", source.name},
                 {"source", source.source.empty() ? "markdown" : source.source},
                 {"duplicate", import::isDuplicateImport(*project, source.name)},
                 {"bookTitle", bookTitle(*project)},
                 {"preview", importPreviewJson(*preview)}};
  // Done after the answer is built, because the answer still reads from `source`, which is moved
  // away here.
  pending->sources.clear();  // one import at a time
  pending->sources.emplace(token, std::move(source));
  return answer;
}

Json reportJson(const std::vector<import::ReportSection>& report) {
  Json sections = Json::array();
  for (const auto& section : report) {
    Json items = Json::array();
    for (const auto& item : section.items) {
      Json entry = {{"key", item.key}};
      if (item.count) entry["count"] = *item.count;
      items.push_back(entry);
    }
    sections.push_back({{"titleKey", section.titleKey}, {"items", items}});
  }
  return sections;
}

// Wall-clock milliseconds since the epoch, for the time handed to the placing; the progress
// throttle uses the steady clock instead, which clock adjustments do not affect.
double nowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// "import.progress" events: the first, the last, and at most one every 50 ms.
import::ProgressFn progressEvents(Peers* peers){
    // Held through a shared pointer so that copies of the callback share one last-sent time.
    auto last = std::make_shared<std::chrono::steady_clock::time_point>();
return [peers, last](std::size_t done, std::size_t total) {
  auto now = std::chrono::steady_clock::now();
  // With 200 steps of 10 ms, events go out for steps 1, 6, 11 and so on, then for 200. The last
  // step is sent even when it follows another event closely, so the page sees the end.
  bool due = done == 1 || done == total || now - *last >= std::chrono::milliseconds(50);
  if (!due) return;
  *last = now;
  peers->broadcast(eventText("import.progress", {{"done", done}, {"total", total}}));
};
}

// import.preview {token, onePiece}: the pending source's preview again, as it
// reads with the text kept in one piece or not (the DOCX preview's toggle).
Result<Json> previewAgain(store::LocalStorage* storage, Pending* pending, const Json& params) {
  if (!params.contains("token") || !params["token"].is_number_integer()) {
    return Status::invalidArgument("needs a token");
  }
  auto it = pending->sources.find(params["token"].get<std::int64_t>());
  if (it == pending->sources.end()) return Status::notFound("no pending import");
  import::PlaceOptions options;
  // The choice is not stored with the pending source, so the page must send "onePiece" again when
  // placing. Left out, it means bold headings are used.
  options.boldAsHeadings = !params.value("onePiece", false);
  i18n::Catalogue texts = catalogueOf(storage);
  options.frontMatterTitle = std::string(texts.lookup("import_front_matter"));
  options.recoveredTitle = std::string(texts.lookup("import_recovered_files"));
  auto preview = import::previewImport(it->second, options);
  if (!preview) return failureJson(it->second.name, preview.status());
  return Json{{"preview", importPreviewJson(*preview)}};
}

// That an import happened, and the writing category when none is recorded.
void rememberImport(store::LocalStorage& storage, const ImportSource& source,
                    const import::PlaceOutcome& placed) {
  (void)storage.set("zv:velisk:did:import", "1");
  // A category already recorded is kept, whatever this import looks like.
  if (storage.get("zv:velisk:category")) return;
  const std::vector<import::MarkdownFile>* batch =
      source.kind == SourceKind::kMarkdownBatch ? &source.files : nullptr;
  // A mode set by the placing decides the category; otherwise it is worked out from the screenplay
  // flag and, for a Markdown batch, its files.
  std::string category =
      placed.modeSet.empty() ? import::importedCategory(placed.screenplay, batch) : placed.modeSet;
  (void)storage.set("zv:velisk:category", category);
}

Result<Json> placeSource(OpenBox* open, Peers* peers, store::LocalStorage* storage,
                         Pending* pending, const Json& params) {
  VELISK_RETURN_IF_ERROR(requireWritable(open));
  if (!params.contains("token") || !params["token"].is_number_integer()) {
    return Status::invalidArgument("needs a token");
  }
  auto it = pending->sources.find(params["token"].get<std::int64_t>());
  if (it == pending->sources.end()) return Status::notFound("no pending import");
  // Moved out before the erase, which destroys the map's entry. From here the token is spent, even
  // if a later step fails, and the page has to read the source again.
  ImportSource source = std::move(it->second);
  pending->sources.erase(it);
  i18n::Catalogue texts = catalogueOf(storage);
  import::PlaceOptions options;
  options.boldAsHeadings = !params.value("onePiece", false);
  options.frontMatterTitle = std::string(texts.lookup("import_front_matter"));
  options.recoveredTitle = std::string(texts.lookup("import_recovered_files"));
  // Computed again with the options of this request, since the earlier preview was not kept; the
  // report below needs it too. If it fails, its status is carried into `built` and the box is not
  // touched.
  auto preview = import::previewImport(source, options);
  auto built = preview ? import::buildImportTree(source, options)
                       : Result<import::BuiltTree>(preview.status());
  if (!built) return failureJson(source.name, built.status());
  store::ActiveBox& box = open->box();
  // Starts as an error, so it cannot pass for an outcome when the callback returns early or does
  // not run.
  Result<import::PlaceOutcome> placed = Status::invalidArgument("not placed");
  import::ProgressFn progress = progressEvents(peers);
  // From the first-use welcome, an untitled book takes the import's name.
  bool nameTheBook = params.value("fromWelcome", false) && bookTitle(*box.project()).empty() &&
                     !import::trimView(source.name).empty();
  // Title and content change inside the same bracket, so they belong to one import. The callback
  // hands its status back to the bracket and leaves the outcome in `placed`.
  Status bracket = box.withImport([&](model::ProjectModel& model) {
    if (nameTheBook) VELISK_RETURN_IF_ERROR(model.setTitle(model.rootId(), source.name));
    placed = import::placeImport(model, source, *built, progress, nowMs());
    return placed.status();
  });
  // Runs before the two checks, so it happens whether or not the import succeeded.
  box.bump();
  // The placing's own error comes first; the next check covers a bracket that failed although the
  // placing went through.
  if (!placed.isOk()) return failureJson(source.name, placed.status());
  if (!bracket.isOk()) return failureJson(source.name, bracket);
  if (storage) rememberImport(*storage, source, *placed);
  // An earlier split is dropped even when this import is no screenplay, so "Not a screenplay"
  // cannot act on an older folder. A failed import returns before this and keeps it.
  pending->split.reset();
  if (placed->screenplay) {
    pending->split = Split{placed->folderId, built->rawText, placed->modeSet == "script"};
  }
  auto report =
      import::buildImportReport(source, *preview, placed->wordsWritten, placed->snapshotsRecovered);
  Json answer = {{"folder", placed->folderId},
                 {"docs", placed->docs},
                 {"words", placed->wordsWritten},
                 {"modeSet", placed->modeSet},
                 {"screenplay", placed->screenplay},
                 {"report", reportJson(report)},
                 {"message", {{"key", "st_imported"}, {"values", {{"name", source.name}}}}}};
  // Fetched again after the bracket, because the new folder has to be looked up in the changed
  // project.
  model::ProjectPtr after = box.project();
  const model::Node* folder = after->node(placed->folderId);
  // Two documents of any length open in the reading view, as does a single one of 2000 words. A
  // single one of 1999 words is selected directly if it is the folder's only child; otherwise the
  // folder is selected.
  if (placed->docs > 1 || (placed->docs == 1 && placed->wordsWritten >= 2000)) {
    answer["view"] = "read";
    answer["select"] = placed->folderId;
  } else if (folder && folder->children.size() == 1 && after->node(folder->children[0])->isDoc()) {
    answer["select"] = folder->children[0];
  } else {
    answer["select"] = placed->folderId;
  }
  return answer;
}

Result<Json> notScreenplay(OpenBox* open, store::LocalStorage* storage, Pending* pending) {
  VELISK_RETURN_IF_ERROR(requireWritable(open));
  if (!pending->split) return Status::notFound("no screenplay split");
  // Taken out before the restore, so each split can be undone once; a second call, or one after a
  // failed restore, answers NotFound.
  Split split = std::move(*pending->split);
  pending->split.reset();
  i18n::Catalogue texts = catalogueOf(storage);
  std::string frontMatter(texts.lookup("import_front_matter"));
  store::ActiveBox& box = open->box();
  Result<std::string> doc = Status::notFound("not restored");
  Status bracket = box.withImport([&](model::ProjectModel& model) {
    doc = import::restoreAsPlainText(model, split.folder, split.raw, split.modeSet, frontMatter);
    return doc.status();
  });
  box.bump();
  if (!doc.isOk()) return doc.status();
  if (!bracket.isOk()) return bracket;
  return Json{
      {"select", *doc}, {"view", "write"}, {"message", {{"key", "st_import_not_screenplay"}}}};
}

}  // namespace

void addImportMethods(Dispatcher& dispatcher, OpenBox* box, FileAccessPolicy* access, Peers* peers,
                      store::LocalStorage* storage) {
  // The handlers capture this pointer by value, so they share one state that lives as long as they
  // do. The other captured pointers are not owned and must outlive the dispatcher's use.
  auto pending = std::make_shared<Pending>();
  dispatcher.add("import.read", [=](const Json& params) {
    return readSource(box, access, storage, pending.get(), params);
  });
  dispatcher.add("import.place", [=](const Json& params) {
    return placeSource(box, peers, storage, pending.get(), params);
  });
  dispatcher.add("import.preview",
                 [=](const Json& params) { return previewAgain(storage, pending.get(), params); });
  dispatcher.add("import.notScreenplay",
                 [=](const Json&) { return notScreenplay(box, storage, pending.get()); });
  // Succeeds with an empty object even when nothing is pending. Only the sources go: the token
  // counter and the split remain.
  dispatcher.add("import.forget", [=](const Json&) -> Result<Json> {
    pending->sources.clear();
    return Json::object();
  });
}

}  // namespace velisk::host
