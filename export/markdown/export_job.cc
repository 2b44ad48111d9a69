// From an export request to the named bytes of its file.
#include "export/export_job.h"

#include "export/archive.h"
#include "export/compile.h"
#include "export/docx_writer.h"
#include "export/epub_writer.h"
#include "export/file_names.h"
#include "export/markdown_writer.h"
#include "export/print_writer.h"
#include "export/protect.h"
#include "i18n/catalogue.h"
#include "i18n/language.h"

namespace velisk::exporter {
namespace {

// Shared by the file builders below, so an export with nothing in it fails with the same code and
// message whatever its kind.
Status emptyExport() { return Status::invalidArgument(kEmptyExport); }

// The scope folder of `from`: the node itself, or the chapter holding a
// scene (as the panel's "chapter" takes it).
Result<std::optional<std::string>> scopeFolder(const model::Project& project,
                                               const std::optional<std::string>& from) {
  // An absent scope is a success holding no id, which later code reads as the whole book. Failure
  // is kept for an id that was given but leads to no folder.
  if (!from) return std::optional<std::string>();
  const model::Node* scope = project.node(*from);
  // A scene is replaced by its parent before the folder test. A scene without a parent stays a
  // scene and so fails that test, as does an id the project does not know.
  if (scope && scope->isDoc() && scope->parent) scope = project.node(*scope->parent);
  if (!scope || !scope->isFolder()) return Status::notFound("unknown folder: " + *from);
  return std::optional<std::string>(scope->id);
}

// The blocks of the request: its selection, its outline or its scope.
std::vector<Block> requestBlocks(const model::Project& project, const ExportRequest& request,
                                 const Preset& preset) {
  // The order of these tests is a precedence: a selection wins over both the content and the
  // scope. A request with content "plan", a scope and two checked scenes therefore yields the two
  // scenes, not an outline.
  if (!request.selection.empty()) return compileSelection(project, request.selection, preset);
  if (request.content == "plan") return compileOutline(project, request.from);
  CompileOptions options;
  options.from = request.from;
  options.synopsis = request.content == "synopsis";
  return compileBlocks(project, preset, options);
}

// The name of the request's file without its extension: the book's for a
// selection, the scope's otherwise, " — plan" after it for an outline.
std::string requestStem(const model::Project& project, const ExportRequest& request) {
  // Follows the same precedence as requestBlocks, so a selection never gets the plan suffix even
  // when the content says "plan".
  if (!request.selection.empty()) return exporter::bookSlug(project);
  return scopedStem(project, request.from) + (request.content == "plan" ? " — plan" : "");
}

// The compile request of a Word or EPUB export.
CompileRequest compileRequest(const ExportRequest& request, const Preset& preset) {
  // The id is copied into a string of its own. The scope, content and selection go along
  // unchanged, and it is the writer that compiles them.
  CompileRequest compile;
  compile.presetId = std::string(preset.id);
  compile.from = request.from;
  compile.content = request.content;
  compile.selection = request.selection;
  return compile;
}

// Builds the Markdown and web page exports. A Markdown outline of a scope has its own writer; the
// other requests are compiled to blocks first, then written in the format of the preset.
Result<ExportFile> presetFile(const model::Project& project, const ExportRequest& request,
                              const Preset& preset) {
  const bool html = preset.format == "html";
  const std::string stem =
      request.selection.empty() ? scopedStem(project, request.from) : exporter::bookSlug(project);
  const std::string extension = html ? ".html" : ".md";
  const std::string type(html ? kTypeHtml : kTypeMarkdown);
  if (request.content == "plan" && !html && request.selection.empty()) {
    // Emptiness is tested on the blocks because outlineMarkdown ends its text with a newline even
    // when there are none, so its result is never an empty string.
    if (compileOutline(project, request.from).empty()) return emptyExport();
    return ExportFile{stem + " — plan.md", type, outlineMarkdown(project, request.from)};
  }
  std::vector<Block> blocks = requestBlocks(project, request, preset);
  if (blocks.empty()) return emptyExport();
  // An outline reaches this point only as a web page, giving a name such as "my-novel —
  // plan.html". With a selection the content "plan" is ignored, and the name must not claim
  // otherwise.
  const bool plan = request.content == "plan" && request.selection.empty();
  const std::string name = stem + (plan ? " — plan" : "") + extension;
  if (!html) return ExportFile{name, type, writeMarkdown(blocks)};
  // The fragment is already escaped markup, which webHtmlDocument inserts as it stands; the
  // identity supplies the language, title and author around it.
  return ExportFile{name, type, webHtmlDocument(writeHtmlFragment(blocks), bookIdentity(project))};
}

Result<ExportFile> docxFile(const model::Project& project, const ExportRequest& request,
                            const Preset& preset) {
  // The blocks are compiled here just to learn whether there are any, then dropped: writeDocx gets
  // the project and the request, not these blocks.
  if (requestBlocks(project, request, preset).empty()) return emptyExport();
  DocxOptions options;
  options.notesAsComments = request.notesAsComments;
  Result<std::string> bytes = writeDocx(project, compileRequest(request, preset), options);
  if (!bytes.isOk()) return bytes.status();
  return ExportFile{requestStem(project, request) + ".docx", std::string(kTypeDocx),
                    std::move(*bytes)};
}

Result<ExportFile> epubFile(const model::Project& project, const ExportRequest& request,
                            const Preset& preset) {
  EpubOptions options;
  options.fonts = request.fonts;
  Result<std::string> bytes = writeEpub(project, compileRequest(request, preset), options);
  if (!bytes.isOk()) {
    // Emptiness is recognised by the text of the writer's message, so kEpubEmpty has to stay equal
    // to what writeEpub reports. It is turned into the common status; other failures pass through
    // untouched.
    if (bytes.status().message() == kEpubEmpty) return emptyExport();
    return bytes.status();
  }
  return ExportFile{requestStem(project, request) + ".epub", std::string(kTypeEpub),
                    std::move(*bytes)};
}

// The print of the whole manuscript (a scope is not applied): the
// submission layout, with its title page and running head.
Result<ExportFile> printFile(const model::Project& project, const ExportRequest& request) {
  PrintRequest print;
  print.content = request.content;
  print.fonts = request.fonts;
  Result<std::string> bytes = writePrintPdf(project, print);
  // As in epubFile, the writer's own message for an empty book is exchanged for the common one.
  if (!bytes.isOk()) {
    if (bytes.status().message() == kPrintEmpty) return emptyExport();
    return bytes.status();
  }
  // The stem comes from the book and not from scopedStem, since a name with a chapter in it would
  // be wrong for a print of the whole manuscript.
  const std::string stem =
      exporter::bookSlug(project) + (request.content == "plan" ? " — plan" : "");
  return ExportFile{stem + ".pdf", std::string(kTypePdf), std::move(*bytes)};
}

Result<ExportFile> protectedFile(const model::Project& project, const ExportRequest& request) {
  // Tested before the text is built, so a missing password is reported even when the book is
  // empty.
  if (request.password.empty()) return Status::invalidArgument("no password");
  std::string text = continuousMarkdown(project, request.from);
  // continuousMarkdown trims its text and adds one newline, so a lone newline is its form of
  // "nothing". A change to that ending must be matched here, or empty books would be sealed.
  if (text == "\n") return emptyExport();
  Result<std::string> sealed = protectMarkdown(text, request.password);
  if (!sealed.isOk()) return sealed.status();
  return ExportFile{scopedStem(project, request.from) + ".md.enc", std::string(kTypeProtected),
                    std::move(*sealed)};
}

Result<ExportFile> archiveFile(const model::Project& project) {
  std::vector<ArchiveEntry> entries = archiveEntries(project);
  // A path ending in ".md" is what counts as a scene. Entries of other types do not make an
  // archive on their own, which is why entries.empty() is not the test.
  const bool hasScene = std::any_of(entries.begin(), entries.end(),
                                    [](const ArchiveEntry& e) { return e.path.ends_with(".md"); });
  if (!hasScene) return emptyExport();
  Result<std::string> zip = zipArchive(entries);
  if (!zip.isOk()) return zip.status();
  return ExportFile{exporter::bookSlug(project) + ".zip", std::string(kTypeZip), std::move(*zip)};
}

Result<ExportFile> synopsesFile(const model::Project& project, const ExportRequest& request) {
  // The list starts from the whole book and is narrowed by the selection alone; the scope has no
  // effect on it. The emptiness test comes after the narrowing, so a selection that matches no
  // scene is an empty export too.
  std::vector<OutlineEntry> entries = outlineEntries(project);
  if (!request.selection.empty()) entries = keptEntries(entries, request.selection);
  if (entries.empty()) return emptyExport();
  // The labels follow the language of the request, not that of the book. A code that is not
  // recognised falls back to English.
  const i18n::Catalogue catalogue(
      i18n::languageFromCode(request.language).value_or(i18n::Language::kEn));
  return ExportFile{exporter::bookSlug(project) + " — synopsis.md", std::string(kTypeMarkdown),
                    synopsisListMarkdown(entries, catalogue.lookup("synopsis_first_sentence"),
                                         catalogue.lookup("untitled"))};
}

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. It is separate from the dispatch in makeExportFile: a new kind has to be added in
// both places, or as a preset, to be listed and to work.
const std::vector<std::string_view>& exportKinds() {
  static const std::vector<std::string_view> kinds = {
      "manuscript-md",  "continuous-md", "web-html", "manuscript-docx", "manuscript-standard-docx",
      "relecture-docx", "book-epub",     "print",    "outline",         "synopses",
      "archive",        "protected"};
  return kinds;
}

// Resolves the scope, then picks a builder by kind. Kinds with a builder of their own are matched
// by name first; the rest are looked up as presets and sorted by format.
Result<ExportFile> makeExportFile(const model::Project& project, const ExportRequest& asked) {
  // The scope is resolved before the kind is looked at, so an unknown id fails even for kinds that
  // ignore the scope, such as the archive.
  Result<std::optional<std::string>> from = scopeFolder(project, asked.from);
  if (!from.isOk()) return from.status();
  // Works on a copy because the scope is rewritten: a scene's id becomes its chapter's, and the
  // builders below can count on a folder id or none.
  ExportRequest request = asked;
  request.from = *from;
  if (request.kind == "archive") return archiveFile(project);
  if (request.kind == "protected") return protectedFile(project, request);
  if (request.kind == "synopses") return synopsesFile(project, request);
  if (request.kind == "print") return printFile(project, request);
  if (!request.selection.empty() && (request.kind == "protected" || request.kind == "outline"))
    return Status::invalidArgument("not for a selection: " + request.kind);
  if (request.kind == "outline") {
    // An outline is the Markdown manuscript preset with its content set to "plan", which sends
    // presetFile to outlineMarkdown. The dereference relies on "manuscript-md" being among the
    // presets.
    ExportRequest plan = request;
    plan.content = "plan";
    return presetFile(project, plan, *findPreset("manuscript-md"));
  }
  const Preset* preset = findPreset(request.kind);
  if (preset && preset->format == "docx") return docxFile(project, request, *preset);
  if (preset && preset->format == "epub") return epubFile(project, request, *preset);
  // A preset in a format without a builder is reported like a kind that does not exist.
  if (!preset || (preset->format != "markdown" && preset->format != "html"))
    return Status::notFound("unknown export: " + request.kind);
  return presetFile(project, request, *preset);
}

Result<ExportFile> makeVersionFile(const model::Project& past,
                                   const model::CheckpointRecord& checkpoint,
                                   const ExportRequest& request) {
  // Only Markdown and web presets are accepted, and not as a plan. The test precedes the export,
  // so a refused kind costs no compilation.
  const Preset* preset = findPreset(request.kind);
  if (!preset || (preset->format != "markdown" && preset->format != "html") ||
      request.content == "plan")
    return Status::invalidArgument("not for a version: " + request.kind);
  // The past project goes through the ordinary export, so scope, selection and emptiness behave as
  // for the current book. Only the name is replaced afterwards, by one with the date and label of
  // the checkpoint.
  Result<ExportFile> file = makeExportFile(past, request);
  if (!file.isOk()) return file.status();
  file->name = versionName(past, checkpoint, preset->format == "html" ? "html" : "md");
  return file;
}

}  // namespace velisk::exporter
