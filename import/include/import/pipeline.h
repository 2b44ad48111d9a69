// The import pipeline's pure part: recognising a file, an archive or a folder
// and handing it to its reader, the text and structured-reader sources, the
// preview, the tree a source becomes, the report and the failure messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "import/reader.h"
#include "import/source.h"
#include "import/tree.h"

namespace velisk::import {

// ---- Sources from text.

// A text or Markdown file, a paste: front matter, screenplay or plain-text
// chapters, and the name it gives itself.
ImportSource textSource(std::string_view name, std::string_view text, std::string_view source,
                        const ReadContext& context);

// What a reader that finds structure (HTML, ODT, EPUB, PDF, yWriter) yields.
ImportSource structuredSource(std::string_view title, std::string_view markdown, int headingCount,
                              std::string_view sourceTag, std::string_view documentTitle,
                              const ReadContext& context);

// ---- Recognition.

// The file entries of an archive without junk (__MACOSX, .DS_Store, Thumbs.db,
// "._" files).
std::vector<std::string> archiveNames(const ZipArchive& archive);
// "docx", "epub", "odt", "scriv", "textpack", "markdown-files", or "".
std::string sniffArchive(const std::vector<std::string>& names);

// One file by its name and bytes (desktop road: extension, then magic bytes).
// Nothing readable gives std::nullopt; a kind without a reader yet gives an
// "unsupported" source whose format is the extension.
ReadResult recognizeFile(std::string_view name, std::string_view bytes, const ReadContext& context,
                         const ReaderRegistry& registry = builtInReaders());

// A folder named ".scriv" (picked or dropped) that holds no project file
// fails with this message (kNotFound): the writer is told that no Scrivener
// project is there, not that nothing was readable.
inline constexpr std::string_view kNotScrivMessage = "no .scrivx project file in the .scriv folder";

// A dropped or picked folder: a TextBundle, or its Markdown and text files at
// any depth as a batch (a .scriv folder goes to the Scrivener reader when one
// is registered).
ReadResult readFolder(const std::string& path, const ReadContext& context,
                      const ReaderRegistry& registry = builtInReaders());

// One file of a drop: its path inside the drop ("Drafts/a.md" for a file
// of a dropped folder, "a.md" for a dropped file) and its bytes.
struct DroppedFile {
  std::string path;
  std::string bytes;
};

// A drop: when it holds folders (paths with "/"), their Scrivener project,
// TextBundle, or Markdown and text files as a batch named after the first
// folder; otherwise the first file alone.
ReadResult readDrop(const std::vector<DroppedFile>& files, const ReadContext& context,
                    const ReaderRegistry& registry = builtInReaders());

// A path: a folder or a file (read under the input cap).
ReadResult readPath(const std::string& path, const ReadContext& context,
                    const ReaderRegistry& registry = builtInReaders());

// Pasted text: its HTML when not blank (as "pasted.html"), else its plain text
// (as "pasted.txt"); nothing when both are blank.
ReadResult readPaste(std::string_view html, std::string_view text, const ReadContext& context,
                     const ReaderRegistry& registry = builtInReaders());

// ---- Preview and tree.

// A "markdown" source's text as it will be read: a screenplay's Markdown form,
// else the text.
std::string previewText(const ImportSource& source);

// Adds the titles, docs and words of one import Markdown text to `preview`, as
// the preview of a Markdown source counts them (no screenplay reading).
void addMarkdownCounts(ImportPreview& preview, std::string_view markdown);
Result<ImportPreview> previewImport(const ImportSource& source, const PlaceOptions& options = {},
                                    const ReaderRegistry& registry = builtInReaders());

struct BuiltTree {
  ImportTree tree;
  bool screenplay = false;  // split as a screenplay; `rawText` is the text
  std::string rawText;
};
Result<BuiltTree> buildImportTree(const ImportSource& source, const PlaceOptions& options = {},
                                  const ReaderRegistry& registry = builtInReaders());

// ---- Report and failures.

struct ReportItem {
  std::string key;
  std::optional<std::int64_t> count;
  bool operator==(const ReportItem&) const = default;
};
struct ReportSection {
  std::string titleKey;
  std::vector<ReportItem> items;
  bool operator==(const ReportSection&) const = default;
};
struct ReportCounters {
  std::int64_t sourceWordCount = 0;
  std::int64_t wordCount = 0;
  std::vector<std::string> knownLosses;
  RevisionCounts revisions;
  std::int64_t footnotesCarried = 0;
  std::int64_t endnotesCarried = 0;
  std::int64_t commentsCarried = 0;
  std::int64_t snapshotsRecovered = 0;
  bool docx = false;
  std::int64_t docxHeadings = 0;  // headings a DOCX had by style
  std::int64_t boldUsed = 0;
  std::int64_t boldHeadings = 0;
  std::int64_t plainUsed = 0;
  std::int64_t pageBreakPieces = 0;
  bool gutenbergStripped = false;
};
ReportCounters reportCounters(const ImportSource& source, const ImportPreview& preview,
                              std::int64_t wordsWritten, std::int64_t snapshotsRecovered = 0);
std::vector<ReportSection> importReportSections(const ReportCounters& counters);
std::vector<ReportSection> buildImportReport(const ImportSource& source,
                                             const ImportPreview& preview,
                                             std::int64_t wordsWritten,
                                             std::int64_t snapshotsRecovered = 0);

struct ImportFailure {
  std::string key;   // "import_failed_unknown", ...
  std::string file;  // the name, or "?"
};
ImportFailure describeImportFailure(std::string_view name, const Status& error);

// The status key a failure key is shown with ("st_" + key).
std::string failureStatusKey(std::string_view failureKey);

}  // namespace velisk::import
