// What a reader yields for one import (ImportSource), what the preview shows
// before anything is written (ImportPreview), and the loss keys: what a kind of
// file is known to lose on the way in.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "model/project.h"

namespace velisk::import {

struct ImportTree;

// The kinds of ImportSource.
enum class SourceKind {
  kMarkdown,       // one import Markdown text
  kMarkdownBatch,  // several Markdown files, one folder each
  kDocx,           // a Word document kept as bytes until it is placed
  kScriv,          // a Scrivener project kept as its files until it is placed
  kUnsupported,    // a format that must be exported first ("pages", "doc", "gdoc", "pdf")
  kTree,           // a tree read back whole (the tree archive of Markdown files)
};

// "markdown", "markdown-batch", "docx", "scriv", "unsupported", "tree".
std::string_view sourceKindName(SourceKind kind);

// The loss keys.
inline constexpr std::string_view kLossBodyFormatting = "loss_body_formatting";
inline constexpr std::string_view kLossComments = "loss_comments";
inline constexpr std::string_view kLossTableLayout = "loss_table_layout";
inline constexpr std::string_view kLossImages = "loss_images";

// Loss counts by loss key, as a reader counted them.
using LossCounts = std::map<std::string, std::int64_t>;

// One file of a "markdown-batch" source.
struct MarkdownFile {
  std::string name;    // "Chapter 1.md": becomes the scene "Chapter 1"
  std::string text;    // import Markdown, UTF-8
  std::string folder;  // the folders it sits in inside the import ("" at the top, "Part 1/Drafts")
  bool operator==(const MarkdownFile&) const = default;
};

// What the plain-text conversion found: chapter lines and a removed
// Project Gutenberg frame.
struct PlainInfo {
  int headings = 0;
  bool gutenberg = false;
  bool operator==(const PlainInfo&) const = default;
};

// Meta a reader attaches to a node of the tree by its title (applied in tree
// order, each entry to the first node at or after the previous match).
struct NodeMetaEntry {
  std::string title;
  model::NodeMeta meta;
};

// What a reader yields for one import. Which fields are used depends on `kind`.
struct ImportSource {
  SourceKind kind = SourceKind::kMarkdown;
  std::string name;  // the import folder's title ("" gives "Import")

  // kMarkdown: the import Markdown (UTF-8).
  std::string text;
  // kMarkdown, kMarkdownBatch: the reader tag ("rtf", "html", "pdf", "fdx", "yw7",
  // "odt", "epub", "textpack"); empty means "markdown".
  std::string source;
  std::optional<PlainInfo> plain;
  std::vector<NodeMetaEntry> nodeMeta;
  // kMarkdown, kMarkdownBatch (and the readers that keep their inputs): counts
  // by loss key; empty when the reader counted nothing.
  std::optional<LossCounts> losses;

  // kMarkdownBatch: sorted by name in code-unit order.
  std::vector<MarkdownFile> files;

  // kDocx: the whole file and the localised front-matter title.
  std::string bytes;
  std::string frontMatterTitle;

  // kScriv: the project's files by their path inside the project (the .scrivx,
  // content, synopses, notes, comments, snapshots), as the reader needs them.
  std::map<std::string, std::string> parts;

  // kUnsupported: "pages", "doc", "gdoc" or "pdf".
  std::string format;

  // kTree: the tree as read (placed as it is).
  std::shared_ptr<const ImportTree> tree;
};

// One line of "Won't come through": a loss key and its count (none when the
// reader counted nothing).
struct FileLoss {
  std::string key;
  std::optional<std::int64_t> count;
  bool operator==(const FileLoss&) const = default;
};

struct RevisionCounts {
  std::int64_t inserted = 0;
  std::int64_t deleted = 0;
  std::int64_t moved = 0;
  bool operator==(const RevisionCounts&) const = default;
};

// What a DOCX carried, for the report.
struct DocxReportCounts {
  std::int64_t footnotesCarried = 0;
  std::int64_t endnotesCarried = 0;  // written as footnotes numbered after them
  std::int64_t commentsCarried = 0;
  std::int64_t headingsFound = 0;  // heading paragraphs by style or outline level
  std::int64_t boldLooksLikeHeading = 0;
  bool operator==(const DocxReportCounts&) const = default;
};

// What the preview shows before anything is written.
struct ImportPreview {
  std::vector<std::string> titles;       // every heading title, in order
  std::int64_t wordCount = 0;            // front matter, heading lines and notes left out
  std::int64_t sourceWordCount = 0;      // the same with the notes counted
  std::int64_t docCount = 0;             // docs the tree will hold
  std::vector<std::string> knownLosses;  // loss keys of the source's kind
  std::vector<FileLoss> fileLosses;
  std::int64_t plainHeadings = 0;
  std::int64_t plainHeadingsUsed = 0;
  bool gutenberg = false;
  // DOCX only.
  std::int64_t boldHeadings = 0;
  std::int64_t boldHeadingsUsed = 0;
  std::int64_t pageBreakPieces = 0;
  std::optional<RevisionCounts> revisions;
  std::optional<DocxReportCounts> docx;
  // Scrivener only: documents that go to Recovered Files, and the scene
  // snapshots that come in with the docs.
  std::int64_t recovered = 0;
  std::int64_t snapshots = 0;
};

// The loss keys known for a kind ("markdown", "docx", "rtf", "odt", ...);
// an unknown kind fails with "unknown import kind: <kind>".
Result<std::vector<std::string>> knownLosses(std::string_view kind);

// Without counts: every known loss of the kind, uncounted. With counts: the
// known losses whose count is above zero. Keys outside the kind's list never
// show. An unknown kind gives nothing.
std::vector<FileLoss> lossesInFile(std::string_view kind, const LossCounts* counts);

}  // namespace velisk::import
