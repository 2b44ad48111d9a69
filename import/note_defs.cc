// Footnote and comment definitions follow their references into the doc that
// holds them: readers write every definition after the last chapter, and the
// split at headings would otherwise leave them all in the last doc.
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "import/markdown.h"
#include "model/markup.h"

namespace velisk::import {
namespace {

// The heading appendDefinitions writes. Recognition goes through model::isCommentSectionLine, so
// the two have to agree.
constexpr std::string_view kCommentSection = "# Commentaires";

bool isCommentSection(std::string_view line) {
  return model::isCommentSectionLine(model::utf8ToUtf16(line));
}

std::string_view trimmed(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

bool blank(std::string_view line) { return trimmed(line).empty(); }

// An indented line with content continues a definition; a blank line alone does not, which
// cutDefinitions handles by looking ahead.
bool continuation(std::string_view line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t') && !blank(line);
}

// The id of a definition line ("[^", an optional "c" and digits, "]:"), or "".
std::string definitionId(std::string_view line) {
  if (!line.starts_with("[^")) return {};
  std::size_t i = 2;
  if (i < line.size() && line[i] == 'c') ++i;
  std::size_t digits = i;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
  // Requires at least one digit, so "[^c]:" is no definition. For "[^c12]: x" the scan stops at 5
  // and the id is "c12", with the "c" kept to tell comments from footnotes.
  if (i == digits || line.substr(i, 2) != "]:") return {};
  return std::string(line.substr(2, i - 2));
}

// Never returns an empty list: "" gives one empty line, and "a\n" gives "a" and "".
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = text.find('\n', start);
    lines.emplace_back(text.substr(start, nl == std::string::npos ? nl : nl - start));
    if (nl == std::string::npos) return lines;
    start = nl + 1;
  }
}

// Joins lines back into text, folding each run of blank lines into one and dropping those at
// either end. Callers can therefore cut lines or add separators without counting the blanks around
// them.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  int blanks = 0;
  for (const std::string& line : lines) {
    if (blank(line)) {
      if (out.empty() || ++blanks > 1) continue;
    } else {
      blanks = 0;
    }
    if (!out.empty()) out += '\n';
    out += blank(line) ? std::string() : line;
  }
  while (out.ends_with('\n')) out.pop_back();
  return out;
}

// Cuts the definitions of `ids` (each line with its continuation lines) out of
// `lines` and returns them by id.
std::map<std::string, std::string> cutDefinitions(std::vector<std::string>& lines,
                                                  const std::set<std::string>& ids) {
  std::map<std::string, std::string> cut;
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string id = definitionId(lines[i]);
    if (id.empty() || !ids.contains(id)) {
      kept.push_back(lines[i]);
      continue;
    }
    std::string block = lines[i];
    std::size_t next = i + 1;
    while (next < lines.size() && (blank(lines[next]) || continuation(lines[next]))) {
      // Looks past the blank lines for an indented one. Only then do the blanks belong to the
      // definition; otherwise they stay in the doc. With "[^1]: a", "", " b", "", "c" the block
      // takes the first three lines.
      std::size_t last = next;
      while (last < lines.size() && blank(lines[last])) ++last;
      if (last == lines.size() || !continuation(lines[last])) break;
      for (; next <= last; ++next) block += '\n' + lines[next];
    }
    cut[id] = std::move(block);
    // Steps back one because the loop adds one, so the line after the block is examined next.
    i = next - 1;
  }
  lines = std::move(kept);
  return cut;
}

// A comments section left with nothing after it goes.
void dropEmptyCommentSection(std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!isCommentSection(lines[i])) continue;
    bool empty = true;
    // Looks only at the first comments section, and cuts it with the blanks below it if no other
    // content follows.
    for (std::size_t j = i + 1; j < lines.size() && empty; ++j) empty = blank(lines[j]);
    if (empty) lines.resize(i);
    return;
  }
}

bool holdsCommentSection(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (isCommentSection(line)) return true;
  }
  return false;
}

// Lists docs depth first, in reading order. The pointers reach into the tree's own vectors, so no
// node may be added or removed while they are in use.
void collectDocs(std::vector<ImportNode>& nodes, std::vector<ImportNode*>& docs) {
  for (ImportNode& node : nodes) {
    if (node.kind == model::NodeKind::kDoc) docs.push_back(&node);
    collectDocs(node.children, docs);
  }
}

// The notes a doc cannot resolve by itself: dangling ids are referenced here without a definition,
// orphans are defined here without a reference.
struct DocNotes {
  std::vector<std::string> dangling;  // in order of first reference
  std::set<std::string> orphans;
};

DocNotes notesOf(const std::string& text) {
  model::FootnoteExtraction x = model::extractFootnotes(model::utf8ToUtf16(text));
  DocNotes notes;
  for (const auto& id : x.danglingRefs) notes.dangling.push_back(model::utf16ToUtf8(id));
  for (const auto& id : x.orphanDefs) notes.orphans.insert(model::utf16ToUtf8(id));
  return notes;
}

// Adds the moved definitions this doc references, in order of first reference. The first pass
// takes footnotes, the second the ids starting with "c", so comments end up under their section
// heading at the end.
void appendDefinitions(ImportNode& doc, const std::vector<std::string>& order,
                       std::map<std::string, std::string>& moved) {
  std::vector<std::string> lines = linesOf(doc.text);
  bool comments = false;
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& id : order) {
      auto it = moved.find(id);
      if (it == moved.end() || (id[0] == 'c') != (pass == 1)) continue;
      // Writes the heading once, before the first comment, and only if the doc has none yet.
      if (pass == 1 && !comments && !holdsCommentSection(lines)) {
        lines.insert(lines.end(), {"", std::string(kCommentSection)});
      }
      comments = comments || pass == 1;
      lines.insert(lines.end(), {"", it->second});
      // Taken out so that a later doc referencing the same id does not get a second copy.
      moved.erase(it);
    }
  }
  doc.text = joined(lines);
}

}  // namespace

// Works in three passes: find what each doc lacks or holds unused, cut the unused definitions that
// another doc lacks, then append them. All cutting comes before any appending, because a
// definition usually sits in a later doc than its reference.
void gatherNoteDefinitions(ImportTree& tree) {
  std::vector<ImportNode*> docs;
  collectDocs(tree.nodes, docs);
  // With fewer than two docs there is nowhere to move a definition.
  if (docs.size() < 2) return;
  std::vector<DocNotes> notes;
  std::map<std::string, std::size_t> claimedBy;  // id -> the first doc referencing it bare
  for (std::size_t d = 0; d < docs.size(); ++d) {
    // Skips the extraction, with its conversion to UTF-16, for docs that can hold no note; the
    // empty entry keeps notes and docs on the same index.
    notes.push_back(docs[d]->text.find("[^") == std::string::npos ? DocNotes{}
                                                                  : notesOf(docs[d]->text));
    for (const std::string& id : notes.back().dangling) claimedBy.try_emplace(id, d);
  }
  if (claimedBy.empty()) return;
  std::map<std::string, std::string> moved;
  for (std::size_t d = 0; d < docs.size(); ++d) {
    std::set<std::string> ids;
    for (const std::string& id : notes[d].orphans) {
      // An unclaimed definition stays in its doc, and so does one whose id was already cut from an
      // earlier doc.
      if (claimedBy.contains(id) && !moved.contains(id)) ids.insert(id);
    }
    if (ids.empty()) continue;
    std::vector<std::string> lines = linesOf(docs[d]->text);
    moved.merge(cutDefinitions(lines, ids));
    dropEmptyCommentSection(lines);
    docs[d]->text = joined(lines);
  }
  // Goes in reading order, so the first doc that references an id gets its definition. The notes
  // found before the cut still serve, as they list what each doc lacked.
  for (std::size_t d = 0; d < docs.size() && !moved.empty(); ++d) {
    if (!notes[d].dangling.empty()) appendDefinitions(*docs[d], notes[d].dangling, moved);
  }
}

}  // namespace velisk::import
