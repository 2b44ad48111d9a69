// The DOCX reader in the import pipeline: a .docx (or an archive sniffed as
// one) becomes a "docx" source holding the file's bytes; its preview and its
// tree are made from one reading of the document, kept for the last file seen,
// so that the preview, the writer's "one piece" toggle and the placing parse
// the document once between them.
#include <functional>
#include <memory>
#include <mutex>

#include "import/docx.h"
#include "import/markdown.h"
#include "import/names.h"
#include "import/pipeline.h"
#include "import/reader.h"
#include "import/safe_input.h"

namespace velisk::import {
namespace {

// The document of the last bytes read, by their size and hash.
Result<std::shared_ptr<const DocxDocument>> documentOf(std::string_view bytes) {
  static std::mutex mutex;
  static std::size_t lastSize = 0;
  static std::size_t lastHash = 0;
  static std::shared_ptr<const DocxDocument> last;
  const std::size_t hash = std::hash<std::string_view>{}(bytes);
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (last && lastSize == bytes.size() && lastHash == hash) return last;
  }
  Result<DocxDocument> read = readDocx(bytes);
  if (!read.isOk()) return read.status();
  auto document = std::make_shared<const DocxDocument>(std::move(read).value());
  std::lock_guard<std::mutex> lock(mutex);
  last = document;
  lastSize = bytes.size();
  lastHash = hash;
  return document;
}

DocxOptions optionsFor(const ImportSource& source, const PlaceOptions& options) {
  return DocxOptions{options.boldAsHeadings, source.frontMatterTitle.empty()
                                                 ? options.frontMatterTitle
                                                 : source.frontMatterTitle};
}

ReadResult readDocxFile(std::string_view bytes, std::string_view fileTitle,
                        const ReadContext* context) {
  // Reading the whole document now names the import and readies the preview;
  // a document that cannot be read still gets its title, and fails later.
  Result<std::shared_ptr<const DocxDocument>> document = documentOf(bytes);
  Result<std::optional<std::string>> title =
      document.isOk() ? (*document)->title() : docxTitle(bytes);
  if (!title.isOk()) return title.status();
  ImportSource source;
  source.kind = SourceKind::kDocx;
  source.name = *title ? nfcName(**title) : std::string(fileTitle);
  source.bytes = std::string(bytes);
  source.frontMatterTitle = context ? context->frontMatterTitle : "Front matter";
  return std::optional<ImportSource>(std::move(source));
}

Result<ImportPreview> previewDocx(const ImportSource& source, const PlaceOptions& options) {
  Result<std::shared_ptr<const DocxDocument>> document = documentOf(source.bytes);
  if (!document.isOk()) return document.status();
  const DocxOutline outline = (*document)->outline(optionsFor(source, options));
  // Words, titles and docs are those of the Markdown it writes, read as the
  // tree will be (never as a screenplay).
  ImportPreview preview;
  addMarkdownCounts(preview, outline.md);
  const DocxImportCounts& counts = (*document)->counts();
  if (auto known = knownLosses("docx")) preview.knownLosses = *known;
  const LossCounts losses{{std::string(kLossTableLayout), counts.tables},
                          {std::string(kLossImages), counts.images}};
  preview.fileLosses = lossesInFile("docx", &losses);
  preview.boldHeadings = (*document)->boldHeadings();
  preview.boldHeadingsUsed = options.boldAsHeadings ? preview.boldHeadings : 0;
  preview.plainHeadings = outline.plainHeadings;
  preview.plainHeadingsUsed = outline.plainHeadingsUsed;
  preview.pageBreakPieces = outline.pageBreakPieces;
  const RevisionCounts revisions{counts.revisionsInserted, counts.revisionsDeleted,
                                 counts.revisionsMoved};
  if (revisions.inserted + revisions.deleted + revisions.moved > 0) {
    preview.revisions = revisions;
  }
  preview.docx =
      DocxReportCounts{counts.footnotesCarried, counts.endnotesCarried, counts.commentsCarried,
                       counts.headingsFound, counts.boldLooksLikeHeading};
  return preview;
}

Result<ImportTree> docxTree(const ImportSource& source, const PlaceOptions& options) {
  Result<std::shared_ptr<const DocxDocument>> document = documentOf(source.bytes);
  if (!document.isOk()) return document.status();
  const DocxOptions docxOptions = optionsFor(source, options);
  const std::string md = (*document)->outline(docxOptions).md;
  // Copied without joining soft breaks: every line is a paragraph of the file.
  ImportTree tree = fromMarkdown(md);
  withNodeMeta(tree, openingMeta(md, docxOptions.frontMatterTitle));
  return tree;
}

}  // namespace

void registerDocxReader(ReaderRegistry& registry) {
  registry.addExtension("docx", [](const FileInput& input) {
    return readDocxFile(input.bytes, input.title, input.context);
  });
  registry.addArchiveKind("docx", [](const ArchiveInput& input) {
    return readDocxFile(input.bytes, input.title, input.context);
  });
  registry.addKind(SourceKind::kDocx, KindHandler{previewDocx, docxTree});
}

}  // namespace velisk::import
