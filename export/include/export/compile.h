// Compile: the step every export shares. A preset and a scope of the box turn
// into a neutral list of blocks, grouped into chapters with labels in the
// book's language, with the book's identity and the issues worth a warning.
// Pure functions over an immutable Project: a compile never writes to the box.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "crdt/value.h"
#include "export/book_style.h"
#include "model/project.h"

namespace velisk::exporter {

// ---- Presets: a fixed table, never edited by the writer.

struct Preset {
  std::string_view id;           // "manuscript-docx"
  std::string_view labelKey;     // message key of its name
  std::string_view format;       // "markdown", "html", "docx", "epub"
  std::string_view destination;  // "self", "reader", "editor", "kdp"
  bool includeTitles = true;
  std::string_view sceneSeparator;  // empty: none
  bool respectCompile = true;
  bool titlePage = false;
  bool includeToc = false;
  bool pageBreakBeforeChapter = false;
  std::optional<double> lineSpacing;
  std::optional<double> marginRightCm;
  bool pageNumbers = false;
  std::string_view lossNoteKey;
};

// The seven presets, in table order.
const std::vector<Preset>& presets();
// The preset of `id`, or nullptr.
const Preset* findPreset(std::string_view id);
// "manuscript-docx", the preset an unknown id gives.
const Preset& defaultPreset();

// ---- Blocks: the neutral book model, in reading order.

enum class BlockKind { kHeading, kParagraph, kSeparator };
// "heading", "paragraph", "separator".
std::string_view blockKindName(BlockKind kind);

struct Block {
  BlockKind kind = BlockKind::kParagraph;
  int level = 0;                     // headings: 1 to 6
  std::u16string text;               // scene text in the markup, a title, or the separator
  std::optional<std::string> role;   // "front-matter", "back-matter" (headings), "synopsis"
  std::optional<crdt::ValueMap> ia;  // synopsis paragraphs: AI provenance record
  std::string source;                // the node it came from
  bool operator==(const Block&) const = default;
};

// ---- Chapters.

struct ChapterNotes {
  std::map<std::string, int> appels;   // note id -> book-wide number
  std::vector<std::u16string> textes;  // this chapter's note texts, by number
  std::vector<int> numbers;            // the numbers of textes, same order
  bool operator==(const ChapterNotes&) const = default;
};

struct Chapter {
  std::string title;                  // text of its title heading, or empty
  std::optional<std::string> label;   // "Chapter One", "3", ...
  bool hideTitle = false;             // the presentation is "none"
  std::vector<std::string> lead;      // titles of the part headings that open it
  std::vector<Block> blocks;          // its body
  std::optional<ChapterNotes> notes;  // once footnotes are gathered
  std::string source;                 // the node of its first unit (empty: none)
  bool operator==(const Chapter&) const = default;
};

// ---- Book identity and vocabulary.

struct BookIdentity {
  std::string title;
  std::string author;
  std::string language;
  // "urn:tavlo:" + slug of the title + "-" + a tag of the box, so that two
  // books with the same title (or two titles that slug alike) differ.
  std::string identifier;
  bool operator==(const BookIdentity&) const = default;
};

// `callerTitle` when not blank, else the root's title (unless empty or
// "Manuscript"), else "Untitled"; `language` when given, else the book
// language with fallback "en".
BookIdentity bookIdentity(const model::Project& project, std::string_view callerTitle = {},
                          std::optional<std::string_view> language = std::nullopt);

// The book language of the box: the root's meta.language when a book language,
// else detected, else "en".
std::string projectLanguage(const model::Project& project);

struct HeadingVocabulary {
  std::string_view chapterWord;  // "Chapter"
  std::string_view contents;     // "Contents"
  std::string_view aboutWords;   // "about {n} words"
  std::string_view locale;       // "en-US"
};
// The vocabulary of a book language; English for any other.
const HeadingVocabulary& headingVocabulary(std::string_view language);

// `n` with the grouping of the language's number locale ("12,000", "12 000").
std::string formatNumber(long long n, std::string_view language);
// 1 to 99 in words in the language (English capitalised per "-" part); digits beyond.
std::string numberInWords(int n, std::string_view language);
// The label of chapter `n` under a chapter-title presentation, or none.
std::optional<std::string> chapterLabel(std::string_view presentation, int n,
                                        std::string_view language);

// ---- Compiling.

struct CompileOptions {
  std::optional<std::string> from;             // scope folder; default the Manuscript root
  bool synopsis = false;                       // add each scene's synopsis
  bool keepAnnotations = false;                // keep notes to self in the text
  std::optional<std::set<std::string>> units;  // restrict text to these chapter units
};

std::vector<Block> compileBlocks(const model::Project& project, const Preset& preset,
                                 const CompileOptions& options = {});
std::vector<Block> compileSelection(const model::Project& project,
                                    const std::vector<std::string>& ids, const Preset& preset,
                                    const CompileOptions& options = {});
std::vector<Block> compileOutline(const model::Project& project,
                                  std::optional<std::string> from = {});

struct ChapterOptions {
  std::optional<std::string> from;
  bool synopsis = false;
  bool keepAnnotations = false;
  std::optional<std::vector<Block>> blocks;  // ready-made (selection, outline)
  std::optional<std::set<std::string>> units;
};

// The chapters of the scope; `style` is the style the preset uses.
std::vector<Chapter> bookChapters(const model::Project& project, const Preset& preset,
                                  const BookStyle& style, std::string_view language,
                                  const ChapterOptions& options = {});

struct ChapterPreview {
  Chapter chapter;
  int index = 0;  // clamped to [0, count - 1]
  int count = 0;
};
ChapterPreview previewChapter(const model::Project& project, const Preset& preset,
                              const BookStyle& style, std::string_view language, int index,
                              const ChapterOptions& options = {});
// The index of the chapter holding `node` (0 when none does).
int chapterIndexOf(const model::Project& project, const Preset& preset, const std::string& node,
                   std::optional<std::string> from = {});
int chapterCount(const model::Project& project, const Preset& preset,
                 std::optional<std::string> from = {});

// For each heading block of `blocks` (compiled from the scope, or a selection
// when `selection`), whether it opens a chapter and its label.
struct HeadingMark {
  bool opens = false;
  std::optional<std::string> label;
  bool operator==(const HeadingMark&) const = default;
};
std::vector<HeadingMark> headingMarks(const model::Project& project, const Preset& preset,
                                      std::string_view presentation, std::string_view language,
                                      const std::vector<Block>& blocks,
                                      const ChapterOptions& options = {}, bool selection = false);

struct GatheredFootnotes {
  std::vector<std::vector<Block>> chapters;  // definitions removed
  std::vector<std::u16string> textes;        // note texts by number (1 first)
  std::map<std::string, int> appels;         // note id -> number
};
GatheredFootnotes gatherFootnotes(std::vector<std::vector<Block>> chapters);

struct ExportIssue {
  std::string code;   // "empty_export", "no_prose", "empty_section", "untitled_section"
  std::string where;  // the heading's title for empty_section
  std::string severity = "warning";
  bool operator==(const ExportIssue&) const = default;
};
std::vector<ExportIssue> exportIssues(const std::vector<Block>& blocks);

// A level-1 title heading, the author, up to three contact lines, "about {n}
// words" (rounded, locale digits) and a "* * *" separator.
std::vector<Block> titlePageBlocks(const BookIdentity& identity, long long words,
                                   const std::vector<std::string>& contact);
// Below 100 unchanged; from 10,000 to the nearest thousand; else the nearest hundred.
long long roundedWordCount(long long words);

// ---- The compiled book every writer consumes.

struct CompileRequest {
  std::string presetId = "manuscript-docx";
  std::optional<std::string> from;     // scope folder (default the Manuscript root)
  std::vector<std::string> selection;  // hand-picked nodes; non-empty: a selection
  std::string content = "livre";       // "livre", "synopsis", "plan"
  std::string title;                   // caller's title (blank: the box's)
  std::optional<std::string> language;
  bool keepAnnotations = false;
  std::vector<std::string> contact;  // title-page contact lines
};

struct CompiledBook {
  const Preset* preset = nullptr;
  BookIdentity identity;
  BookStyle style;                    // the style the preset uses
  std::vector<Block> blocks;          // the compiled scope (or selection, outline)
  std::vector<Chapter> chapters;      // footnotes gathered
  std::vector<std::u16string> notes;  // book-wide note texts by number
  std::vector<ExportIssue> issues;
  std::vector<Block> titlePage;  // when the preset has a title page
  long long words = 0;           // words of the scope
};

// Compiles the request; an unknown preset or scope node fails with NotFound.
Result<CompiledBook> compileBook(const model::Project& project, const CompileRequest& request);

// The golden JSON form of a compiled book (identity, chapters, blocks, issues).
std::string compiledBookJson(const CompiledBook& book);

}  // namespace velisk::exporter
