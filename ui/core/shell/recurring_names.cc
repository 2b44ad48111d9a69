// Recurring names: counting words, telling sentence starts from the middle of
// sentences, and keeping the capitalised words that read as names.
#include "shell/recurring_names.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

#include "lexicon.h"
#include "model/markup.h"

namespace velisk::shell {
namespace {

// Courtesy abbreviations: the full stop after them does not end the sentence.
constexpr std::array<std::u16string_view, 19> kCourtesies = {
    u"Mr",   u"Mrs", u"Ms", u"Dr",  u"St",  u"M",   u"Mme",  u"Mlle", u"Me", u"Mgr",
    u"Capt", u"Col", u"Lt", u"Gen", u"Sgt", u"Rev", u"Prof", u"Sr",   u"Jr"};

// Above this share of the distinct lower-case words, too many words are
// capitalised mid-sentence to tell names apart.
constexpr double kCapitalisedShareLimit = 0.2;

bool isCourtesy(std::u16string_view word) {
  return std::find(kCourtesies.begin(), kCourtesies.end(), word) != kCourtesies.end();
}

bool isSpace(UChar32 c) { return c == 0xFEFF || u_isUWhiteSpace(c); }
bool isDash(UChar32 c) { return c == u'-' || (c >= 0x2010 && c <= 0x2015) || c == 0x2212; }

// What sits between a sentence's end and the next word without mattering.
bool isIgnorable(UChar32 c) {
  return c != u'\n' && (isSpace(c) || c == u'_' || c == u'*' || c == u'(' || c == u')' ||
                        c == u'[' || c == u'{' || isDash(c));
}
bool isSentenceMark(UChar32 c) { return c == u'.' || c == u'!' || c == u'?' || c == u'\u2026'; }
// A comma, a colon and a semicolon count too: a capital after one of them must not add to the
// mid-sentence count, which is the evidence for a name.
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

// Moves `i` back over one code point, a surrogate pair counting as one step, and returns that code
// point. `i` must be above 0, since U16_PREV reads the unit before it without checking.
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
  // The hash marks are counted backwards, then blanks before them are passed. For "## Chapter two"
  // `i` arrives as 2, two marks bring it to 0 and the test holds; a seventh mark would fail it.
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
  while (start > 0 && isWordLetter(peekBefore(text, start))) before(text, start);
  if (start == end) return false;
  return isCourtesy(text.substr(start, end - start));
}

// Where the text before `position` stops once the ignorable characters are
// passed; npos when a line start or the text's start is met first.
std::size_t lastSignificant(std::u16string_view text, std::size_t position) {
  std::size_t i = position;
  while (i > 0) {
    std::size_t at = i;
    UChar32 c = before(text, at);
    if (c == u'\n') return std::u16string_view::npos;
    // The result is the offset just past the significant character, so callers look at it with
    // peekBefore. In "Mr. Smith", position 4 gives 3.
    if (!isIgnorable(c)) return i;
    i = at;
  }
  return std::u16string_view::npos;
}

struct Word {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t letters = 0;
};

// Calls fn(Word) for every run of letters (with their combining marks).
template <typename Fn>
void forEachWord(std::u16string_view text, Fn&& fn) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    if (!isWordLetter(c)) continue;
    Word word{start, i, 1};
    while (i < text.size()) {
      std::size_t next = i;
      UChar32 d;
      U16_NEXT(text.data(), next, text.size(), d);
      if (isWordLetter(d)) {
        ++word.letters;
      } else if (!isWordMark(d)) {
        break;
      }
      i = next;
    }
    word.end = i;
    fn(word);
  }
}

// A title, never a name: always, or as an abbreviation with its full stop.
bool isTitle(std::u16string_view text, const Word& word, const Lexicon::Entry& entry) {
  if (entry.title) return true;
  return entry.abbreviatedTitle && word.end < text.size() && text[word.end] == u'.';
}

// endsSentence sees a boundary after a full stop, so courtesy abbreviations are rescued here. For
// "Mr. Smith", lastSignificant returns 3 and "Mr" is found, so Smith counts as mid-sentence.
bool midSentence(std::u16string_view text, std::size_t position) {
  if (!endsSentence(text, position)) return true;
  std::size_t last = lastSignificant(text, position);
  return last != std::u16string_view::npos && afterCourtesy(text, last);
}

}  // namespace

// What one doc's text holds, by word id: its words (case kept) with their
// counts, its distinct lower-case words, and its capitalised words with their
// mid-sentence occurrences.
struct DocTally {
  std::vector<std::pair<WordId, std::int64_t>> words;
  std::vector<WordId> lowerWords;
  std::vector<std::pair<WordId, std::int64_t>> capitalised;  // -> mid-sentence occurrences
};

// Reads docs into tallies, with counters by word id kept from doc to doc so
// that a doc costs one pass over its text and one over its distinct words.
class DocReader {
 public:
  explicit DocReader(Lexicon& lexicon) : lexicon_(lexicon) {}

  std::unique_ptr<DocTally> read(std::u16string_view raw) {
    std::u16string stripped = model::stripNotes(raw);
    std::u16string_view text = stripped;
    words_.clear();
    forEachWord(text, [&](const Word& word) {
      if (word.letters < 2) return;
      std::uint64_t hash = Lexicon::hashOf(text.substr(word.start, word.end - word.start));
      words_.push_back({word, hash});
    });
    for (std::size_t i = 0; i < words_.size(); ++i) {
      if (i + kAhead < words_.size()) lexicon_.prefetch(words_[i + kAhead].hash);
      count(text, words_[i].word, words_[i].hash);
    }
    return collect();
  }

 private:
  static constexpr std::uint8_t kWord = 1, kLower = 2, kCapitalised = 4;
  // How many words ahead a word's slot is asked for.
  static constexpr std::size_t kAhead = 8;

  struct Hashed {
    Word word;
    std::uint64_t hash = 0;
  };

  void count(std::u16string_view text, const Word& word, std::uint64_t hash) {
    WordId id = lexicon_.intern(text.substr(word.start, word.end - word.start), hash);
    fit();
    const Lexicon::Entry& entry = lexicon_.entry(id);
    mark(id, kWord);
    ++count_[id];
    mark(entry.lower, kLower);
    if (!entry.capitalised || isTitle(text, word, entry)) return;
    mark(id, kCapitalised);
    if (midSentence(text, word.start)) ++mid_[id];
  }

  void fit() {
    if (seen_.size() >= lexicon_.size()) return;
    seen_.resize(lexicon_.size(), 0);
    count_.resize(lexicon_.size(), 0);
    mid_.resize(lexicon_.size(), 0);
  }

  void mark(WordId id, std::uint8_t what) {
    if (seen_[id] == 0) touched_.push_back(id);
    seen_[id] |= what;
  }

  // The tally of the words marked, the counters cleared for the next doc.
  std::unique_ptr<DocTally> collect() {
    auto tally = std::make_unique<DocTally>();
    for (WordId id : touched_) {
      if (seen_[id] & kWord) tally->words.emplace_back(id, count_[id]);
      if (seen_[id] & kLower) tally->lowerWords.push_back(id);
      if (seen_[id] & kCapitalised) tally->capitalised.emplace_back(id, mid_[id]);
      seen_[id] = 0;
      count_[id] = 0;
      mid_[id] = 0;
    }
    touched_.clear();
    return tally;
  }

  Lexicon& lexicon_;
  std::vector<std::uint8_t> seen_;  // by id: kWord, kLower, kCapitalised
  std::vector<std::int64_t> count_;
  std::vector<std::int64_t> mid_;
  std::vector<WordId> touched_;
  std::vector<Hashed> words_;  // the doc's words, as read
};

namespace {

// A capitalised word over the whole book: the docs where it occurs, those
// where it stands mid-sentence, and its mid-sentence occurrences.
struct Occurrences {
  std::int64_t docs = 0;
  std::int64_t midDocs = 0;
  std::int64_t mid = 0;
  bool listed = false;  // in the book's list of capitalised words
};

// Adds `delta` to `value`, keeping `nonZero` (how many values are not zero).
void addCounting(std::int64_t& value, std::int64_t delta, std::size_t& nonZero) {
  bool was = value != 0;
  value += delta;
  bool is = value != 0;
  if (was != is) is ? ++nonZero : --nonZero;
}

}  // namespace

// The sum of the docs' tallies, kept as docs come and go: a doc's tally is
// added or taken away in the time it takes to walk it, whatever the book's size.
class BookTally {
 public:
  explicit BookTally(const Lexicon& lexicon) : lexicon_(lexicon) {}

  void add(const DocTally& doc, int sign) {
    fit();
    for (const auto& [id, count] : doc.words) addCounting(words_[id], sign * count, liveWords_);
    for (WordId id : doc.lowerWords) addCounting(lowerDocs_[id], sign, lowerWords_);
    for (const auto& [id, mid] : doc.capitalised) {
      Occurrences& seen = capitalised_[id];
      seen.docs += sign;
      if (mid > 0) seen.midDocs += sign;
      addCounting(seen.mid, sign * mid, withMid_);
      if (!seen.listed) capitalIds_.push_back(id);
      seen.listed = true;
    }
  }

  std::vector<RecurringName> names() const {
    std::vector<RecurringName> names;
    if (capitalisesTooMuch()) return names;
    for (WordId id : capitalIds_) {
      const Occurrences& seen = capitalised_[id];
      if (readsAsName(id, seen)) names.push_back({std::u16string(lexicon_.text(id)), seen.docs});
    }
    std::sort(names.begin(), names.end(), [](const RecurringName& a, const RecurringName& b) {
      return a.scenes != b.scenes ? a.scenes > b.scenes : a.name < b.name;
    });
    return names;
  }

  // The words the book holds now, in either case.
  std::size_t liveWords() const { return liveWords_ + lowerWords_; }

 private:
  void fit() {
    words_.resize(lexicon_.size(), 0);
    lowerDocs_.resize(lexicon_.size(), 0);
    capitalised_.resize(lexicon_.size());
  }

  bool capitalisesTooMuch() const {
    double limit = std::max(1.0, kCapitalisedShareLimit * static_cast<double>(lowerWords_));
    return static_cast<double>(withMid_) > limit;
  }

  bool readsAsName(WordId id, const Occurrences& seen) const {
    if (seen.docs < 2 || seen.mid == 0) return false;
    std::int64_t lower = words_[lexicon_.entry(id).lower];
    if (lower <= seen.mid) return true;
    return seen.mid >= 4 && seen.midDocs >= 3 &&
           static_cast<double>(seen.mid) >= 0.1 * static_cast<double>(seen.mid + lower);
  }

  const Lexicon& lexicon_;
  std::vector<std::int64_t> words_;      // by id: occurrences, case kept
  std::vector<std::int64_t> lowerDocs_;  // by id: docs holding it in lower case
  std::vector<Occurrences> capitalised_;
  std::vector<WordId> capitalIds_;  // every id ever capitalised, once
  std::size_t liveWords_ = 0;       // ids with occurrences
  std::size_t lowerWords_ = 0;      // distinct lower-case words
  std::size_t withMid_ = 0;         // capitalised words with mid-sentence occurrences
};

bool endsSentence(std::u16string_view text, std::size_t position) {
  std::size_t i = lastSignificant(text, std::min(position, text.size()));
  if (i == std::u16string_view::npos || afterHeadingMark(text, i)) return true;
  UChar32 last = peekBefore(text, i);
  // This test comes before the one for closers because the straight quote and » are in both sets:
  // here they end a sentence whatever stands before them.
  if (isEndingMark(last) || isOpeningQuote(last)) return true;
  if (!isCloser(last)) return false;
  while (i > 0 && isCloser(peekBefore(text, i))) before(text, i);
  return i > 0 && isSentenceMark(peekBefore(text, i));
}

std::vector<RecurringName> recurringNames(const std::vector<std::u16string_view>& texts) {
  Lexicon lexicon;
  DocReader reader(lexicon);
  BookTally book(lexicon);
  for (std::u16string_view text : texts) book.add(*reader.read(text), +1);
  return book.names();
}

RecurrenceCache::RecurrenceCache() { restart(); }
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
  if (lexicon_->size() > 2 * book_->liveWords() + kSpareWords) restart();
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
  for (const model::NodePtr& doc : docs) {
    if (tallies_.count(doc->id)) continue;
    Tallied tallied{doc, reader_->read(doc->content)};
    book_->add(*tallied.tally, +1);
    tallies_.emplace(doc->id, std::move(tallied));
  }
  names_ = book_->names();
  ++computations_;
  project_ = project;
  docs_ = std::move(docs);
  return names_;
}

// Words that left the book keep their ids; once they outnumber the words
// still there, everything is read again into a new lexicon.
void RecurrenceCache::restart() {
  tallies_.clear();
  reader_.reset();
  book_.reset();
  lexicon_ = std::make_unique<Lexicon>();
  reader_ = std::make_unique<DocReader>(*lexicon_);
  book_ = std::make_unique<BookTally>(*lexicon_);
}

bool RecurrenceCache::sameTexts(const model::ProjectPtr& project,
                                const std::vector<model::NodePtr>& docs) const {
  if (project == project_) return true;
  // The cheaper checks come first: an engaged but empty change set settles the matter, and any
  // other answer falls through to comparing the texts.
  auto changed = model::Lineage::changedBetween(*project_, *project);
  if (changed && changed->empty()) return true;
  // The number and order of the docs must match too. Nodes shared by both projects are recognised
  // by pointer, which spares comparing their texts.
  return std::equal(docs.begin(), docs.end(), docs_.begin(), docs_.end(),
                    [](const model::NodePtr& a, const model::NodePtr& b) {
                      return a == b || a->content == b->content;
                    });
}

}  // namespace velisk::shell
