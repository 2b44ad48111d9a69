// libFuzzer target: any text and query (UTF-16 units, lone surrogates
// included) through the normalisation, its map back, word matching, the
// replacement's case rule and the fuzzy score. The map must stay inside the
// source and never go back; every match must lie in the text and miss the
// notes to self.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/project.h"
#include "search/fields.h"
#include "search/normalise.h"
#include "search/quick_open.h"
#include "search/replace.h"

namespace {

using velisk::model::Utf16Range;
namespace search = velisk::search;

std::u16string unitsOf(const std::uint8_t* data, std::size_t size) {
  std::u16string out;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    out.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  return out;
}

void require(bool ok) {
  if (!ok) std::abort();
}

void checkMap(std::u16string_view source) {
  search::Normalised out = search::normalise(source);
  require(out.source.size() == out.text.size());
  for (std::size_t i = 0; i < out.source.size(); ++i) {
    require(out.source[i] < source.size());
    if (i > 0) require(out.source[i - 1] <= out.source[i]);
  }
  for (std::size_t start = 0; start < out.text.size(); start += 7) {
    Utf16Range range =
        search::sourceRange(out, source, start, std::min(out.text.size(), start + 5));
    require(range.start <= range.end && range.end <= source.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t queryBytes = std::min<std::size_t>(data[1], size - 2);
  std::u16string query = unitsOf(data + 2, queryBytes);
  std::u16string text = unitsOf(data + 2 + queryBytes, size - 2 - queryBytes);
  checkMap(text);
  checkMap(query);
  velisk::model::Node doc;
  doc.kind = velisk::model::NodeKind::kDoc;
  doc.content = text;
  search::DocFields fields = search::docFields(doc);
  require(fields.text.source.size() == text.size());
  search::MatchOptions options{(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
  for (const Utf16Range& match : search::matchesIn(fields, query, options)) {
    require(match.start <= match.end && match.end <= text.size());
    for (const Utf16Range& note : fields.notes)
      require(match.end <= note.start || note.end <= match.start);
  }
  (void)search::withCaseOf(query, text);
  (void)search::fuzzyScore(query, text);
  return 0;
}
