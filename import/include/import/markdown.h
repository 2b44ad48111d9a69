// Import Markdown: the one Markdown text most readers write, whose headings say
// where folders and docs begin and whose body is scene text markup. Pure
// functions: front matter, the book-title heading, soft-break unwrapping, the
// tree, its outline, one folder per file, and meta attached by title.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/source.h"
#include "import/tree.h"

namespace velisk::import {

struct FrontMatter {
  std::map<std::string, std::string> meta;  // top-level keys with a value
  std::string body;                         // the text after the closing line
};
// A "---" block at the very top whose lines read as YAML keys; otherwise no
// meta and the whole text as body.
FrontMatter splitMarkdownFrontmatter(std::string_view text);

struct BookTitle {
  std::optional<std::string> title;
  std::string body;
};
// A level-1 heading directly over another level-1 heading is the book's title.
BookTitle splitMarkdownTitle(std::string_view text);

// Joins the lines of hard-wrapped paragraphs, keeping every Markdown block
// (headings, quotes, lists, fences, tables, rules, footnote lines) intact.
std::string unwrapSoftBreaks(std::string_view text);

// Each HTML comment ("<!-- ... -->") outside code becomes a note to self
// ("%%...%%", its lines joined), so the writer's remarks stay theirs, out of
// the text and its count; an empty one goes.
std::string htmlCommentsAsNotes(std::string_view text);

// The tree of the text: front matter and book title dropped; each heading a
// folder (with children) or a doc; text before the first heading in untitled
// docs, one per form-feed piece.
ImportTree fromMarkdown(std::string_view text);

// Moves each footnote or comment definition that its own doc never references
// into the first doc that references it without defining it (after that doc's
// text; comments under "# Commentaires"), so notes written after the last
// chapter reach the chapters that call them.
void gatherNoteDefinitions(ImportTree& tree);

struct MarkdownOutline {
  std::vector<std::string> titles;
  std::int64_t docCount = 0;
};
MarkdownOutline markdownOutline(std::string_view text);

// One folder per file, titled with the file name up to its last ".", holding
// the tree of its text.
ImportTree fromMarkdownFiles(const std::vector<MarkdownFile>& files);

// A folder of files: one file a scene, titled by its leading heading (taken
// out of its text) or else by its name up to the last "."; the folders the
// files sit in become folders, in the order they first appear.
ImportTree filesAsScenes(const std::vector<MarkdownFile>& files);

// {title, role "front-matter"} when the text begins with a heading titled
// exactly `frontMatterTitle`.
std::vector<NodeMetaEntry> openingMeta(std::string_view text,
                                       std::string_view frontMatterTitle = "Front matter");

// Applies the entries in depth-first pre-order, each to the first node at or
// after the previous match whose title equals its title.
void withNodeMeta(ImportTree& tree, const std::vector<NodeMetaEntry>& entries);

// Sets every field `patch` holds onto `meta`.
void mergeMeta(model::NodeMeta& meta, const model::NodeMeta& patch);

// ---- line helpers shared by the readers

// The lines of a text (split on "\n"; a "\r" before it dropped).
std::vector<std::string_view> splitLines(std::string_view text);
std::string_view trimView(std::string_view s);
bool isBlankLine(std::string_view line);
// A line of one to six "#", white space and a title; `level` and `title`
// (trimmed) are set when it is.
bool isHeadingLine(std::string_view line, int* level = nullptr, std::string* title = nullptr);
// A line holding only a form feed, with blanks around it.
bool isFormFeedLine(std::string_view line);
// Any Markdown heading line with a non-space title.
bool holdsMarkdownHeading(std::string_view text);

}  // namespace velisk::import
