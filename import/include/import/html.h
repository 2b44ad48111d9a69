// Web pages (and the XHTML documents of an e-book) read into blocks: headings
// and paragraphs of scene text, with the clean-up of tables of contents and
// split headings, and the blocks written as import Markdown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/reader.h"
#include "import/source.h"

namespace velisk::import {

struct HtmlBlock {
  bool heading = false;
  int level = 0;     // 1 to 6 for a heading
  std::string text;  // a heading's plain text, a paragraph's scene text
  bool operator==(const HtmlBlock&) const = default;
};

struct HtmlDocument {
  std::vector<HtmlBlock> blocks;
  std::optional<std::string> title;  // the head's title element
  int nextNote = 1;                  // the number the next footnote would take
};

// Styled text as the markup readers gather it.
struct Styling {
  bool italic = false;
  bool bold = false;
};
struct Run {
  std::string text;
  Styling style;
};
// Runs with their white space normalised: line separators become line feeds,
// blank runs one blank, blanks around line feeds and at both ends removed;
// adjacent runs of one styling joined.
std::vector<Run> normaliseRuns(const std::vector<Run>& runs);
// A paragraph's scene text: styled runs go through the markup line by line;
// text without styling stays as written unless `markupWhenPlain`.
std::string paragraphText(const std::vector<Run>& runs, bool markupWhenPlain = false);

// The blocks of a page. Never fails: unmatched closing tags are ignored,
// unclosed elements end with the text.
// Footnotes marked as such (a note reference linking to a footnote, endnote
// or rear note of the same document, by `epub:type` or `role`) become "[^N]"
// references numbered from `firstNote`, with their definitions after the
// blocks; a reference whose note is elsewhere keeps its text.
HtmlDocument readHtml(std::string_view html, int firstNote = 1);

// A heading that is a table of contents ("Contents", "Table des matières.").
bool isContentsHeading(std::string_view text);

// Contents headings made paragraphs, split headings merged ("Chapter 3 — The
// Storm"), runs of three or more headings (a table of contents) dropped.
std::vector<HtmlBlock> cleanBlocks(std::vector<HtmlBlock> blocks);

// A heading as "#" times its mapped level (kept between 1 and 6); blocks
// joined with blank lines and a final line feed; no block gives "".
std::string blocksToMarkdown(const std::vector<HtmlBlock>& blocks,
                             const std::function<int(int)>& level = {});

// A Project Gutenberg frame (its "*** START OF" and "*** END OF" lines, in a
// page without the frame's classes) removed, with the "Title:" line it names.
struct GutenbergBlocks {
  std::vector<HtmlBlock> blocks;
  bool stripped = false;
  std::optional<std::string> title;
};
GutenbergBlocks stripGutenbergBlocks(std::vector<HtmlBlock> blocks);

// Front matter: the blocks before the first labelled heading ("Chapter I"),
// when they hold at most a fifth of the words; their count (0 for none).
std::size_t frontMatterEnd(const std::vector<HtmlBlock>& blocks);
// The first `end` blocks as paragraphs under a heading of the front-matter
// title, ending in a line feed ("" when `end` is 0).
std::string frontMatterMarkdown(std::string_view title, const std::vector<HtmlBlock>& blocks,
                                std::size_t end);

struct HtmlMarkdown {
  std::string md;
  std::optional<std::string> title;
  int headings = 0;
  bool gutenberg = false;  // a Project Gutenberg frame was removed
};
// The page's blocks cleaned, a lone top heading taken as the title, front
// matter set apart, levels shifted so that the smallest is 1.
HtmlMarkdown htmlToMarkdown(std::string_view html,
                            std::string_view frontMatterTitle = "Front matter");

// "loss_images": "<img" tag starts; "loss_table_layout": "<table" tag starts.
LossCounts htmlLossCounts(std::string_view html);
void addHtmlLossCounts(std::string_view html, LossCounts& counts);

// The reader of .html, .htm and .xhtml files.
ReadResult readHtmlFile(const FileInput& input);

}  // namespace velisk::import
