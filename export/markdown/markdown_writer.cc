// Markdown and web HTML from compiled blocks, and the subtree texts
// (continuous Markdown, outline, synopsis list).
#include "export/markdown_writer.h"

#include "export/xml_text.h"

#include <algorithm>
#include <set>

#include "compile_walk.h"

namespace velisk::exporter {
namespace {

using model::utf16ToUtf8;

using internal::isBlank;
using internal::trim;

// A title as valid UTF-8 (invalid bytes as U+FFFD).
std::string cleanTitle(std::string_view title) { return utf16ToUtf8(model::utf8ToUtf16(title)); }

// The level must not be negative: the cast would turn it into an enormous length. Callers clamp it
// or count up from zero.
std::string hashes(int level) { return std::string(static_cast<std::size_t>(level), '#'); }

// The separator depends on the text so far, not on the index. Empty pieces at the start vanish,
// while a later one still adds its blank line: "a", "", "b" gives four newlines between a and b.
std::string joinBlankLine(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces) {
    if (!out.empty()) out += "\n\n";
    out += piece;
  }
  return out;
}

// The record as compact JSON that cannot close the HTML comment it sits in.
std::string iaCommentLine(const crdt::ValueMap& record) {
  std::string json = crdt::Value(record).toJson();
  std::string line = "<!-- genere_par_ia ";
  for (char c : json) {
    if (c == '>')
      line += "\\u003e";
    else
      line += c;
  }
  return line + " -->";
}

void appendEscaped(std::string& out, std::u16string_view text, bool attribute) {
  appendXmlText(out, text, attribute);
}

std::string escapedAttribute(std::string_view utf8) { return xmlAttribute(utf8); }

// Escaped text with its italic runs in em elements (markers and escaping
// backslashes hidden; "**" stays).
std::string inlineHtml(std::u16string_view text) {
  std::string out;
  // The tags are added around text that is already escaped, run by run. Escaping the finished
  // string instead would turn the tags into visible text.
  for (const model::StyledRun& run : model::styledRuns(text)) {
    if (run.em) out += "<em>";
    appendEscaped(out, run.text, false);
    if (run.em) out += "</em>";
  }
  return out;
}

std::string markdownOf(const Block& block) {
  if (block.kind == BlockKind::kHeading)
    return hashes(std::clamp(block.level, 1, 6)) + " " + utf16ToUtf8(block.text);
  std::string text = utf16ToUtf8(block.text);
  if (block.kind == BlockKind::kParagraph && block.role == "synopsis") {
    // Each line needs its own marker to stay in the quote: "a\nb" becomes "> a\n> b".
    std::string quoted = "> ";
    for (char c : text) {
      quoted += c;
      if (c == '\n') quoted += "> ";
    }
    text = std::move(quoted);
  }
  // Comes after the quoting, so the comment stands on a line of its own above the quote and gets
  // no "> " marker.
  if (block.kind == BlockKind::kParagraph && block.ia)
    text = iaCommentLine(*block.ia) + "\n" + text;
  return text;
}

std::string htmlOf(const Block& block) {
  if (block.kind == BlockKind::kHeading) {
    // Levels outside HTML's h1 to h6 are pulled to the nearest end, so a heading at depth 8 is
    // written as h6.
    const std::string level = std::to_string(std::clamp(block.level, 1, 6));
    return "<h" + level + ">" + inlineHtml(block.text) + "</h" + level + ">";
  }
  std::string attribute;
  // The record's JSON is full of double quotes, which would end the attribute if they were not
  // escaped.
  if (block.kind == BlockKind::kParagraph && block.ia)
    attribute = " data-genere-par-ia=\"" + escapedAttribute(crdt::Value(*block.ia).toJson()) + "\"";
  if (block.kind == BlockKind::kParagraph && block.role == "synopsis")
    return "<aside class=\"synopsis\"" + attribute + "><p>" + inlineHtml(block.text) +
           "</p></aside>";
  return "<p" + attribute + ">" + inlineHtml(block.text) + "</p>";
}

// A node that holds only a synopsis: a non-blank synopsis and, for a doc, no
// text; for a folder, every child such a node.
bool synopsisOnly(const model::Project& project, const model::Node& node) {
  // The synopsis is required at each step down, so a folder without one is never skipped here,
  // even when it is empty. A folder with a synopsis and no children does count, and ids that lead
  // to no node do not stand in the way.
  if (!node.meta || !node.meta->synopsis || isBlank(*node.meta->synopsis)) return false;
  if (node.isDoc()) return isBlank(node.content);
  return std::all_of(node.children.begin(), node.children.end(), [&](const std::string& id) {
    const model::Node* child = project.node(id);
    return !child || synopsisOnly(project, *child);
  });
}

bool emptySnapshotHolder(const model::Node& node) {
  return node.isDoc() && node.meta && node.meta->role == "snapshot-holder" && isBlank(node.content);
}

// Walks the tree in book order and appends titles and texts as separate pieces. A skipped node
// takes its whole subtree with it; an untitled one just adds no heading, and its contents still
// follow.
void continuousPieces(const model::Project& project, const model::Node& folder, int level,
                      std::vector<std::u16string>& pieces) {
  for (const std::string& id : folder.children) {
    const model::Node* child = project.node(id);
    if (!child || synopsisOnly(project, *child) || emptySnapshotHolder(*child)) continue;
    if (!child->title.empty())
      pieces.push_back(
          internal::u16(hashes(std::clamp(level, 1, 6)) + " " + cleanTitle(child->title)));
    // The next level goes down one at a time without limit; the clamp above applies when the
    // heading is written.
    if (child->isFolder()) {
      continuousPieces(project, *child, level + 1, pieces);
      continue;
    }
    // Notes are removed before the blank test, so a scene made up of notes alone leaves no empty
    // piece.
    std::u16string text = model::stripNotes(child->content);
    if (!isBlank(text)) pieces.push_back(text);
  }
}

// Lists a folder ahead of its contents, with depth growing by one per folder. keptEntries reads
// the tree back from this order and these depths.
void collectEntries(const model::Project& project, const model::Node& folder, int depth,
                    std::vector<OutlineEntry>& out) {
  for (const std::string& id : folder.children) {
    const model::Node* child = project.node(id);
    if (!child) continue;
    OutlineEntry entry{child->isFolder(), child->id, child->title, depth, {}};
    if (child->isDoc()) {
      std::optional<std::u16string> synopsis;
      if (child->meta && child->meta->synopsis)
        synopsis = model::utf8ToUtf16(*child->meta->synopsis);
      // Both the synopsis and the text are handed over, and the source recorded in the summary
      // later decides how the entry is labelled. Folders keep the default summary.
      model::SummarySubject subject{true, std::nullopt, child->content};
      if (synopsis) subject.synopsis = *synopsis;
      entry.summary = model::firstSentence(subject);
    }
    out.push_back(std::move(entry));
    if (child->isFolder()) collectEntries(project, *child, depth + 1, out);
  }
}

// The blocks with each scene's notes apart from the others' (see
// renumberRepeatedNotes): one file holds them all.
std::vector<Block> withOwnNotes(std::vector<Block> blocks) {
  // Gathers pointers so that the renumbering sees the paragraphs together and edits them in place.
  // The blocks are this function's own copy, so the caller's stay as they were, and the vector
  // must not grow while the pointers are in use.
  std::vector<std::u16string*> texts;
  for (Block& block : blocks) {
    if (block.kind == BlockKind::kParagraph) texts.push_back(&block.text);
  }
  internal::renumberRepeatedNotes(texts);
  return blocks;
}

}  // namespace

std::string writeMarkdown(const std::vector<Block>& blocks) {
  std::vector<std::string> pieces;
  pieces.reserve(blocks.size());
  for (const Block& block : withOwnNotes(blocks)) pieces.push_back(markdownOf(block));
  // Trimming and adding one newline gives the file a fixed ending; an empty list of blocks gives
  // "\n", not an empty string.
  return trim(joinBlankLine(pieces)) + "\n";
}

std::string writeHtmlFragment(const std::vector<Block>& blocks) {
  std::string out;
  // No newline is added after the last block; webHtmlDocument supplies it when it is absent.
  for (const Block& block : withOwnNotes(blocks)) {
    if (!out.empty()) out += '\n';
    out += htmlOf(block);
  }
  return out;
}

std::string writeMarkdownOrHtml(const std::vector<Block>& blocks, const Preset& preset) {
  return preset.format == "html" ? writeHtmlFragment(blocks) : writeMarkdown(blocks);
}

// Expects a fragment of finished markup and inserts it unchanged. The identity is plain text and
// is escaped here.
std::string webHtmlDocument(std::string_view fragment, const BookIdentity& identity) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"" + escapedAttribute(identity.language) +
                    "\">\n<head>\n<meta charset=\"utf-8\">\n"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                    "<title>" +
                    escapedAttribute(identity.title) + "</title>\n";
  // A blank author leaves the tag out altogether.
  if (!isBlank(identity.author))
    out += "<meta name=\"author\" content=\"" + escapedAttribute(identity.author) + "\">\n";
  // The pre-line rule matters to the text: htmlOf leaves line breaks inside a paragraph as plain
  // newlines, which a browser would otherwise show as spaces.
  out +=
      "<style>\n"
      "body { margin: 0 auto; max-width: 34em; padding: 2em 1.5em; line-height: 1.5; "
      "font-family: Georgia, serif; }\n"
      "p { white-space: pre-line; }\n"
      "aside.synopsis { font-style: italic; color: #555; }\n"
      "</style>\n</head>\n<body>\n";
  out += fragment;
  if (!fragment.empty() && fragment.back() != '\n') out += '\n';
  return out + "</body>\n</html>\n";
}

std::string continuousMarkdown(const model::Project& project, std::optional<std::string> from,
                               int baseLevel) {
  // An unknown id, or one that belongs to a scene, produces no pieces and so the text "\n". Scenes
  // have to be replaced by their folder beforehand, as scopeFolder does.
  const model::Node* scope = project.node(from.value_or(project.rootId));
  std::vector<std::u16string> texts;
  if (scope && scope->isFolder()) continuousPieces(project, *scope, baseLevel, texts);
  // The pointers are taken once the list is complete, because a growing vector could move its
  // strings and leave them dangling.
  std::vector<std::u16string*> each;
  for (std::u16string& text : texts) each.push_back(&text);
  internal::renumberRepeatedNotes(each);
  std::vector<std::string> pieces;
  for (const std::u16string& text : texts) pieces.push_back(utf16ToUtf8(text));
  return trim(joinBlankLine(pieces)) + "\n";
}

// Paragraphs do not go through markdownOf, which would put a synopsis in a quote; in an outline it
// stands as plain text under its heading. An empty outline still gives "\n".
std::string outlineMarkdown(const model::Project& project, std::optional<std::string> from) {
  std::vector<std::string> pieces;
  for (const Block& block : compileOutline(project, std::move(from))) {
    if (block.kind == BlockKind::kHeading) {
      pieces.push_back(markdownOf(block));
      continue;
    }
    std::string text = utf16ToUtf8(block.text);
    if (block.ia) text = iaCommentLine(*block.ia) + "\n" + text;
    pieces.push_back(std::move(text));
  }
  return joinBlankLine(pieces) + "\n";
}

std::vector<OutlineEntry> outlineEntries(const model::Project& project) {
  std::vector<OutlineEntry> out;
  if (const model::Node* root = project.node(project.rootId))
    collectEntries(project, *root, 0, out);
  return out;
}

std::vector<OutlineEntry> keptEntries(const std::vector<OutlineEntry>& entries,
                                      const std::vector<std::string>& ids) {
  // A set makes the order of the ids and repeated ids irrelevant: the result follows the order of
  // the entries.
  const std::set<std::string> wanted(ids.begin(), ids.end());
  std::vector<bool> keep(entries.size(), false);
  // Runs from the end because a chapter's answer depends on the scenes listed after it, which must
  // be settled first.
  for (std::size_t i = entries.size(); i-- > 0;) {
    const OutlineEntry& entry = entries[i];
    if (!entry.chapter) {
      keep[i] = wanted.count(entry.id) > 0;
      continue;
    }
    // Entries deeper than the chapter, up to the first that is not, are its subtree. With depths
    // 0, 1, 2, 0 and the scene at depth 2 wanted, the chapters at 1 and 0 are both kept and the
    // last entry is left to its own test.
    for (std::size_t j = i + 1; j < entries.size() && entries[j].depth > entry.depth; ++j) {
      if (!entries[j].chapter && keep[j]) {
        keep[i] = true;
        break;
      }
    }
  }
  std::vector<OutlineEntry> out;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (keep[i]) out.push_back(entries[i]);
  return out;
}

std::string synopsisListMarkdown(const std::vector<OutlineEntry>& entries,
                                 std::string_view firstSentenceLabel,
                                 std::string_view untitledLabel) {
  if (entries.empty()) return "";
  std::vector<std::string> pieces;
  for (const OutlineEntry& entry : entries) {
    // Depth 0 gives one "#", and depths of 5 and beyond stay at six.
    std::string piece =
        hashes(std::min(entry.depth + 1, 6)) + " " +
        (entry.title.empty() ? std::string(untitledLabel) : cleanTitle(entry.title));
    const std::string text = utf16ToUtf8(entry.summary.text);
    // The label is added only when the text was taken from the scene itself, so readers can tell
    // it from a written synopsis. With neither source the entry is just its title.
    if (!entry.chapter && entry.summary.source == model::SummarySource::kSynopsis)
      piece += "\n\n" + text;
    if (!entry.chapter && entry.summary.source == model::SummarySource::kFirstSentence)
      piece += "\n\n_(" + std::string(firstSentenceLabel) + ")_ " + text;
    pieces.push_back(std::move(piece));
  }
  return joinBlankLine(pieces) + "\n";
}

}  // namespace velisk::exporter
