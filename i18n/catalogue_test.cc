// Tests of lookup and its fallbacks, count and named forms, number formatting,
// the plural key, answer letters and the current language.
#include "i18n/catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format.h"
#include "tables.h"

namespace velisk::i18n {
namespace {

using internal::Entry;
using internal::Table;

// Small tables standing in for the embedded ones (entries sorted by key).
constexpr Entry kEnglish[] = {
    {"only_english", "English only"},
    {"q_x", "Question?"},
    {"q_x_a", "first"},
    {"q_x_b", "second"},
    {"q_x_long", "not one"},
    {"q_x_y_z", "nested"},
    {"q_xy_c", "other question"},
    {"shared", "shared (en)"},
    {"w_many", "{n} ws"},
    {"w_one", "{n} w"},
};
// Each table has a key the other lacks, and "shared" has a different text in each, so the result
// shows which table answered.
constexpr Entry kFrench[] = {{"only_french", "seulement"}, {"shared", "partagé"}};
constexpr Table kTables[] = {{"en", kEnglish}, {"fr", kFrench}};

// The cases cover a hit in the current table, a fallback for a missing key, a fallback for a
// missing table, and a key found nowhere. The last case shows that fallback goes to English only:
// a key present just in French is not found from English.
TEST(Catalogue, LookupFallsBackToEnglishThenToTheKey) {
  struct Case {
    Language language;
    const char* key;
    const char* text;
  };
  const Case kCases[] = {
      {Language::kFr, "shared", "partagé"},
      {Language::kFr, "only_english", "English only"},
      {Language::kFr, "nowhere", "nowhere"},
      {Language::kDe, "shared", "shared (en)"},  // no German table at all
      {Language::kEn, "only_french", "only_french"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(internal::lookupIn(kTables, c.language, c.key), c.text) << c.key;
  }
}

// Runs against the embedded tables, so the expected label is tied to the real English text.
TEST(Catalogue, LooksUpTheEmbeddedTables) {
  Catalogue english;
  EXPECT_EQ(english.language(), Language::kEn);
  EXPECT_EQ(english.lookup("language_label"), "language:");
  EXPECT_EQ(english.lookup("no_such_key"), "no_such_key");
  EXPECT_EQ(Catalogue(Language::kPt).lookup("no_such_key"), "no_such_key");
}

TEST(Catalogue, FormatsNumbersForTheLanguage) {
  struct Case {
    Language language;
    double number;
    const char* text;
  };
  // The French thousands separator is U+202F, a narrow no-break space, written as an escape
  // because it looks like an ordinary space. The 2.5 case checks the decimal mark separately from
  // grouping.
  const Case kCases[] = {
      {Language::kEn, 80000, "80,000"},
      {Language::kFr, 80000, "80\u202f000"},
      {Language::kDe, 80000, "80.000"},
      {Language::kEn, 0, "0"},
      {Language::kEn, 1234567.5, "1,234,567.5"},
      {Language::kFr, 2.5, "2,5"},
      {Language::kEn, -3, "-3"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Catalogue(c.language).formatNumber(c.number), c.text)
        << languageCode(c.language) << " " << c.number;
  }
}

TEST(Catalogue, FillsPlaceholders) {
  using internal::fillPlaceholders;
  // The value of "who" itself looks like a placeholder, which shows whether inserted text is
  // scanned again.
  const std::vector<MessageParam> params = {{"n", 80000}, {"name", "Ada"}, {"who", "{n}"}};
  struct Case {
    const char* text;
    Language language;
    const char* filled;
  };
  // In "{ n} {} {n {n}}" the first brace is followed by a space, the second encloses no name, and
  // the third name runs into a space before any closing brace. Only the inner "{n}" matches, and
  // the last brace stays as text, giving "{n 80,000}".
  const Case kCases[] = {
      {"{n} words", Language::kEn, "80,000 words"},
      {"{n} mots", Language::kFr, "80\u202f000 mots"},
      {"{name} and {name}", Language::kEn, "Ada and Ada"},
      {"{missing} stays, {name} goes", Language::kEn, "{missing} stays, Ada goes"},
      {"{who} is not filled again", Language::kEn, "{n} is not filled again"},
      {"{ n} {} {n {n}}", Language::kEn, "{ n} {} {n 80,000}"},
      {"trailing {", Language::kEn, "trailing {"},
      {"", Language::kEn, ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(fillPlaceholders(c.text, params, c.language), c.filled) << c.text;
  }
  // Repeated names are kept in order, while "{x y}" and "{}" yield nothing because a name needs at
  // least one character and no spaces.
  EXPECT_EQ(internal::placeholderNames("{n} of {total}, {n} {x y} {}"),
            (std::vector<std::string_view>{"n", "total", "n"}));
}

TEST(Catalogue, CountAndNamedForms) {
  Catalogue english;
  EXPECT_EQ(english.namedForm("find_count", {{"n", 3}, {"total", 12}}), "3 of 12");
  EXPECT_EQ(english.namedForm("find_count", {{"n", 3}}), "3 of {total}");
  EXPECT_EQ(english.countForm("synopsis_words", 80000), "80,000 words");
  // A text value goes in as it is, without number formatting, even under the name "n".
  EXPECT_EQ(english.countForm("synopsis_words", "many"), "many words");
  EXPECT_EQ(english.namedForm("box_status", {{"words", 1200}, {"chapters", 3}}),
            "1,200 words · 3 chapters");
  // Compares a number with the same number already formatted as text, so the test checks French
  // formatting without depending on the French wording.
  EXPECT_EQ(
      Catalogue(Language::kFr).namedForm("find_count", {{"n", 80000}, {"total", 12}}),
      Catalogue(Language::kFr).namedForm("find_count", {{"n", "80\u202f000"}, {"total", "12"}}));
}

TEST(Catalogue, PicksTheSingularKeyForExactlyOne) {
  struct Case {
    const char* stem;
    double count;
    const char* key;
  };
  // The two stems cover both naming schemes: English has "history_badge_many", so that key is
  // chosen for plurals, while "synopsis_words" has no "_many" key and falls back to the bare stem.
  // The 1.5 case shows that a count is not rounded to the singular.
  const Case kCases[] = {
      {"synopsis_words", 1, "synopsis_words_one"},
      {"synopsis_words", 0, "synopsis_words"},
      {"synopsis_words", 2, "synopsis_words"},
      {"history_badge", 1, "history_badge_one"},
      {"history_badge", 0, "history_badge_many"},
      {"history_badge", 1.5, "history_badge_many"},
      {"box_status", 7, "box_status"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(pluralKey(c.stem, c.count), c.key) << c.stem << " " << c.count;
  }
  EXPECT_EQ(internal::pluralKeyIn(kTables, "w", 3), "w_many");
  Catalogue english;
  // From here the chosen key is also looked up and filled, so a wrong key would show as a wrong
  // text.
  EXPECT_EQ(english.pluralForm("synopsis_words", 0), "0 words");
  EXPECT_EQ(english.pluralForm("synopsis_words", 1), "1 word");
  EXPECT_EQ(english.pluralForm("history_badge", 1), "1 version");
}

TEST(Catalogue, AnswerLettersAreSingleLettersAfterTheQuestionKey) {
  // "q_x" is the question itself and lacks the trailing underscore, so it is not in the scanned
  // range. "q_x_long" and "q_x_y_z" are in it but leave more than one character after the prefix.
  EXPECT_EQ(internal::answerLettersIn(kTables, "x"), (std::vector<char>{'a', 'b'}));
  EXPECT_EQ(internal::answerLettersIn(kTables, "xy"), (std::vector<char>{'c'}));
  // An unknown question gives an empty list, not an error.
  EXPECT_EQ(internal::answerLettersIn(kTables, "absent"), std::vector<char>{});
  EXPECT_EQ(answerLetters("what_writing"), (std::vector<char>{'a', 'b', 'c', 'd'}));
  EXPECT_EQ(answerLetters("if_gone"), (std::vector<char>{'a', 'b', 'c'}));
  // "q_note_to_chapter_a" is an answer of "note_to_chapter", not of "note".
  EXPECT_EQ(answerLetters("note"), std::vector<char>{});
}

TEST(Catalogue, SettingTheLanguageStoresItsCode) {
  InMemoryKeyValueStore store;
  Catalogue catalogue;
  ASSERT_TRUE(catalogue.setLanguage(Language::kIt, store).isOk());
  EXPECT_EQ(catalogue.language(), Language::kIt);
  EXPECT_EQ(store.get(kLanguageStorageKey).value(), "it");
  // The stored code takes precedence over the language in the query string, so the saved choice
  // survives a restart.
  EXPECT_EQ(chooseStartupLanguage(store, "?lang=de"), Language::kIt);

  // Italian was current until now, so finding Spanish below proves that the failed call still
  // switched the language while reporting the storage error.
  store.setFailing(true);
  Status failed = catalogue.setLanguage(Language::kEs, store);
  EXPECT_EQ(failed.code(), StatusCode::kIOError);
  EXPECT_EQ(catalogue.language(), Language::kEs);
}

}  // namespace
}  // namespace velisk::i18n
