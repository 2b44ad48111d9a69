// The preview, the tree a source becomes, the report and the failure keys.
#include <algorithm>

#include "import/markdown.h"
#include "import/pdf.h"
#include "import/pipeline.h"
#include "import/plain.h"
#include "import/tree.h"
#include "model/markup.h"
#include "model/word_count.h"

namespace velisk::import {
namespace {

// The counts differ by the words inside notes. withoutNotes goes into the preview's wordCount,
// withNotes into its sourceWordCount.
struct Words {
  std::int64_t withoutNotes = 0, withNotes = 0;
};

// The words of import Markdown: front matter and heading lines left out. The
// comments section's line stays in its doc's text, so it counts as placed.
Words wordsOf(std::string_view text) {
  std::string body = splitMarkdownFrontmatter(text).body;
  std::string kept;
  kept.reserve(body.size());
  for (std::string_view line : splitLines(body)) {
    if (isHeadingLine(line) && !model::isCommentSectionLine(model::utf8ToUtf16(line))) continue;
    kept += line;
    kept += '\n';
  }
  std::u16string wide = model::utf8ToUtf16(kept);
  return {model::countWords(std::u16string_view(model::stripNotes(wide))),
          model::countWords(std::u16string_view(wide))};
}

// An empty source name stands for Markdown that no reader made, so its losses are looked up under
// "markdown".
std::string tagOf(const ImportSource& source) {
  return source.source.empty() ? "markdown" : source.source;
}

// The known losses depend on the tag alone and stay as they were when the tag has none. The file
// losses are asked for in any case, with a null pointer when the source recorded nothing.
void addLosses(ImportPreview& preview, const ImportSource& source) {
  std::string tag = tagOf(source);
  auto known = knownLosses(tag);
  if (known) preview.knownLosses = *known;
  preview.fileLosses = lossesInFile(tag, source.losses ? &*source.losses : nullptr);
}

// Adds to what the preview holds instead of replacing it, so several texts can be counted into one
// preview; calling it twice for the same text doubles the figures.
void addCounts(ImportPreview& preview, std::string_view text) {
  MarkdownOutline outline = markdownOutline(text);
  preview.titles.insert(preview.titles.end(), outline.titles.begin(), outline.titles.end());
  preview.docCount += outline.docCount;
  Words words = wordsOf(text);
  preview.wordCount += words.withoutNotes;
  preview.sourceWordCount += words.withNotes;
}

// Titles, docs and words of a tree read whole.
void addTreeCounts(ImportPreview& preview, const std::vector<ImportNode>& nodes) {
  for (const ImportNode& node : nodes) {
    preview.titles.push_back(node.title);
    // A folder gives its title and then its children's; it is not a doc, and text of its own is
    // not counted.
    if (node.isFolder()) {
      addTreeCounts(preview, node.children);
      continue;
    }
    ++preview.docCount;
    // The node's text is counted as it stands, without the front matter and heading filter of
    // wordsOf.
    std::u16string wide = model::utf8ToUtf16(node.text);
    preview.wordCount += model::countWords(std::u16string_view(model::stripNotes(wide)));
    preview.sourceWordCount += model::countWords(std::u16string_view(wide));
  }
}

}  // namespace

// Newlines are normalized for the screenplay test alone: text that is no screenplay is returned
// just as the source holds it.
std::string previewText(const ImportSource& source) {
  if (std::optional<std::string> md = fountainToMarkdown(normalizeNewlines(source.text))) {
    return *md;
  }
  return source.text;
}

void addMarkdownCounts(ImportPreview& preview, std::string_view markdown) {
  addCounts(preview, markdown);
}

// Counts what an import would bring, without placing anything. Word and reader sources are handed
// to their registered handler, which fills the whole preview itself; the other kinds are counted
// here.
Result<ImportPreview> previewImport(const ImportSource& source, const PlaceOptions& options,
                                    const ReaderRegistry& registry) {
  ImportPreview preview;
  switch (source.kind) {
    case SourceKind::kMarkdown: {
      addCounts(preview, previewText(source));
      addLosses(preview, source);
      if (source.plain) {
        // Both fields get the same number, because the chapter lines were already turned into
        // headings when source.plain was filled.
        preview.plainHeadings = preview.plainHeadingsUsed = source.plain->headings;
        preview.gutenberg = source.plain->gutenberg;
      }
      return preview;
    }
    case SourceKind::kMarkdownBatch: {
      // Goes through filesAsScenes, as buildImportTree does, so the previewed titles and docs
      // match the tree built later.
      addTreeCounts(preview, filesAsScenes(source.files).nodes);
      addLosses(preview, source);
      return preview;
    }
    case SourceKind::kDocx:
    case SourceKind::kScriv: {
      const KindHandler* handler = registry.byKind(source.kind);
      // Two things can be lacking: a handler for the kind, or the preview function of a handler
      // that is there. Both give an error, not an empty preview.
      if (!handler || !handler->preview) {
        return Status::invalidArgument("no reader for " + std::string(sourceKindName(source.kind)));
      }
      return handler->preview(source, options);
    }
    case SourceKind::kTree: {
      // A tree source without a tree previews as empty counts, while buildImportTree answers the
      // same source with an error.
      if (source.tree) addTreeCounts(preview, source.tree->nodes);
      if (source.tree) addTreeCounts(preview, source.tree->inbox);
      addLosses(preview, source);
      return preview;
    }
    // Leaves the switch for the error below, which would also catch a value outside the enum.
    case SourceKind::kUnsupported:
      break;
  }
  return Status::invalidArgument("unknown import kind: " +
                                 std::string(sourceKindName(source.kind)));
}

// Follows the same cases as previewImport, so a new kind needs a branch in both functions.
Result<BuiltTree> buildImportTree(const ImportSource& source, const PlaceOptions& options,
                                  const ReaderRegistry& registry) {
  BuiltTree built;
  switch (source.kind) {
    case SourceKind::kMarkdown: {
      std::string text = normalizeNewlines(source.text);
      // The screenplay test comes before the Markdown reading, which would take in the same text.
      // rawText keeps the source with its own newlines, not the normalized copy.
      if (std::optional<ImportTree> play = fountainToTree(text)) {
        built.tree = std::move(*play);
        built.screenplay = true;
        built.rawText = source.text;
        return built;
      }
      built.tree = fromMarkdown(unwrapSoftBreaks(text));
      // The metadata is put on nodes that exist already, so this has to follow fromMarkdown.
      if (!source.nodeMeta.empty()) withNodeMeta(built.tree, source.nodeMeta);
      return built;
    }
    case SourceKind::kMarkdownBatch:
      built.tree = filesAsScenes(source.files);
      return built;
    case SourceKind::kDocx:
    case SourceKind::kScriv: {
      const KindHandler* handler = registry.byKind(source.kind);
      if (!handler || !handler->tree) {
        return Status::invalidArgument("no reader for " + std::string(sourceKindName(source.kind)));
      }
      auto tree = handler->tree(source, options);
      if (!tree) return tree.status();
      built.tree = std::move(*tree);
      return built;
    }
    case SourceKind::kTree:
      if (!source.tree) return Status::invalidArgument("an empty tree");
      // The source is const, so its tree is copied and can be built from again.
      built.tree = *source.tree;
      return built;
    case SourceKind::kUnsupported:
      break;
  }
  return Status::invalidArgument("unknown import kind: " +
                                 std::string(sourceKindName(source.kind)));
}

// The footnotes a reader turned into "[^N]" definitions (a writer's own
// Markdown already holds its notes: nothing was carried there).
std::int64_t footnotesWritten(const ImportSource& source) {
  // A text without "[^" skips the line-by-line scan below. An empty source name marks the writer's
  // own Markdown.
  if (source.kind != SourceKind::kMarkdown || source.source.empty() ||
      source.text.find("[^") == std::string::npos) {
    return 0;
  }
  std::int64_t n = 0;
  for (std::string_view line : splitLines(source.text)) {
    // Starts after the two characters of "[^". For "[^12]: text" it moves from 2 to 4, where "]:"
    // must follow.
    std::size_t digits = 2;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    // The order of the tests matters: starts_with proves the line has two characters before
    // substr(2) could throw on a shorter one. "[^1]" inside a sentence and "[^a]:" are not
    // counted.
    if (line.starts_with("[^") && digits > 2 && line.substr(digits).starts_with("]:")) ++n;
  }
  return n;
}

// Gathers what the report needs from the source, the preview and the caller's two results, without
// wording any of it; importReportSections then works from these numbers alone.
ReportCounters reportCounters(const ImportSource& source, const ImportPreview& preview,
                              std::int64_t wordsWritten, std::int64_t snapshotsRecovered) {
  ReportCounters c;
  // The count with notes is preferred; a zero there falls back to the count without them.
  c.sourceWordCount = preview.sourceWordCount ? preview.sourceWordCount : preview.wordCount;
  c.wordCount = wordsWritten;
  c.knownLosses = preview.knownLosses;
  c.docx = source.kind == SourceKind::kDocx;
  if (preview.revisions) c.revisions = *preview.revisions;
  c.boldUsed = preview.boldHeadingsUsed;
  c.boldHeadings = preview.boldHeadings;
  c.pageBreakPieces = preview.pageBreakPieces;
  // A preview that was not filled with plain headings falls back on the source's own record, so
  // chapters found in plain text are still reported.
  c.plainUsed = preview.plainHeadingsUsed ? preview.plainHeadingsUsed
                                          : (source.plain ? source.plain->headings : 0);
  c.gutenbergStripped = preview.gutenberg || (source.plain && source.plain->gutenberg);
  c.snapshotsRecovered = snapshotsRecovered;
  c.footnotesCarried = footnotesWritten(source);
  // The figures of a docx preview replace two values set above, the footnotes and the bold
  // headings, so this block has to come after them.
  if (preview.docx) {
    c.footnotesCarried = preview.docx->footnotesCarried;
    c.endnotesCarried = preview.docx->endnotesCarried;
    c.commentsCarried = preview.docx->commentsCarried;
    c.docxHeadings = preview.docx->headingsFound;
    c.boldHeadings = preview.docx->boldLooksLikeHeading;
  }
  return c;
}

// The order of the blocks is the order in the report. An item without a number carries nullopt,
// and a key here names a text to be looked up, not the text itself.
std::vector<ReportSection> importReportSections(const ReportCounters& c) {
  std::vector<ReportSection> sections;
  // A section without items is dropped, title included, so a plain import can give an empty
  // report.
  auto add = [&](std::string title, std::vector<ReportItem> items) {
    if (!items.empty()) sections.push_back({std::move(title), std::move(items)});
  };
  auto counted = [](std::vector<ReportItem>& items, const char* key, std::int64_t n) {
    if (n > 0) items.push_back({key, n});
  };
  std::vector<ReportItem> imported;
  // Equal counts say nothing. With 1000 words in the source and 990 written, both lines appear,
  // source first.
  if (c.sourceWordCount != c.wordCount) {
    imported.push_back({"import_report_words_source", c.sourceWordCount});
    imported.push_back({"import_report_words", c.wordCount});
  }
  counted(imported, "import_report_revisions_inserted", c.revisions.inserted);
  counted(imported, "import_report_revisions_deleted", c.revisions.deleted);
  counted(imported, "import_report_revisions_moved", c.revisions.moved);
  add("import_report_imported", std::move(imported));

  std::vector<ReportItem> carried;
  counted(carried, "import_report_footnotes_carried", c.footnotesCarried);
  counted(carried, "import_report_endnotes_carried", c.endnotesCarried);
  counted(carried, "import_report_comments_carried", c.commentsCarried);
  counted(carried, "import_report_snapshots_recovered", c.snapshotsRecovered);
  add("import_report_carried", std::move(carried));

  std::vector<ReportItem> headings;
  counted(headings, "import_report_bold_used", c.boldUsed);
  counted(headings, "import_report_plain_used", c.plainUsed);
  // Bold lines that look like headings are worth a mention while none was used; otherwise the item
  // for used ones already covers them.
  if (c.boldUsed == 0) counted(headings, "import_report_bold_heading", c.boldHeadings);
  // For a docx without headings of any sort, 3 page-break pieces report a split into 3, while 0 or
  // 1 reports that no headings were found.
  if (c.docx && c.docxHeadings + c.boldUsed + c.plainUsed == 0) {
    if (c.pageBreakPieces > 1) {
      headings.push_back({"import_report_split_at_page_breaks", c.pageBreakPieces});
    } else {
      headings.push_back({"import_report_no_headings_found", std::nullopt});
    }
  }
  add("import_report_headings", std::move(headings));

  std::vector<ReportItem> skipped;
  if (c.gutenbergStripped) skipped.push_back({"import_report_gutenberg", std::nullopt});
  add("import_report_skipped", std::move(skipped));

  std::vector<ReportItem> losses;
  for (const std::string& key : c.knownLosses) losses.push_back({key, std::nullopt});
  add("import_report_losses", std::move(losses));
  return sections;
}

std::vector<ReportSection> buildImportReport(const ImportSource& source,
                                             const ImportPreview& preview,
                                             std::int64_t wordsWritten,
                                             std::int64_t snapshotsRecovered) {
  return importReportSections(reportCounters(source, preview, wordsWritten, snapshotsRecovered));
}

// Chooses the key by searching the error message for known phrases, and the first match wins.
// Rewording a message where it is raised therefore changes the key, in most cases to the unknown
// one, so both sides must change together.
ImportFailure describeImportFailure(std::string_view name, const Status& error) {
  ImportFailure out;
  // A blank name becomes "?", so the message shown has something in its place; other names are
  // kept untrimmed.
  out.file = trimView(name).empty() ? "?" : std::string(name);
  const std::string& message = error.message();
  auto has = [&](std::string_view s) { return message.find(s) != std::string::npos; };
  if (has("not a docx")) {
    out.key = "import_failed_not_docx";
  } else if (has(kPdfLockedMessage)) {
    out.key = "import_failed_pdf_locked";
  } else if (has(kNotScrivMessage)) {
    out.key = "not_a_scriv";  // shown as "st_not_a_scriv"
  } else if (has("binder item without UUID") || has("no Binder in .scrivx")) {
    out.key = "import_failed_broken_project";
  } else if (has("no root element in XML") || has("unclosed element in XML") ||
             has(kZipDamagedMessage) || has(kNotZipMessage)) {
    out.key = "import_failed_unreadable";
  } else if (has(kTooLargeMessage) || has(kFolderTooDeepMessage) || has(kTooManyFilesMessage)) {
    out.key = "import_failed_too_large";
  } else {
    out.key = "import_failed_unknown";
  }
  return out;
}

// "import_failed_unknown" becomes "st_import_failed_unknown"; the keys from describeImportFailure
// come without this prefix.
std::string failureStatusKey(std::string_view failureKey) {
  return "st_" + std::string(failureKey);
}

}  // namespace velisk::import
