// Word matches, the replace plan and the case rule of replacements.
#include "search/replace.h"

#include <unicode/uchar.h>

namespace velisk::search {
namespace {

std::u16string_view trimmed(std::u16string_view text) {
  std::size_t from = 0;
  while (from < text.size() && isSearchSpace(text[from])) ++from;
  std::size_t to = text.size();
  while (to > from && isSearchSpace(text[to - 1])) --to;
  return text.substr(from, to - from);
}

// Looks at whole code points, so a surrogate pair beside the match is judged as one character. The
// edges of the text count as word boundaries.
bool wholeWordAt(std::u16string_view text, std::size_t start, std::size_t end) {
  if (start > 0 && isWordChar(codePointBefore(text, start))) return false;
  if (end < text.size() && isWordChar(codePointAt(text, end))) return false;
  return true;
}

// Ranges are half-open, so a match that only touches a note is kept: for a note at 10 to 20 and a
// match at 20 to 24, 20 < 20 fails.
bool overlapsNote(const std::vector<model::Utf16Range>& notes, model::Utf16Range range) {
  for (const model::Utf16Range& note : notes) {
    if (note.start < range.end && range.start < note.end) return true;
  }
  return false;
}

}  // namespace

std::vector<model::Utf16Range> matchesIn(const DocFields& fields, std::u16string_view query,
                                         MatchOptions options) {
  std::vector<model::Utf16Range> matches;
  NormaliseOptions how{!options.caseSensitive, !options.accentSensitive};
  std::u16string needle = normalisedText(trimmed(query), how);
  // An empty needle is found everywhere and has no length to advance by, so the loop below would
  // not end.
  if (needle.empty()) return matches;
  Normalised own;
  const Normalised* text = &fields.text.normalised;
  // The cached text serves only the default folding. For other options the text is normalised
  // again into own, which must outlive the view hay.
  if (how != NormaliseOptions{}) {
    own = normalise(fields.text.source, how);
    text = &own;
  }
  std::u16string_view hay = text->text;
  std::size_t at = hay.find(needle);
  while (at != std::u16string_view::npos) {
    std::size_t end = at + needle.size();
    if (!options.wholeWord || wholeWordAt(hay, at, end)) {
      model::Utf16Range range = sourceRange(*text, fields.text.source, at, end);
      if (!overlapsNote(fields.notes, range)) matches.push_back(range);
      at = hay.find(needle, end);
    } else {
      // A refused place moves on by one unit, since a good match may overlap it: for "a a" in "xa
      // a a" the place at 1 fails and the one at 3 fits. An accepted match is skipped whole, which
      // keeps the ranges apart for replaced().
      at = hay.find(needle, at + 1);
    }
  }
  return matches;
}

ReplacePlan replacePlan(const model::Project& project, std::u16string_view query, Scope scope,
                        FieldCache& cache) {
  ReplacePlan plan;
  if (scope == Scope::kLibrary) return plan;
  for (const model::NodePtr& doc : scopeDocs(project, scope)) {
    std::size_t count = matchesIn(cache.fields(doc), query).size();
    if (count == 0) continue;
    plan.entries.push_back({doc->id, doc->title, count});
    plan.total += count;
  }
  return plan;
}

std::u16string withCaseOf(std::u16string_view replacement, std::u16string_view matched) {
  std::u16string out(replacement);
  bool typedLower = true;
  for (char16_t c : replacement) typedLower = typedLower && !u_isupper(c);
  if (!typedLower || matched.empty() || out.empty()) return out;
  std::size_t letters = 0;
  bool allUpper = true;
  for (char16_t c : matched) {
    if (!u_isalpha(c)) continue;
    ++letters;
    allUpper = allUpper && u_isupper(c);
  }
  // One capital cannot tell a capitalised word from an all-capital one, so "A" turns "chien" into
  // "Chien" while "CHAT" gives "CHIEN".
  if (letters >= 2 && allUpper) {
    for (char16_t& c : out) c = static_cast<char16_t>(u_toupper(c));
  } else if (u_isupper(codePointAt(matched, 0))) {
    out[0] = static_cast<char16_t>(u_toupper(out[0]));
  }
  return out;
}

// Needs matches in ascending order, without overlaps and within text; otherwise match.start - at
// is not the length of the gap.
std::u16string replaced(std::u16string_view text, const std::vector<model::Utf16Range>& matches,
                        std::u16string_view replacement, bool keepTyped) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (const model::Utf16Range& match : matches) {
    out.append(text.substr(at, match.start - at));
    std::u16string_view found = text.substr(match.start, match.end - match.start);
    out += keepTyped ? std::u16string(replacement) : withCaseOf(replacement, found);
    at = match.end;
  }
  out.append(text.substr(at));
  return out;
}

Rewrite replaceAll(const model::Project& project, std::u16string_view query,
                   std::u16string_view replacement, Scope scope, FieldCache& cache) {
  Rewrite rewrite;
  if (scope == Scope::kLibrary) return rewrite;
  for (const model::NodePtr& doc : scopeDocs(project, scope)) {
    // The ranges come from the cached source but are applied to doc->content, so both must hold
    // the same text. Using the same default options as replacePlan keeps the two totals equal.
    std::vector<model::Utf16Range> matches = matchesIn(cache.fields(doc), query);
    if (matches.empty()) continue;
    rewrite.total += matches.size();
    rewrite.changes.push_back({doc->id, replaced(doc->content, matches, replacement, false)});
  }
  return rewrite;
}

}  // namespace velisk::search
