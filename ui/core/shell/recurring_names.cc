// Recurring names: counting words, telling sentence starts from the middle of
// sentences, and keeping the capitalised words that read as names.
#include "shell/recurring_names.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "model/markup.h"

namespace velisk::shell {
namespace {

// Titles that are never names themselves, wherever they stand.
constexpr std::array<std::u16string_view, 9> kTitles = {
    u"Mrs", u"Messrs", u"Miss", u"Mme", u"Mlle", u"Sir", u"Lady", u"Madame", u"Monsieur"};
// Titles that are not names when written as an abbreviation with its full stop.
constexpr std::array<std::u16string_view, 7> kAbbreviatedTitles = {u"Mgr", u"Capt", u"Col", u"Gen",
                                                                   u"Sgt", u"Rev",  u"Prof"};
// Courtesy abbreviations: the full stop after them does not end the sentence.
constexpr std::array<std::u16string_view, 19> kCourtesies = {
    u"Mr",   u"Mrs", u"Ms", u"Dr",  u"St",  u"M",   u"Mme",  u"Mlle", u"Me", u"Mgr",
    u"Capt", u"Col", u"Lt", u"Gen", u"Sgt", u"Rev", u"Prof", u"Sr",   u"Jr"};

// Above this share of the distinct lower-case words, too many words are
// capitalised mid-sentence to tell names apart.
constexpr double kCapitalisedShareLimit = 0.2;

template <std::size_t N>
bool among(const std::array<std::u16string_view, N>& list, std::u16string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

bool isLetter(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0; }
bool isMark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }
bool isSpace(UChar32 c) { return c == 0xFEFF || u_isUWhiteSpace(c); }
bool isDash(UChar32 c) { return c == u'-' || (c >= 0x2010 && c <= 0x2015) || c == 0x2212; }

// What sits between a sentence's end and the next word without mattering.
bool isIgnorable(UChar32 c) {
  return c != u'\n' && (isSpace(c) || c == u'_' || c == u'*' || c == u'(' || c == u')' ||
                        c == u'[' || c == u'{' || isDash(c));
}
bool isSentenceMark(UChar32 c) { return c == u'.' || c == u'!' || c == u'?' || c == u'\u2026'; }
bool isEndingMark(UChar32 c) {
  return isSentenceMark(c) || c == u':' || c == u';' || c == u'\u00BB' || c == u'"' || c == u',';
}
bool isOpeningQuote(UChar32 c) {
  return c == u'\u201C' || c == u'\u201E' || c == u'\u00AB' || c == u'\u2018' || c == u'\u201A' ||
         c == u'\u2039';
}
// Closing quotes, brackets and emphasis marks.
bool isCloser(UChar32 c) {
  return c == u'\u201D' || c == u'\u2019' || c == u'\'' || c == u'"' || c == u'\u00BB' ||
         c == u'\u203A' || c == u')' || c == u']' || c == u'}' || c == u'*' || c == u'_';
}

UChar32 before(std::u16string_view text, std::size_t& i) {
  UChar32 c;
  std::int32_t at = static_cast<std::int32_t>(i);
  U16_PREV(text.data(), 0, at, c);
  i = static_cast<std::size_t>(at);
  return c;
}

UChar32 peekBefore(std::u16string_view text, std::size_t i) { return before(text, i); }

// `i` follows a heading mark ("#" to "######") that opens its line.
bool afterHeadingMark(std::u16string_view text, std::size_t i) {
  std::size_t hashes = 0;
  while (i > 0 && text[i - 1] == u'#') --i, ++hashes;
  if (hashes == 0 || hashes > 6) return false;
  while (i > 0 && (text[i - 1] == u' ' || text[i - 1] == u'\t')) --i;
  return i == 0 || text[i - 1] == u'\n';
}

// The text before `i` ends with a courtesy abbreviation and its full stop.
bool afterCourtesy(std::u16string_view text, std::size_t i) {
  if (i == 0 || text[i - 1] != u'.') return false;
  std::size_t end = i - 1;
  std::size_t start = end;
  while (start > 0 && isLetter(peekBefore(text, start))) before(text, start);
  if (start == end) return false;
  return among(kCourtesies, text.substr(start, end - start));
}

// Where the text before `position` stops once the ignorable characters are
// passed; npos when a line start or the text's start is met first.
std::size_t lastSignificant(std::u16string_view text, std::size_t position) {
  std::size_t i = position;
  while (i > 0) {
    std::size_t at = i;
    UChar32 c = before(text, at);
    if (c == u'\n') return std::u16string_view::npos;
    if (!isIgnorable(c)) return i;
    i = at;
  }
  return std::u16string_view::npos;
}

std::u16string lowerCase(std::u16string_view word) {
  std::u16string out;
  out.reserve(word.size());
  for (std::size_t i = 0; i < word.size();) {
    UChar32 c;
    U16_NEXT(word.data(), i, word.size(), c);
    UChar32 lower = u_tolower(c);
    if (U_IS_BMP(lower)) {
      out.push_back(static_cast<char16_t>(lower));
    } else {
      out.push_back(U16_LEAD(lower));
      out.push_back(U16_TRAIL(lower));
    }
  }
  return out;
}

struct Word {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t letters = 0;
  bool capitalised = false;  // an upper-case letter and at least two more letters
};

// Calls fn(Word) for every run of letters (with their combining marks).
template <typename Fn>
void forEachWord(std::u16string_view text, Fn&& fn) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    if (!isLetter(c)) continue;
    Word word{start, i, 1, false};
    bool upper = u_isupper(c);
    while (i < text.size()) {
      std::size_t next = i;
      UChar32 d;
      U16_NEXT(text.data(), next, text.size(), d);
      if (isLetter(d)) {
        ++word.letters;
      } else if (!isMark(d)) {
        break;
      }
      i = next;
    }
    word.end = i;
    word.capitalised = upper && word.letters >= 3;
    fn(word);
  }
}

// A title, never a name: always, or as an abbreviation with its full stop.
bool isTitle(std::u16string_view text, const Word& word) {
  std::u16string_view name = text.substr(word.start, word.end - word.start);
  if (among(kTitles, name)) return true;
  return word.end < text.size() && text[word.end] == u'.' && among(kAbbreviatedTitles, name);
}

bool midSentence(std::u16string_view text, std::size_t position) {
  if (!endsSentence(text, position)) return true;
  std::size_t last = lastSignificant(text, position);
  return last != std::u16string_view::npos && afterCourtesy(text, last);
}

}  // namespace

// What one doc's text holds: its words (case kept) with their counts, its
// distinct lower-case words, and its capitalised words with their
// mid-sentence occurrences.
struct DocTally {
  std::unordered_map<std::u16string, std::int64_t> words;
  std::unordered_set<std::u16string> lowerWords;
  std::unordered_map<std::u16string, std::int64_t> capitalised;  // -> mid-sentence occurrences

  explicit DocTally(std::u16string_view raw) {
    std::u16string stripped = model::stripNotes(raw);
    std::u16string_view text = stripped;
    forEachWord(text, [&](const Word& word) {
      std::u16string_view value = text.substr(word.start, word.end - word.start);
      if (word.letters < 2) return;
      ++words[std::u16string(value)];
      lowerWords.insert(lowerCase(value));
      if (!word.capitalised || isTitle(text, word)) return;
      std::int64_t& mid = capitalised[std::u16string(value)];
      if (midSentence(text, word.start)) ++mid;
    });
  }
};

namespace {

// A capitalised word over the whole book: the docs where it occurs, those
// where it stands mid-sentence, and its mid-sentence occurrences.
struct Occurrences {
  std::int64_t docs = 0;
  std::int64_t midDocs = 0;
  std::int64_t mid = 0;
};

template <typename Map>
void dropIfZero(Map& map, typename Map::iterator it, bool zero) {
  if (zero) map.erase(it);
}

}  // namespace

// The sum of the docs' tallies, kept as docs come and go: a doc's tally is
// added or taken away in the time it takes to walk it, whatever the book's size.
class BookTally {
 public:
  void add(const DocTally& doc, int sign) {
    for (const auto& [word, count] : doc.words) {
      auto it = words_.try_emplace(word, 0).first;
      it->second += sign * count;
      dropIfZero(words_, it, it->second == 0);
    }
    for (const std::u16string& lower : doc.lowerWords) {
      auto it = lowerWords_.try_emplace(lower, 0).first;
      it->second += sign;
      dropIfZero(lowerWords_, it, it->second == 0);
    }
    for (const auto& [name, mid] : doc.capitalised) {
      auto it = capitalised_.try_emplace(name).first;
      Occurrences& seen = it->second;
      seen.docs += sign;
      seen.mid += sign * mid;
      if (mid > 0) seen.midDocs += sign;
      dropIfZero(capitalised_, it, seen.docs == 0);
    }
  }

  std::vector<RecurringName> names() const {
    std::vector<RecurringName> names;
    if (capitalisesTooMuch()) return names;
    for (const auto& [name, seen] : capitalised_) {
      if (readsAsName(name, seen)) names.push_back({name, seen.docs});
    }
    std::sort(names.begin(), names.end(), [](const RecurringName& a, const RecurringName& b) {
      return a.scenes != b.scenes ? a.scenes > b.scenes : a.name < b.name;
    });
    return names;
  }

 private:
  bool capitalisesTooMuch() const {
    std::size_t withMid = std::count_if(capitalised_.begin(), capitalised_.end(),
                                        [](const auto& entry) { return entry.second.mid > 0; });
    double limit = std::max(1.0, kCapitalisedShareLimit * static_cast<double>(lowerWords_.size()));
    return static_cast<double>(withMid) > limit;
  }

  std::int64_t lowerCount(const std::u16string& name) const {
    auto it = words_.find(lowerCase(name));
    return it == words_.end() ? 0 : it->second;
  }

  bool readsAsName(const std::u16string& name, const Occurrences& seen) const {
    if (seen.docs < 2 || seen.mid == 0) return false;
    std::int64_t lower = lowerCount(name);
    if (lower <= seen.mid) return true;
    return seen.mid >= 4 && seen.midDocs >= 3 &&
           static_cast<double>(seen.mid) >= 0.1 * static_cast<double>(seen.mid + lower);
  }

  std::unordered_map<std::u16string, std::int64_t> words_;       // case kept
  std::unordered_map<std::u16string, std::int64_t> lowerWords_;  // -> docs holding it
  std::unordered_map<std::u16string, Occurrences> capitalised_;
};

bool endsSentence(std::u16string_view text, std::size_t position) {
  std::size_t i = lastSignificant(text, std::min(position, text.size()));
  if (i == std::u16string_view::npos || afterHeadingMark(text, i)) return true;
  UChar32 last = peekBefore(text, i);
  if (isEndingMark(last) || isOpeningQuote(last)) return true;
  if (!isCloser(last)) return false;
  while (i > 0 && isCloser(peekBefore(text, i))) before(text, i);
  return i > 0 && isSentenceMark(peekBefore(text, i));
}

std::vector<RecurringName> recurringNames(const std::vector<std::u16string_view>& texts) {
  BookTally book;
  for (std::u16string_view text : texts) book.add(DocTally(text), +1);
  return book.names();
}

RecurrenceCache::RecurrenceCache() : book_(std::make_unique<BookTally>()) {}
RecurrenceCache::~RecurrenceCache() = default;

// Only the docs whose text changed, came or went are read again; the book's
// tally takes their old tallies away and adds the new ones.
const std::vector<RecurringName>& RecurrenceCache::names(const model::ProjectPtr& project) {
  std::vector<model::NodePtr> docs = bookDocs(*project);
  if (project_ && sameTexts(project, docs)) {
    project_ = project;
    docs_ = std::move(docs);
    return names_;
  }
  std::unordered_map<std::string, const model::NodePtr*> now;
  for (const model::NodePtr& doc : docs) now.emplace(doc->id, &doc);
  for (auto it = tallies_.begin(); it != tallies_.end();) {
    auto found = now.find(it->first);
    const model::NodePtr& was = it->second.doc;
    if (found != now.end() &&
        (*found->second == was || (*found->second)->content == was->content)) {
      it->second.doc = *found->second;
      ++it;
      continue;
    }
    book_->add(*it->second.tally, -1);
    it = tallies_.erase(it);
  }
  for (const auto& [id, doc] : now) {
    if (tallies_.count(id)) continue;
    Tallied tallied{*doc, std::make_unique<DocTally>((*doc)->content)};
    book_->add(*tallied.tally, +1);
    tallies_.emplace(id, std::move(tallied));
  }
  names_ = book_->names();
  ++computations_;
  project_ = project;
  docs_ = std::move(docs);
  return names_;
}

bool RecurrenceCache::sameTexts(const model::ProjectPtr& project,
                                const std::vector<model::NodePtr>& docs) const {
  if (project == project_) return true;
  auto changed = model::Lineage::changedBetween(*project_, *project);
  if (changed && changed->empty()) return true;
  return std::equal(docs.begin(), docs.end(), docs_.begin(), docs_.end(),
                    [](const model::NodePtr& a, const model::NodePtr& b) {
                      return a == b || a->content == b->content;
                    });
}

}  // namespace velisk::shell
