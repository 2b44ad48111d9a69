// From an export request to the named bytes of its file.
#include "export/export_job.h"

#include "export/archive.h"
#include "export/compile.h"
#include "export/docx_writer.h"
#include "export/epub_writer.h"
#include "export/file_names.h"
#include "export/markdown_writer.h"
#include "export/protect.h"

namespace velisk::exporter {
namespace {

Status emptyExport() { return Status::invalidArgument(kEmptyExport); }

Status checkScope(const model::Project& project, const std::optional<std::string>& from) {
  if (!from) return Status::ok();
  const model::Node* scope = project.node(*from);
  if (!scope || !scope->isFolder()) return Status::notFound("unknown folder: " + *from);
  return Status::ok();
}

Result<ExportFile> presetFile(const model::Project& project, const ExportRequest& request,
                              const Preset& preset) {
  const bool html = preset.format == "html";
  const std::string stem = scopedStem(project, request.from);
  const std::string extension = html ? ".html" : ".md";
  const std::string type(html ? kTypeHtml : kTypeMarkdown);
  if (request.content == "plan" && !html) {
    if (compileOutline(project, request.from).empty()) return emptyExport();
    return ExportFile{stem + " — plan.md", type, outlineMarkdown(project, request.from)};
  }
  std::vector<Block> blocks;
  if (request.content == "plan") {
    blocks = compileOutline(project, request.from);
  } else {
    CompileOptions options;
    options.from = request.from;
    options.synopsis = request.content == "synopsis";
    blocks = compileBlocks(project, preset, options);
  }
  if (blocks.empty()) return emptyExport();
  const std::string name = stem + (request.content == "plan" ? " — plan" : "") + extension;
  if (!html) return ExportFile{name, type, writeMarkdown(blocks)};
  return ExportFile{name, type, webHtmlDocument(writeHtmlFragment(blocks), bookIdentity(project))};
}

Result<ExportFile> docxFile(const model::Project& project, const ExportRequest& request,
                            const Preset& preset) {
  CompileRequest compile;
  compile.presetId = std::string(preset.id);
  compile.from = request.from;
  compile.content = request.content;
  if (request.content == "plan") {
    if (compileOutline(project, request.from).empty()) return emptyExport();
  } else {
    CompileOptions options;
    options.from = request.from;
    if (compileBlocks(project, preset, options).empty()) return emptyExport();
  }
  DocxOptions options;
  options.notesAsComments = request.notesAsComments;
  Result<std::string> bytes = writeDocx(project, compile, options);
  if (!bytes.isOk()) return bytes.status();
  const std::string suffix = request.content == "plan" ? " — plan" : "";
  return ExportFile{scopedStem(project, request.from) + suffix + ".docx", std::string(kTypeDocx),
                    std::move(*bytes)};
}

Result<ExportFile> epubFile(const model::Project& project, const ExportRequest& request,
                            const Preset& preset) {
  CompileRequest compile;
  compile.presetId = std::string(preset.id);
  compile.from = request.from;
  compile.content = request.content;
  EpubOptions options;
  options.fonts = request.fonts;
  Result<std::string> bytes = writeEpub(project, compile, options);
  if (!bytes.isOk()) {
    if (bytes.status().message() == kEpubEmpty) return emptyExport();
    return bytes.status();
  }
  const std::string suffix = request.content == "plan" ? " — plan" : "";
  return ExportFile{scopedStem(project, request.from) + suffix + ".epub", std::string(kTypeEpub),
                    std::move(*bytes)};
}

Result<ExportFile> protectedFile(const model::Project& project, const ExportRequest& request) {
  if (request.password.empty()) return Status::invalidArgument("no password");
  std::string text = continuousMarkdown(project, request.from);
  if (text == "\n") return emptyExport();
  Result<std::string> sealed = protectMarkdown(text, request.password);
  if (!sealed.isOk()) return sealed.status();
  return ExportFile{scopedStem(project, request.from) + ".md.enc", std::string(kTypeProtected),
                    std::move(*sealed)};
}

Result<ExportFile> archiveFile(const model::Project& project) {
  std::vector<ArchiveEntry> entries = archiveEntries(project);
  const bool hasScene = std::any_of(entries.begin(), entries.end(),
                                    [](const ArchiveEntry& e) { return e.path.ends_with(".md"); });
  if (!hasScene) return emptyExport();
  Result<std::string> zip = zipArchive(entries);
  if (!zip.isOk()) return zip.status();
  return ExportFile{exporter::bookSlug(project) + ".zip", std::string(kTypeZip), std::move(*zip)};
}

Result<ExportFile> synopsesFile(const model::Project& project) {
  std::vector<OutlineEntry> entries = outlineEntries(project);
  if (entries.empty()) return emptyExport();
  return ExportFile{exporter::bookSlug(project) + " — synopsis.md", std::string(kTypeMarkdown),
                    synopsisListMarkdown(entries)};
}

}  // namespace

const std::vector<std::string_view>& exportKinds() {
  static const std::vector<std::string_view> kinds = {
      "manuscript-md",  "continuous-md", "web-html", "manuscript-docx", "manuscript-standard-docx",
      "relecture-docx", "outline",       "synopses", "archive",         "protected"};
  return kinds;
}

Result<ExportFile> makeExportFile(const model::Project& project, const ExportRequest& request) {
  VELISK_RETURN_IF_ERROR(checkScope(project, request.from));
  if (request.kind == "archive") return archiveFile(project);
  if (request.kind == "protected") return protectedFile(project, request);
  if (request.kind == "synopses") return synopsesFile(project);
  if (request.kind == "outline") {
    ExportRequest plan = request;
    plan.content = "plan";
    return presetFile(project, plan, *findPreset("manuscript-md"));
  }
  const Preset* preset = findPreset(request.kind);
  if (preset && preset->format == "docx") return docxFile(project, request, *preset);
  if (preset && preset->format == "epub") return epubFile(project, request, *preset);
  if (!preset || (preset->format != "markdown" && preset->format != "html"))
    return Status::notFound("unknown export: " + request.kind);
  return presetFile(project, request, *preset);
}

}  // namespace velisk::exporter
