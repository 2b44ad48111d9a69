// The text exports: Markdown and web HTML from compiled blocks, the
// continuous Markdown of a subtree, the outline and the synopsis list. Pure
// functions; every result is valid UTF-8 (lone surrogates become U+FFFD).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/compile.h"
#include "model/markup.h"
#include "model/project.h"

namespace velisk::exporter {

// Markdown of `blocks`: "#" x level, a space and the text for a heading;
// every line of a synopsis paragraph after "> "; any other paragraph and a
// separator as stored (emphasis markers kept). A paragraph with an AI
// provenance record is preceded by "<!-- genere_par_ia {json} -->" (compact
// JSON, every ">" as "\u003e"). Blocks joined by one blank line, the whole
// trimmed, ending with one line feed.
std::string writeMarkdown(const std::vector<Block>& blocks);

// The HTML fragment of `blocks`: h1-h6, an aside class "synopsis" holding one
// p, or one p per paragraph or separator (a scene's lines stay together),
// joined by line feeds; no html, head or body element. Inline text escapes
// &, < and >, wraps italic runs in em, and shows C0 and C1 controls other
// than tab and line feed as U+FFFD. An AI record is the attribute
// data-genere-par-ia, its value escaped.
std::string writeHtmlFragment(const std::vector<Block>& blocks);

// Markdown for a "markdown" preset, the HTML fragment for "html".
std::string writeMarkdownOrHtml(const std::vector<Block>& blocks, const Preset& preset);

// A whole web page around `fragment`: doctype, html with the book's
// language, a UTF-8 charset declaration (a file opened from disk is
// otherwise read in a guessed encoding), the title and author, a small
// reading style, and the fragment in the body.
std::string webHtmlDocument(std::string_view fragment, const BookIdentity& identity);

// The headings and scene texts under `from` (default the Manuscript root),
// its children at `baseLevel`: a titled folder or scene gives a heading
// ("#" x min(max(level, 1), 6)), a scene its text without notes to self when
// not blank. Synopsis-only nodes and empty snapshot holders are skipped;
// compile exclusion and comments are not applied. Joined by one blank line,
// trimmed, ending with a line feed. An unknown `from` gives "\n".
std::string continuousMarkdown(const model::Project& project,
                               std::optional<std::string> from = std::nullopt, int baseLevel = 1);

// The outline: compileOutline's headings as writeMarkdown writes them, each
// paragraph as stored after its AI comment line when it has a record, joined
// by one blank line and followed by a line feed (not trimmed).
std::string outlineMarkdown(const model::Project& project,
                            std::optional<std::string> from = std::nullopt);

// One entry of the outline in sequence: a chapter (a folder) or a scene.
struct OutlineEntry {
  bool chapter = false;
  std::string id;
  std::string title;
  int depth = 0;               // 0 for the Manuscript's children
  model::CardSummary summary;  // scenes: the first sentence and its source
};

// The entries of the Manuscript, depth first in tree order.
std::vector<OutlineEntry> outlineEntries(const model::Project& project);

// The entries a filter keeps: the scenes whose id is in `ids`, and each
// chapter followed (before the next entry of its depth or less) by a kept
// scene deeper than it.
std::vector<OutlineEntry> keptEntries(const std::vector<OutlineEntry>& entries,
                                      const std::vector<std::string>& ids);

// Each entry as a heading ("#" x min(depth + 1, 6), the title or
// `untitledLabel`); a scene adds its synopsis, or "_(" + `firstSentenceLabel`
// + ")_ " and its first sentence. Joined by one blank line and followed by a
// line feed; no entries give "".
std::string synopsisListMarkdown(const std::vector<OutlineEntry>& entries,
                                 std::string_view firstSentenceLabel = "first sentence",
                                 std::string_view untitledLabel = "untitled");

}  // namespace velisk::exporter
