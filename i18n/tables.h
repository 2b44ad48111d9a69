// The message tables and the language list, embedded at build time from
// data/*.json by tools/embed_tables.cc (the generated tables.cc defines them).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/language.h"

namespace velisk::i18n::internal {

struct Entry {
  std::string_view key;
  std::string_view text;
};

// One language's table; `entries` are sorted by key (byte order), keys unique.
struct Table {
  std::string_view code;
  std::span<const Entry> entries;
};

struct LanguageInfo {
  std::string_view code;
  std::string_view displayName;
};

// The languages in menu order, as data/languages.json lists them.
extern const std::span<const LanguageInfo> kLanguageInfos;

// The tables that exist, in the order of kLanguageInfos (a language whose
// table file is absent has none).
extern const std::span<const Table> kTables;

// The catalogue's operations over any set of tables (the public functions pass
// kTables; tests pass small tables of their own).
std::string_view lookupIn(std::span<const Table> tables, Language language, std::string_view key);
std::string pluralKeyIn(std::span<const Table> tables, std::string_view stem, double count);
std::vector<char> answerLettersIn(std::span<const Table> tables, std::string_view questionName);

}  // namespace velisk::i18n::internal
