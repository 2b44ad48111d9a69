// Footnotes and comments: extracting referenced definitions from a scene's body,
// and stripping comment references and definitions from exported text.
#include <map>
#include <string>

#include "markup/text_util.h"
#include "model/markup.h"

namespace velisk::model {

using markup_internal::isAsciiDigit;
using markup_internal::isBlank;
using markup_internal::isSpaceOrTab;

namespace {

// An id "c"? digits at `at`; returns its end, or `at` when there is none.
std::size_t idEnd(std::u16string_view s, std::size_t at, bool requireComment) {
  // A lone "c" without digits is no id. For "[^c12]:" with at 2 the result is 5; "[^12]:" gives 2
  // when a comment is required.
  std::size_t i = at;
  if (i < s.size() && s[i] == u'c') {
    ++i;
  } else if (requireComment) {
    return at;
  }
  const std::size_t digits = i;
  while (i < s.size() && isAsciiDigit(s[i])) ++i;
  return i == digits ? at : i;
}

// A definition line: "[^" id "]:" at its start; gives the id and the rest.
bool parseDefinition(std::u16string_view line, bool commentsOnly, std::u16string_view& id,
                     std::u16string_view& rest) {
  // The line must begin with the bracket, so an indented definition is not recognised. On success
  // id and rest are views into the line and live no longer than its storage; on failure both are
  // left untouched.
  if (line.substr(0, 2) != u"[^") return false;
  const std::size_t end = idEnd(line, 2, commentsOnly);
  if (end == 2 || line.substr(end, 2) != u"]:") return false;
  id = line.substr(2, end - 2);
  std::size_t r = end + 2;
  if (r < line.size() && isSpaceOrTab(line[r])) ++r;
  rest = line.substr(r);
  return true;
}

// Calls fn(id, start, end) for every "[^" id "]" of `line`.
template <typename Fn>
void forEachReference(std::u16string_view line, bool commentsOnly, Fn&& fn) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = line.find(u"[^", from);
    if (open == std::u16string_view::npos) return;
    const std::size_t end = idEnd(line, open + 2, commentsOnly);
    if (end != open + 2 && end < line.size() && line[end] == u']') {
      fn(line.substr(open + 2, end - open - 2), open, end + 1);
      from = end + 1;
    } else {
      // Only the failed "[^" is skipped, so "[^[^1]" still reports the reference that starts at 2.
      from = open + 2;
    }
  }
}

// The "# Commentaires" rule, the trailing blank lines and the final line feed.
std::u16string finishBody(std::vector<std::u16string> lines, bool sourceEndsWithLf) {
  // Only the first such heading is considered. It is removed when nothing but blank lines follows
  // it, and stays when any text does.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!isCommentSectionLine(lines[i])) continue;
    bool onlyBlank = true;
    for (std::size_t k = i + 1; k < lines.size() && onlyBlank; ++k) onlyBlank = isBlank(lines[k]);
    if (onlyBlank) lines.resize(i);
    break;
  }
  while (!lines.empty() && isBlank(lines.back())) lines.pop_back();
  std::u16string body;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) body.push_back(u'\n');
    body += lines[i];
  }
  // A body that became empty gets no line feed, even if the source ended with one.
  if (sourceEndsWithLf && !body.empty()) body.push_back(u'\n');
  return body;
}

bool endsWithLf(std::u16string_view text) { return !text.empty() && text.back() == u'\n'; }

}  // namespace

std::string_view footnoteKindName(FootnoteKind kind) {
  return kind == FootnoteKind::kComment ? "comment" : "note";
}

// Works in passes that must keep their order: assign lines to definitions, collect references from
// the other lines, match the two, then build the body. The last pass relies on the referenced
// flags set by the matching.
FootnoteExtraction extractFootnotes(std::u16string_view text) {
  const std::vector<std::u16string_view> lines = markup_internal::splitLines(text);
  struct Definition {
    std::u16string id;
    std::u16string text;
    bool referenced = false;
  };
  std::vector<Definition> defs;
  std::map<std::u16string, std::size_t, std::less<>> defIndex;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> governing(lines.size(), kNone);  // marked lines only
  std::size_t current = kNone;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::u16string_view line = lines[i];
    std::u16string_view id;
    std::u16string_view rest;
    if (parseDefinition(line, false, id, rest)) {
      // A repeated id reuses its first entry and the assign below replaces the text, so "[^1]: a"
      // followed by "[^1]: b" gives one note, "b", and both lines belong to it.
      auto [it, added] = defIndex.try_emplace(std::u16string(id), defs.size());
      if (added) defs.push_back({std::u16string(id), u"", false});
      current = it->second;
      defs[current].text.assign(markup_internal::trim(rest));
      governing[i] = current;
    } else if (current != kNone && !line.empty() && isSpaceOrTab(line[0]) && !isBlank(line)) {
      std::u16string& t = defs[current].text;
      if (!t.empty()) t.push_back(u' ');
      t.append(markup_internal::trim(line));
      governing[i] = current;
    } else if (!isBlank(line)) {
      // Only an unindented line with text ends a definition. A blank line leaves it open, so an
      // indented line after the gap still belongs to it.
      current = kNone;
    }
  }
  FootnoteExtraction out;
  std::vector<std::u16string> refs;
  std::map<std::u16string, bool, std::less<>> seen;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // References inside definitions do not count, so a note mentioned only by another note is an
    // orphan.
    if (governing[i] != kNone) continue;
    forEachReference(lines[i], false, [&](std::u16string_view id, std::size_t, std::size_t) {
      // Keeps one entry per id, in order of first appearance, which sets the order of the notes.
      if (seen.try_emplace(std::u16string(id), true).second) refs.emplace_back(id);
    });
  }
  for (const std::u16string& id : refs) {
    auto it = defIndex.find(id);
    if (it == defIndex.end()) {
      out.danglingRefs.push_back(id);
      continue;
    }
    Definition& d = defs[it->second];
    d.referenced = true;
    // id[0] exists because idEnd accepts no id without a digit.
    out.notes.push_back({id, id[0] == u'c' ? FootnoteKind::kComment : FootnoteKind::kNote, d.text});
  }
  for (const Definition& d : defs) {
    if (!d.referenced) out.orphanDefs.push_back(d.id);
  }
  std::vector<std::u16string> kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Orphan definitions stay in the body; only lines of referenced ones are dropped.
    if (governing[i] != kNone && defs[governing[i]].referenced) continue;
    kept.emplace_back(lines[i]);
  }
  out.body = finishBody(std::move(kept), endsWithLf(text));
  return out;
}

std::u16string stripComments(std::u16string_view text) {
  // A text without this prefix is returned unchanged, so the blank-line cleanup below does not
  // touch it.
  if (!markup_internal::contains(text, u"[^c")) return std::u16string(text);
  std::vector<std::u16string> kept;
  bool open = false;
  for (std::u16string_view line : markup_internal::splitLines(text)) {
    std::u16string_view id;
    std::u16string_view rest;
    // Comment definitions go whether referenced or not. A plain note's definition fails this test
    // and closes any open comment, so its continuation lines are kept.
    if (parseDefinition(line, true, id, rest)) {
      open = true;
      continue;
    }
    if (open && !line.empty() && isSpaceOrTab(line[0]) && !isBlank(line)) continue;
    if (!isBlank(line)) open = false;
    std::u16string clean;
    std::size_t at = 0;
    // Copies the gaps between references: "a[^c1] b" gives "a" and then " b", the tail being added
    // after the loop.
    forEachReference(line, true, [&](std::u16string_view, std::size_t start, std::size_t end) {
      clean.append(line.substr(at, start - at));
      at = end;
    });
    clean.append(line.substr(at));
    kept.push_back(std::move(clean));
  }
  const std::u16string body = finishBody(std::move(kept), endsWithLf(text));
  // Runs of three or more line feeds become two.
  std::u16string out;
  out.reserve(body.size());
  // Removing a definition between two blank lines brings them together: "a", blank, blank, "b"
  // holds three feeds in a row, and the third is dropped.
  std::size_t feeds = 0;
  for (char16_t c : body) {
    feeds = c == u'\n' ? feeds + 1 : 0;
    if (feeds <= 2) out.push_back(c);
  }
  return out;
}

bool isCommentOnly(std::u16string_view text) {
  // The prefix test keeps a merely blank text from counting as a comment.
  return markup_internal::trimStart(text).substr(0, 3) == u"[^c" && isBlank(stripComments(text));
}

}  // namespace velisk::model
