// The italic toggle: removing a span's markers or wrapping pieces in "*".
#include "editor/italic.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "chars.h"
#include "model/markup.h"

namespace velisk::editor {
namespace {

using model::EmphasisSpan;
using model::emphasisSpans;

constexpr char16_t kMarker = u'*';

// One line of the selection, trimmed: [start, end) in the whole text.
struct Piece {
  std::size_t start;
  std::size_t end;
  std::size_t lineStart;
  std::size_t lineEnd;
};

// A marker inserted (or removed) at `at`, in the coordinates of the text
// before any edit.
struct MarkerEdit {
  std::size_t at;
  bool insert;
  bool opening;
};

std::vector<Piece> piecesOf(std::u16string_view text, Selection s) {
  std::vector<Piece> pieces;
  std::size_t lineStart = text.rfind(u'\n', s.start == 0 ? 0 : s.start - 1);
  lineStart = s.start == 0 || lineStart == std::u16string_view::npos ? 0 : lineStart + 1;
  while (lineStart <= s.end && lineStart <= text.size()) {
    std::size_t lineEnd = text.find(u'\n', lineStart);
    if (lineEnd == std::u16string_view::npos) lineEnd = text.size();
    std::size_t a = std::max(lineStart, s.start);
    std::size_t b = std::min(lineEnd, s.end);
    while (a < b && isSpace(text[a])) ++a;
    while (b > a && isSpace(text[b - 1])) --b;
    if (a < b) pieces.push_back({a, b, lineStart, lineEnd});
    lineStart = lineEnd + 1;
  }
  return pieces;
}

// The span the piece already is, its markers inside or just outside it.
std::optional<EmphasisSpan> spanOfPiece(const std::vector<EmphasisSpan>& spans, const Piece& p) {
  for (const EmphasisSpan& span : spans) {
    if ((span.start == p.start && span.end == p.end) ||
        (span.start + 1 == p.start && span.end == p.end + 1)) {
      return span;
    }
  }
  return std::nullopt;
}

// Wrapping the piece in "*" makes its two markers one more span of its line.
bool wrapsIntoOneSpan(std::u16string_view text, const Piece& p) {
  std::u16string line(text.substr(p.lineStart, p.lineEnd - p.lineStart));
  const std::size_t before = emphasisSpans(line).size();
  line.insert(p.end - p.lineStart, 1, kMarker);
  line.insert(p.start - p.lineStart, 1, kMarker);
  const std::vector<EmphasisSpan> after = emphasisSpans(line);
  const EmphasisSpan wrapped{p.start - p.lineStart, p.end - p.lineStart + 2, kMarker, kMarker};
  return after.size() == before + 1 &&
         std::find(after.begin(), after.end(), wrapped) != after.end();
}

// Moves a selection end over one marker edit: an opening marker inserted at
// the offset goes before it, a closing one after it.
std::size_t shifted(std::size_t offset, const MarkerEdit& e) {
  if (!e.insert) return offset > e.at ? offset - 1 : offset;
  return offset > e.at || (offset == e.at && e.opening) ? offset + 1 : offset;
}

EditedText applyEdits(std::u16string_view text, Selection s, std::vector<MarkerEdit> edits) {
  std::sort(edits.begin(), edits.end(),
            [](const MarkerEdit& a, const MarkerEdit& b) { return a.at > b.at; });
  std::u16string out(text);
  Selection moved = s;
  for (const MarkerEdit& e : edits) {
    if (e.insert) {
      out.insert(e.at, 1, kMarker);
    } else {
      out.erase(e.at, 1);
    }
    moved = {shifted(moved.start, e), shifted(moved.end, e)};
  }
  return {std::move(out), moved};
}

EditedText toggleAtCaret(std::u16string_view text, std::size_t caret) {
  const std::vector<EmphasisSpan> spans = emphasisSpans(text);
  const EmphasisSpan* inner = nullptr;
  for (const EmphasisSpan& span : spans) {
    if (span.start < caret && caret < span.end) inner = &span;  // the last is the innermost
  }
  if (inner == nullptr) {
    std::u16string out(text);
    out.insert(caret, u"**");
    return {std::move(out), {caret + 1, caret + 1}};
  }
  return applyEdits(text, {caret, caret},
                    {{inner->start, false, true}, {inner->end - 1, false, false}});
}

EditedText toggleSelection(std::u16string_view text, Selection s) {
  const std::vector<EmphasisSpan> spans = emphasisSpans(text);
  std::vector<MarkerEdit> removals;
  std::vector<MarkerEdit> wraps;
  for (const Piece& p : piecesOf(text, s)) {
    if (const std::optional<EmphasisSpan> span = spanOfPiece(spans, p)) {
      removals.push_back({span->start, false, true});
      removals.push_back({span->end - 1, false, false});
    } else if (wrapsIntoOneSpan(text, p)) {
      wraps.push_back({p.start, true, true});
      wraps.push_back({p.end, true, false});
    }
  }
  if (removals.empty() && wraps.empty()) return {std::u16string(text), s};
  return applyEdits(text, s, wraps.empty() ? removals : wraps);
}

}  // namespace

EditedText toggleItalic(std::u16string_view text, Selection selection) {
  Selection s{std::min(selection.start, text.size()), std::min(selection.end, text.size())};
  if (s.start > s.end) std::swap(s.start, s.end);
  return s.start == s.end ? toggleAtCaret(text, s.start) : toggleSelection(text, s);
}

}  // namespace velisk::editor
