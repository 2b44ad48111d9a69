// The scene text markup: notes to self, emphasis, escapes, footnotes and comments,
// line kinds, and every text derived from a scene (styled runs, plain, summary,
// publishable, first sentence, display title, card line). All functions are pure,
// total (any string parses; malformed markup is literal text) and thread-safe.
// Positions, lengths and ranges are UTF-16 code units over the scene text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace velisk::model {

// A half-open range [start, end) of UTF-16 code units.
struct Utf16Range {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const Utf16Range&) const = default;
};

// UTF-8 <-> UTF-16 for callers holding UTF-8 (titles, synopses); invalid UTF-8
// bytes become U+FFFD, lone surrogates become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// ---- Notes to self: "%%" ... "%%", shortest match, may span lines.

// `text` without its notes: a note alone on its line disappears with the line
// and its line feed; a note between two spaces takes the space after it; any
// other note takes the spaces and tabs around it. Unbalanced "%%" stays.
std::u16string stripNotes(std::u16string_view text);
// The inner text of every note, trimmed, in order (an empty note gives u"").
std::vector<std::u16string> noteTexts(std::u16string_view text);
// The ranges stripNotes removes, in order and disjoint.
std::vector<Utf16Range> noteRanges(std::u16string_view text);

// ---- Line kinds. A line is given without its line feed.

// Whether the line containing `position` (clamped to the text) is a break line:
// three or more "*" or "_", each optionally followed by spaces or tabs, after
// optional leading spaces or tabs ("***", "* * *", "___").
bool isBreakLine(std::u16string_view text, std::size_t position);
// One to six "#", whitespace, then text, at the start of the line.
bool isHeadingLine(std::u16string_view line);
// The line's trimmed text is "# Commentaires".
bool isCommentSectionLine(std::u16string_view line);
// The first non-blank character is an em or en dash, or the line starts with the
// opening quotation mark of `language` (en, fr, de, es, it, pt; others: none).
bool isDialogueLine(std::u16string_view line, std::string_view language);
// Optional spaces or tabs, then ">" and a space.
bool isQuoteLine(std::u16string_view line);

// ---- Emphasis: one "*" or "_" on each side, flanking rules, within one line.

struct EmphasisSpan {
  std::size_t start = 0;  // the opening marker
  std::size_t end = 0;    // just after the closing marker
  char16_t markerOpen = u'*';
  char16_t markerClose = u'*';  // always equal to markerOpen
  bool operator==(const EmphasisSpan&) const = default;
};

// The emphasis spans of `text`, sorted by start. Markers escaped by an odd number
// of backslashes, inside notes or inside "[^...]" never count; break lines carry
// none. Linear in the length of the text.
std::vector<EmphasisSpan> emphasisSpans(std::u16string_view text);

struct StyledRun {
  std::u16string text;
  bool em = false;  // italic
  bool operator==(const StyledRun&) const = default;
};

// The text without emphasis markers and escaping backslashes, cut where italic
// starts or stops. Notes are kept (callers strip them first).
std::vector<StyledRun> styledRuns(std::u16string_view text);
// The runs' texts joined ("**" stays).
std::u16string plainText(std::u16string_view text);
// plainText without the "**" pairs (not after a backslash, not on a break line),
// the single markers pairing as they would with the pairs present.
std::u16string summaryText(std::u16string_view text);

enum class EditorRunKind { kPlain, kItalic, kMarker };
struct EditorRun {
  Utf16Range range;
  EditorRunKind kind = EditorRunKind::kPlain;
  bool operator==(const EditorRun&) const = default;
};
// The runs the writing editor draws over the whole text (nothing hidden): the
// two markers of every span, the italic characters between them, and plain
// text (escaping backslashes included). Consecutive runs differ in kind.
std::vector<EditorRun> editorRuns(std::u16string_view text);

// ---- Publishable text: what readers of a share see, with the map to the source.

struct PublishedSegment {
  std::size_t publishedStart = 0;
  std::size_t sourceStart = 0;
  std::size_t length = 0;
  bool operator==(const PublishedSegment&) const = default;
};
struct PublishableText {
  std::u16string text;
  std::vector<PublishedSegment> table;  // one per maximal run of visible characters
  std::vector<Utf16Range> em;           // maximal italic stretches of `text`
};

// Notes are always hidden. With `sansMarqueurs`, "**" pairs (kept on break lines
// when `separateursGardes`), emphasis markers and escaping backslashes are hidden
// too and `em` is filled; without it `em` is empty.
PublishableText publishableText(std::u16string_view text, bool sansMarqueurs,
                                bool separateursGardes);
// The source position of published `position`. Fails (kInvalidArgument) with
// "position {n} hors du texte publié" when no segment holds it.
Result<std::size_t> publishedToSource(const std::vector<PublishedSegment>& table,
                                      std::size_t position);

// ---- Footnotes and comments: "[^12]" / "[^12]: text", "[^c3]" / "[^c3]: text".

enum class FootnoteKind { kNote, kComment };
// "note" or "comment".
std::string_view footnoteKindName(FootnoteKind kind);

struct Footnote {
  std::u16string id;  // "12", or "c3" for a comment
  FootnoteKind kind = FootnoteKind::kNote;
  std::u16string text;
  bool operator==(const Footnote&) const = default;
};
struct FootnoteExtraction {
  std::u16string body;                       // the text less referenced definitions
  std::vector<Footnote> notes;               // referenced and defined, by first reference
  std::vector<std::u16string> danglingRefs;  // referenced, never defined
  std::vector<std::u16string> orphanDefs;    // defined, never referenced (stay in body)
};

FootnoteExtraction extractFootnotes(std::u16string_view text);
// `text` without comment references and definitions (unchanged without "[^c").
std::u16string stripComments(std::u16string_view text);
// The text, less leading whitespace, starts with "[^c" and holds nothing but
// comments and whitespace.
bool isCommentOnly(std::u16string_view text);

// ---- Derived figures and texts.

// 0 when words <= 0, else max(1, words / wordsPerMinute rounded half up).
// A wordsPerMinute that is not positive counts as 200.
std::int64_t readingMinutes(std::int64_t words, double wordsPerMinute = 200);

enum class SummarySource { kSynopsis, kFirstSentence, kEmpty };
// "synopsis", "first_sentence" or "empty".
std::string_view summarySourceName(SummarySource source);

// What a card summary is made from: a node's kind, synopsis and content.
struct SummarySubject {
  bool isDoc = true;
  std::optional<std::u16string_view> synopsis;  // meta.synopsis
  std::u16string_view content;                  // docs only
};
struct CardSummary {
  std::u16string text;
  SummarySource source = SummarySource::kEmpty;
  bool operator==(const CardSummary&) const = default;
};
// The card summary: the trimmed synopsis when not blank, else for a doc its first
// sentence (notes and a first heading line left out, at most 120 units then cut
// at a space with " …"), else empty.
CardSummary firstSentence(const SummarySubject& node);

// The first non-blank line, trimmed, less a leading heading mark; longer than
// 60 units -> its first 60 followed by "…". Empty when the text is blank.
std::u16string displayTitleFromText(std::u16string_view text);
// The text for quotation cards and line images: notes removed, plain, links shown
// as alias or target, one trimmed line per non-empty line, spaces collapsed,
// heading marks removed, joined by line feeds.
std::u16string cardLineText(std::u16string_view text);

// ---- Writing markup from imported styled runs.

struct ImportedRun {
  std::u16string text;
  bool italic = false;
  bool bold = false;
};
// Scene text whose emphasis (and "**" bold) parses back to the runs' styling; a
// run whose styling cannot be expressed comes out plain. Literal "*" and "_"
// are escaped where they could otherwise act as markers. A literal backslash
// just before a literal "*" or "_" cannot be written (the markup has no escape
// for a backslash) and reads back as an escape. Each run made plain costs one
// more build of the whole text: importers pass one paragraph or scene at a time.
std::u16string markupFromRuns(const std::vector<ImportedRun>& runs);

}  // namespace velisk::model
