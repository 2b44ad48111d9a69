// The check of the message tables in data/: every table holds exactly the
// English keys with the same placeholders and no empty text; English has the
// whole key list and a plural partner for each singular key.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "format.h"
#include "i18n/catalogue.h"
#include "i18n/language.h"

namespace velisk::i18n {
namespace {

namespace fs = std::filesystem;
using Texts = std::map<std::string, std::string>;

constexpr size_t kKeyCount = 1164;

// Keys that end in "_one" without being the singular of a pair.
const std::set<std::string> kNotSingular = {"btn_replace_one"};  // "replace this one"

const fs::path kDataDir = VELISK_I18N_DATA_DIR;

nlohmann::json readJson(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

// The tables present, by language, in menu order; a file that is not an
// object of strings fails the test that reads it.
std::vector<std::pair<Language, Texts>> readTables() {
  std::vector<std::pair<Language, Texts>> tables;
  for (Language language : kLanguages) {
    fs::path path = kDataDir / (std::string(languageCode(language)) + ".json");
    if (!fs::exists(path)) continue;
    nlohmann::json json = readJson(path);
    Texts texts;
    if (json.is_object()) {
      for (const auto& [key, text] : json.items()) {
        if (text.is_string())
          texts[key] = text.get<std::string>();
        else
          ADD_FAILURE() << path.filename() << ": text of " << key << " is not a string";
      }
    } else {
      ADD_FAILURE() << path.filename() << " is not a JSON object of texts";
    }
    tables.emplace_back(language, std::move(texts));
  }
  return tables;
}

const Texts& english() {
  static const Texts kEnglish = [] {
    auto tables = readTables();
    return tables.empty() || tables.front().first != Language::kEn ? Texts()
                                                                   : tables.front().second;
  }();
  return kEnglish;
}

std::multiset<std::string_view> placeholders(const std::string& text) {
  std::vector<std::string_view> names = internal::placeholderNames(text);
  return {names.begin(), names.end()};
}

// Lower-case ASCII words (letters, digits) joined by single underscores.
bool isWellFormedKey(std::string_view key) {
  bool wordStart = true;
  for (char c : key) {
    if (c == '_' && !wordStart) {
      wordStart = true;
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      wordStart = false;
    } else {
      return false;
    }
  }
  return !wordStart;
}

std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

TEST(CatalogueFiles, EnglishHoldsTheWholeKeyList) {
  ASSERT_EQ(english().size(), kKeyCount);
  for (const auto& [key, text] : english()) {
    EXPECT_TRUE(isWellFormedKey(key)) << "badly formed key: " << key;
  }
  EXPECT_FALSE(isWellFormedKey("Bad_key") || isWellFormedKey("a__b") || isWellFormedKey("a_"));
}

TEST(CatalogueFiles, EveryFileIsAListedLanguage) {
  nlohmann::json languages = readJson(kDataDir / "languages.json");
  ASSERT_TRUE(languages.is_array() && languages.size() == kLanguages.size());
  for (size_t i = 0; i < kLanguages.size(); ++i) {
    EXPECT_EQ(languages[i].value("code", ""), languageCode(kLanguages[i]));
    EXPECT_EQ(languages[i].value("name", ""), languageDisplayName(kLanguages[i]));
  }
  for (const fs::directory_entry& file : fs::directory_iterator(kDataDir)) {
    if (file.path().extension() != ".json" || file.path().stem() == "languages") continue;
    EXPECT_TRUE(languageFromCode(file.path().stem().string()).has_value())
        << "table of an unknown language: " << file.path().filename();
  }
}

TEST(CatalogueFiles, EveryTableHoldsExactlyTheEnglishKeys) {
  for (const auto& [language, texts] : readTables()) {
    std::vector<std::string> missing, extra;
    for (const auto& [key, text] : english()) {
      if (!texts.count(key)) missing.push_back(key);
    }
    for (const auto& [key, text] : texts) {
      if (!english().count(key)) extra.push_back(key);
    }
    EXPECT_TRUE(missing.empty()) << languageCode(language) << " lacks: " << join(missing);
    EXPECT_TRUE(extra.empty()) << languageCode(language) << " has unknown: " << join(extra);
  }
}

TEST(CatalogueFiles, TranslationsKeepThePlaceholders) {
  for (const auto& [language, texts] : readTables()) {
    for (const auto& [key, text] : texts) {
      auto base = english().find(key);
      if (base == english().end()) continue;  // reported by EveryTableHoldsExactlyTheEnglishKeys
      EXPECT_EQ(placeholders(text), placeholders(base->second))
          << languageCode(language) << " " << key << ": \"" << text << "\"";
    }
  }
}

TEST(CatalogueFiles, NoTextIsEmpty) {
  for (const auto& [language, texts] : readTables()) {
    for (const auto& [key, text] : texts) {
      EXPECT_FALSE(text.empty()) << languageCode(language) << " " << key;
    }
  }
}

TEST(CatalogueFiles, SingularKeysHaveAPluralPartner) {
  for (const auto& [key, text] : english()) {
    if (!key.ends_with("_one") || kNotSingular.count(key)) continue;
    std::string stem = key.substr(0, key.size() - 4);
    EXPECT_TRUE(english().count(stem + "_many") || english().count(stem))
        << key << " has neither " << stem << "_many nor " << stem;
  }
}

TEST(CatalogueFiles, EmbeddedTablesMatchTheFiles) {
  for (const auto& [language, texts] : readTables()) {
    Catalogue catalogue(language);
    for (const auto& [key, text] : texts) {
      ASSERT_EQ(catalogue.lookup(key), text) << languageCode(language) << " " << key;
    }
  }
}

// Translators add their tables one by one; until all six are in, this test
// is skipped and names the languages still missing.
TEST(CatalogueFiles, AllSixLanguagesPresent) {
  std::vector<std::string> missing;
  for (Language language : kLanguages) {
    std::string code(languageCode(language));
    if (!fs::exists(kDataDir / (code + ".json"))) missing.push_back(code);
  }
  EXPECT_TRUE(missing.empty()) << "tables missing: " << join(missing);
}

}  // namespace
}  // namespace velisk::i18n
