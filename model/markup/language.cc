// Language detection by stop words over the first words of the manuscript.
#include "model/language.h"

#include <array>
#include <unordered_map>

#include "markup/char_class.h"
#include "markup/text_util.h"
#include "model/markup.h"
#include "model/markup_refs.h"

namespace velisk::model {
namespace {

// Finds the language of a book by counting stop words. bookLanguage takes the declared language if
// it is supported, otherwise it lets languageSample join the texts without their notes and hands
// the result to detectLanguage, which looks up each run of letters in the table built from
// kStopWords. An index into kLanguages is also the index into kStopWords, the bit number in the
// table and the slot in the hit counts, so the arrays must keep the same order.
constexpr std::size_t kSampleWords = 4000;
constexpr std::size_t kMinRuns = 50;
constexpr int kMinHits = 5;

constexpr std::array<std::string_view, 6> kLanguages = {"en", "fr", "de", "es", "it", "pt"};
// Words are separated by spaces and must be lower case, since they are compared with lowered text.
// A word with an apostrophe or hyphen could not match, because lookups use runs of letters.
constexpr std::array<std::string_view, 6> kStopWords = {
    "the and of to was he she that with his her you not but it is for they had have",
    "et est elle une des dans pas leur je vous sur avec au nous ce cette sont ils \xC3\xA9tait "
    "avait",
    "der die dass und ist nicht ich sie er ein eine zu mit den dem auf auch sich war wir",
    "el los las pero m\xC3\xA1s yo muy aunque sus fue hay pues ella ellos esto eso "
    "tambi\xC3\xA9n entonces nosotros cuando",
    "di che \xC3\xA8 per gli della sono anche nel alla questo ho lei ci ancora perch\xC3\xA9 loro "
    "molto questa essere",
    "os n\xC3\xA3o um uma \xC3\xA9 em com ele ela voc\xC3\xAA isso ao seu foi muito "
    "tamb\xC3\xA9m ent\xC3\xA3o mas eu estava",
};

// Stop word -> bit set of the languages that list it.
const std::unordered_map<std::u16string, unsigned>& stopWordTable() {
  // Built on the first call and never freed, so the returned reference stays valid until the
  // program ends.
  static const auto* table = [] {
    auto* t = new std::unordered_map<std::u16string, unsigned>();
    for (std::size_t lang = 0; lang < kLanguages.size(); ++lang) {
      const std::u16string words = utf8ToUtf16(kStopWords[lang]);
      std::size_t from = 0;
      while (from < words.size()) {
        std::size_t space = words.find(u' ', from);
        // The last word has no space after it. Using the size makes the next start size + 1, which
        // ends the loop; npos + 1 would wrap to 0 and start over without end.
        if (space == std::u16string::npos) space = words.size();
        (*t)[words.substr(from, space - from)] |= 1U << lang;
        from = space + 1;
      }
    }
    return t;
  }();
  return *table;
}

}  // namespace

// The match is exact, so "EN" or "en-US" is not accepted.
bool isBookLanguage(std::string_view language) {
  for (std::string_view l : kLanguages) {
    if (l == language) return true;
  }
  return false;
}

std::u16string languageSample(const std::vector<std::u16string_view>& manuscriptContents) {
  std::u16string sample;
  std::size_t words = 0;
  // The limit is tested between texts: the one that reaches 4000 words is still added whole, and
  // later ones are not read.
  for (std::size_t i = 0; i < manuscriptContents.size() && words < kSampleWords; ++i) {
    const std::u16string text = stripNotes(manuscriptContents[i]);
    // Keeps the last word of one text from joining the first word of the next.
    if (i > 0) sample.push_back(u'\n');
    sample += text;
    words += markup_internal::countWhitespaceSeparated(text);
  }
  return sample;
}

std::optional<std::string> detectLanguage(std::u16string_view sample) {
  const std::u16string lower = lowerCase(sample);
  const std::u16string_view text = lower;
  const auto& table = stopWordTable();
  std::array<int, kLanguages.size()> hits{};
  std::size_t runs = 0;
  std::u16string run;
  for (std::size_t i = 0; i < text.size() && runs < kSampleWords;) {
    if (!markup_internal::isLetter(markup_internal::codePointAt(text, i))) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && markup_internal::isLetter(markup_internal::codePointAt(text, i))) {
      i += markup_internal::codePointLength(text, i);
    }
    ++runs;
    run.assign(text.substr(start, i - start));
    const auto hit = table.find(run);
    if (hit == table.end()) continue;
    for (std::size_t lang = 0; lang < kLanguages.size(); ++lang) {
      if ((hit->second >> lang) & 1U) ++hits[lang];
    }
  }
  // Too few words give no answer, however clear the hits are.
  if (runs < kMinRuns) return std::nullopt;
  std::size_t best = 0;
  for (std::size_t lang = 1; lang < kLanguages.size(); ++lang) {
    // On a tie the earlier language stays best, but the tied one then becomes runner-up and the
    // margin test below rejects both.
    if (hits[lang] > hits[best]) best = lang;
  }
  int runnerUp = 0;
  for (std::size_t lang = 0; lang < kLanguages.size(); ++lang) {
    if (lang != best && hits[lang] > runnerUp) runnerUp = hits[lang];
  }
  // The winner needs at least 5 hits and one and a half times the runner-up's, tested in whole
  // numbers: 9 against 6 passes (18 is not below 18), 8 against 6 fails (16 is below 18).
  if (hits[best] < kMinHits || 2 * hits[best] < 3 * runnerUp) return std::nullopt;
  return std::string(kLanguages[best]);
}

// An unsupported declared language is ignored in favour of detection. The fallback is returned as
// given, without a check against kLanguages.
std::string bookLanguage(std::optional<std::string_view> rootLanguage,
                         const std::vector<std::u16string_view>& manuscriptContents,
                         std::string_view fallback) {
  if (rootLanguage && isBookLanguage(*rootLanguage)) return std::string(*rootLanguage);
  if (auto detected = detectLanguage(languageSample(manuscriptContents))) return *detected;
  return std::string(fallback);
}

}  // namespace velisk::model
