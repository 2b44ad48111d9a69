// Tests of language codes and names, the "lang" address value and the
// start-up choice of language.
#include "i18n/language.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velisk::i18n {
namespace {

// Checks the language functions one by one, then chooseStartupLanguage as a whole over an
// InMemoryKeyValueStore. Several tests walk a table of inputs and expected results and print the
// row's input or name on failure. The start-up tests build a new store for each row or test, so
// that a choice stored by one cannot decide another.
TEST(Language, CodesAndDisplayNamesInMenuOrder) {
  const char* const kCodes[] = {"en", "fr", "de", "es", "it", "pt"};
  const char* const kNames[] = {"English", "Français", "Deutsch",
                                "Español", "Italiano", "Português"};
  for (size_t i = 0; i < kLanguages.size(); ++i) {
    EXPECT_EQ(languageCode(kLanguages[i]), kCodes[i]);
    EXPECT_EQ(languageDisplayName(kLanguages[i]), kNames[i]);
    EXPECT_EQ(languageFromCode(kCodes[i]), kLanguages[i]);
  }
  // Matching is exact: case and spaces are left to normaliseLanguageParameter.
  EXPECT_EQ(languageFromCode("FR"), std::nullopt);
  EXPECT_EQ(languageFromCode("fr "), std::nullopt);
  EXPECT_EQ(languageFromCode(""), std::nullopt);
}

TEST(Language, NormalisesTheAddressValue) {
  struct Case {
    const char* raw;
    const char* normalised;
  };
  // Only the trailing run of non-letters goes, so "pt-BR" keeps its region and "e n" its inner
  // space; "É" is lowered and counts as a letter.
  const Case kCases[] = {
      {"FR!", "fr"},    {"  de  ", "de"},   {"Es123", "es"}, {"it!?-.", "it"},
      {"\tPT\n", "pt"}, {"pt-BR", "pt-br"}, {"fr-1", "fr"},  {"fré!", "fré"},
      {"!!", ""},       {"", ""},           {"e n", "e n"},  {"ÉN", "én"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(normaliseLanguageParameter(c.raw), c.normalised) << "raw: " << c.raw;
  }
}

TEST(Language, ReadsAQueryParameterLikeABrowser) {
  struct Case {
    const char* query;
    std::optional<std::string> lang;
  };
  // The first "lang" wins, "?lang" gives an empty string rather than std::nullopt, "language" is
  // no match, and "%zz" stays undecoded.
  const Case kCases[] = {
      {"?lang=FR%21", "FR!"}, {"a=1&lang=de", "de"}, {"lang=fr&lang=de", "fr"},
      {"lang=pt+", "pt "},    {"?lang", ""},         {"?x=1&language=fr", std::nullopt},
      {"", std::nullopt},     {"l%61ng=it", "it"},   {"lang=%zz", "%zz"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(queryParameter(c.query, "lang"), c.lang) << "query: " << c.query;
  }
}

TEST(Language, StartupChoice) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    const char* query;
    Language chosen;
    std::optional<std::string> storedAfter;
  };
  const Case kCases[] = {
      {"stored code wins over the address", "de", "?lang=fr", Language::kDe, "de"},
      {"unknown stored code is English and stays", "xx", "?lang=fr", Language::kEn, "xx"},
      {"address is normalised and stored", std::nullopt, "?lang=FR!", Language::kFr, "fr"},
      {"unknown address value stores nothing", std::nullopt, "?lang=xx", Language::kEn,
       std::nullopt},
      {"no address value is English", std::nullopt, "?view=write", Language::kEn, std::nullopt},
  };
  for (const Case& c : kCases) {
    InMemoryKeyValueStore store;
    if (c.stored) {
      ASSERT_TRUE(store.set(kLanguageStorageKey, *c.stored).isOk());
    }
    // Read after the preparing write, which counts as one itself, so that the check below sees
    // only writes made by the choice.
    int writesBefore = store.writeCount();
    EXPECT_EQ(chooseStartupLanguage(store, c.query), c.chosen) << c.name;
    EXPECT_EQ(store.get(kLanguageStorageKey).value(), c.storedAfter) << c.name;
    // Rows that start empty may write; for them storedAfter tells what must be there.
    if (c.stored) {
      EXPECT_EQ(store.writeCount(), writesBefore) << c.name << ": nothing written";
    }
  }
}

TEST(Language, FirstLaunchChoiceHoldsOverALaterAddress) {
  InMemoryKeyValueStore store;
  EXPECT_EQ(chooseStartupLanguage(store, "?lang=FR!"), Language::kFr);
  // The first call stored "fr", which now wins over "de".
  EXPECT_EQ(chooseStartupLanguage(store, "?lang=de"), Language::kFr);
}

TEST(Language, UnreadableStorageCountsAsNothingStored) {
  InMemoryKeyValueStore store;
  ASSERT_TRUE(store.set(kLanguageStorageKey, "de").isOk());
  store.setFailing(true);
  // The stored "de" cannot be read, so the address decides, and the failing write does not alter
  // the result.
  EXPECT_EQ(chooseStartupLanguage(store, "?lang=es"), Language::kEs);
  EXPECT_EQ(chooseStartupLanguage(store, ""), Language::kEn);
}

}  // namespace
}  // namespace velisk::i18n
