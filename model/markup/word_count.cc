// Word counting with ICU's word break iterator (native only: the page asks the
// core for counts), and the cache of counts per doc with its persisted form.
#include "model/word_count.h"

#include <unicode/ubrk.h>
#include <unicode/uscript.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "markup/char_class.h"
#include "markup/text_util.h"
#include "model/markup.h"

namespace velisk::model {
namespace {

using markup_internal::codePointAt;
using markup_internal::codePointBefore;

// The version of the persisted counts: a count stored under another one was
// made by another rule (before 2: the process locale's word rules).
constexpr int kCacheVersion = 2;

// One word break iterator and one scratch buffer per thread, reused by every
// count so that counting allocates nothing once warm. The iterator follows the
// root locale's rules, never the process locale's: a box counts the same
// under every LANG (the POSIX locale's rules would split "U.S.A." and e-mail
// addresses).
class Segmenter {
 public:
  Segmenter() {
    UErrorCode status = U_ZERO_ERROR;
    iterator_ = ubrk_open(UBRK_WORD, "root", nullptr, 0, &status);
    if (U_FAILURE(status)) iterator_ = nullptr;
  }
  ~Segmenter() {
    if (iterator_ != nullptr) ubrk_close(iterator_);
  }
  Segmenter(const Segmenter&) = delete;
  Segmenter& operator=(const Segmenter&) = delete;

  UBreakIterator* iterator() { return iterator_; }
  // Handed out by reference so that its capacity survives from one count to the next.
  std::u16string& buffer() { return buffer_; }

 private:
  UBreakIterator* iterator_ = nullptr;
  std::u16string buffer_;
};

// Dashes such as U+2013 and U+2014 are left out, so they go on separating words.
bool isHyphen(char16_t c) { return c == u'-' || c == u'\u2010' || c == u'\u2011'; }

// Scripts written without spaces between words; joinsWord keeps a hyphen next to them as a
// boundary. A failed lookup counts as false.
bool isSpacelessScript(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
  return U_SUCCESS(status) && (script == USCRIPT_HAN || script == USCRIPT_HIRAGANA ||
                               script == USCRIPT_KATAKANA || script == USCRIPT_THAI);
}

// Whether the hyphen at `i` joins two letters or digits and is removed.
bool joinsWord(std::u16string_view t, std::size_t i) {
  // A hyphen at either edge has a neighbour on one side at most. This also keeps the two reads
  // below inside the text.
  if (i == 0 || i + 1 >= t.size()) return false;
  const char32_t before = codePointBefore(t, i);
  const char32_t after = codePointAt(t, i + 1);
  return markup_internal::isLetterOrDigit(before) && markup_internal::isLetterOrDigit(after) &&
         !isSpacelessScript(before) && !isSpacelessScript(after);
}

}  // namespace

std::int64_t countWords(std::u16string_view text) {
  const std::u16string_view t = markup_internal::trim(text);
  if (t.empty()) return 0;
  // The iterator still points at the text of the previous call, so ubrk_setText has to run before
  // any boundary is asked for.
  thread_local Segmenter segmenter;
  UBreakIterator* it = segmenter.iterator();
  if (it == nullptr) return static_cast<std::int64_t>(markup_internal::countWhitespaceSeparated(t));

  // Hyphens joining two letters or digits are removed, copying the text between
  // them in chunks; without one the text is segmented in place.
  std::u16string_view joined = t;
  std::size_t copied = 0;
  bool anyJoined = false;
  std::u16string& buffer = segmenter.buffer();
  // Trace for "a-b-c": at 1 "a" is appended and copied becomes 2, at 3 "b" is appended and copied
  // becomes 4, and the rest adds "c". The segmenter sees "abc" and the count is 1.
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!isHyphen(t[i]) || !joinsWord(t, i)) continue;
    // Drops the text of an earlier count, and just once, since later chunks are appended to this
    // one.
    if (!anyJoined) buffer.clear();
    anyJoined = true;
    buffer.append(t.substr(copied, i - copied));
    copied = i + 1;
  }
  if (anyJoined) {
    buffer.append(t.substr(copied));
    // The view is taken after the last append, because growing the buffer could move its storage.
    joined = buffer;
  }

  UErrorCode status = U_ZERO_ERROR;
  // ICU keeps a pointer to this text and does not copy it, so neither the buffer nor the caller's
  // text may change until the loop below ends.
  ubrk_setText(it, reinterpret_cast<const UChar*>(joined.data()),
               static_cast<int32_t>(joined.size()), &status);
  if (U_FAILURE(status))
    return static_cast<std::int64_t>(markup_internal::countWhitespaceSeparated(t));
  std::int64_t words = 0;
  ubrk_first(it);
  while (ubrk_next(it) != UBRK_DONE) {
    // The status describes the segment that ends at the current boundary. Spaces and punctuation
    // lie below UBRK_WORD_NONE_LIMIT, so "Rain, 2 days" counts 3.
    if (ubrk_getRuleStatus(it) >= UBRK_WORD_NONE_LIMIT) ++words;
  }
  return words;
}

std::int64_t countWords(std::string_view utf8Text) { return countWords(utf8ToUtf16(utf8Text)); }

std::int64_t WordCounter::sceneWordCount(std::string_view docId, std::u16string_view content,
                                         const std::shared_ptr<const void>& identity) {
  return entries_.get(docId, content, identity, [](std::u16string_view text) {
    // Text without "%%" can hold no note and is counted directly.
    return markup_internal::contains(text, u"%%") ? countWords(stripNotes(text)) : countWords(text);
  });
}

// Expects distinct ids: a repeated one would be added to the total twice but keep a single entry
// in byDoc.
WordTotals WordCounter::wordTotals(const std::vector<DocText>& docs) {
  WordTotals totals;
  for (const DocText& d : docs) {
    const std::int64_t words = sceneWordCount(d.id, d.content);
    totals.byDoc[std::string(d.id)] = words;
    totals.total += words;
  }
  return totals;
}

std::string WordCounter::toJson() const {
  nlohmann::json docs = nlohmann::json::object();
  entries_.forEach(
      [&docs](const std::string& id, std::size_t length, std::uint64_t hash, std::int64_t count) {
        docs[id] = nlohmann::json::array({length, hash, count});
      });
  return nlohmann::json{{"v", kCacheVersion}, {"docs", std::move(docs)}}.dump();
}

namespace {

// A JSON number that is a non-negative integer (53 bits at most), or -1.
std::int64_t wholeNumber(const nlohmann::json& v) {
  // This is 2^53 - 1, the largest value cyrb53 can return, so a stored hash always fits.
  constexpr double kMaxSafe = 9007199254740991.0;
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    return n <= static_cast<std::uint64_t>(kMaxSafe) ? static_cast<std::int64_t>(n) : -1;
  }
  if (v.is_number_integer()) return v.get<std::int64_t>() >= 0 ? v.get<std::int64_t>() : -1;
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // A float is taken when it has no fraction: 3.0 gives 3 and 3.5 gives -1.
    return d >= 0 && d <= kMaxSafe && std::floor(d) == d ? static_cast<std::int64_t>(d) : -1;
  }
  return -1;
}

}  // namespace

void WordCounter::seedFromJson(std::string_view json, const std::vector<DocText>& docs) {
  const nlohmann::json root = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) return;
  const auto version = root.find("v");
  const auto stored = root.find("docs");
  if (version == root.end() || wholeNumber(*version) != kCacheVersion || stored == root.end() ||
      !stored->is_object()) {
    return;
  }
  for (const DocText& d : docs) {
    const auto entry = stored->find(std::string(d.id));
    if (entry == stored->end() || !entry->is_array() || entry->size() != 3) continue;
    const std::int64_t length = wholeNumber((*entry)[0]);
    const std::int64_t hash = wholeNumber((*entry)[1]);
    const std::int64_t count = wholeNumber((*entry)[2]);
    if (length < 0 || hash < 0 || count < 0) continue;
    if (static_cast<std::size_t>(length) != d.content.size() ||
        static_cast<std::uint64_t>(hash) != cyrb53(d.content)) {
      continue;
    }
    entries_.seed(d.id, d.content.size(), static_cast<std::uint64_t>(hash), count);
  }
}

}  // namespace velisk::model
