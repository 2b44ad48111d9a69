// Lookup with fallbacks, plural-key choice and answer letters over the
// embedded tables; the count and named forms fill placeholders (format.h).
#include "i18n/catalogue.h"

#include <algorithm>
#include <optional>

#include "format.h"
#include "tables.h"

namespace velisk::i18n {
namespace internal {
namespace {

// Resolves message keys to texts in two layers: the internal functions take the tables as an
// argument, so they also work on small hand-made ones, while the public functions and Catalogue
// pass kTables. A lookup picks a table by language code, searches its entries by key, and falls
// back to English and then to the key. Both this search and the scan for answer letters need
// entries sorted by key. The only state is the catalogue's current language.
const Table* tableFor(std::span<const Table> tables, Language language) {
  std::string_view code = languageCode(language);
  auto it = std::find_if(tables.begin(), tables.end(),
                         [&](const Table& table) { return table.code == code; });
  return it == tables.end() ? nullptr : &*it;
}

// The entries of `table` from the first whose key is not below `key`.
std::span<const Entry> from(const Table& table, std::string_view key) {
  // Binary search, so a table out of order would make existing keys unfindable. A key above the
  // last entry gives an empty span.
  auto it = std::lower_bound(table.entries.begin(), table.entries.end(), key,
                             [](const Entry& entry, std::string_view k) { return entry.key < k; });
  return table.entries.subspan(static_cast<size_t>(it - table.entries.begin()));
}

std::optional<std::string_view> find(const Table* table, std::string_view key) {
  // A missing table counts as one without the key, so callers can chain lookups without checking
  // for null.
  if (table == nullptr) return std::nullopt;
  std::span<const Entry> rest = from(*table, key);
  // The search stops at the first key not below the wanted one, which may be a different key,
  // hence the comparison.
  if (rest.empty() || rest.front().key != key) return std::nullopt;
  return rest.front().text;
}

}  // namespace

std::string_view lookupIn(std::span<const Table> tables, Language language, std::string_view key) {
  if (auto text = find(tableFor(tables, language), key)) return *text;
  if (auto text = find(tableFor(tables, Language::kEn), key)) return *text;
  // This view refers to the caller's characters, so it is valid only as long as they are.
  return key;
}

std::string pluralKeyIn(std::span<const Table> tables, std::string_view stem, double count) {
  std::string key(stem);
  // Returned without checking that the key exists. The comparison is exact: 0, 1.5 and -1 take the
  // plural path.
  if (count == 1) return key + "_one";
  // English alone decides, so the chosen key is the same whatever the current language.
  if (find(tableFor(tables, Language::kEn), key + "_many")) return key + "_many";
  return key;
}

std::vector<char> answerLettersIn(std::span<const Table> tables, std::string_view questionName) {
  std::vector<char> letters;
  const Table* english = tableFor(tables, Language::kEn);
  if (english == nullptr) return letters;
  // The closing underscore keeps question "x" from picking up "q_xy_c".
  std::string prefix = "q_" + std::string(questionName) + "_";
  for (const Entry& entry : from(*english, prefix)) {
    // Keys sharing a prefix are adjacent in sorted order, so the first one without it ends the
    // scan.
    if (!entry.key.starts_with(prefix)) break;
    std::string_view rest = entry.key.substr(prefix.size());
    // Longer remainders are passed over without stopping, since single letters may still follow
    // them.
    if (rest.size() == 1 && rest[0] >= 'a' && rest[0] <= 'z') letters.push_back(rest[0]);
  }
  return letters;  // sorted, as the table is
}

}  // namespace internal

std::string pluralKey(std::string_view stem, double count) {
  return internal::pluralKeyIn(internal::kTables, stem, count);
}

std::vector<char> answerLetters(std::string_view questionName) {
  return internal::answerLettersIn(internal::kTables, questionName);
}

Status Catalogue::setLanguage(Language language, KeyValueStore& store) {
  language_ = language;
  return store.set(kLanguageStorageKey, languageCode(language));
}

std::string_view Catalogue::lookup(std::string_view key) const {
  return internal::lookupIn(internal::kTables, language_, key);
}

std::string Catalogue::countForm(std::string_view key, const MessageValue& n) const {
  MessageParam param{"n", n};
  return internal::fillPlaceholders(lookup(key), std::span(&param, 1), language_);
}

std::string Catalogue::namedForm(std::string_view key,
                                 std::initializer_list<MessageParam> params) const {
  return namedForm(key, std::span(params.begin(), params.size()));
}

std::string Catalogue::namedForm(std::string_view key, std::span<const MessageParam> params) const {
  // Numbers follow the current language even when the text itself came from the English fallback.
  return internal::fillPlaceholders(lookup(key), params, language_);
}

std::string Catalogue::pluralForm(std::string_view stem, double count) const {
  // The count is used twice, to choose the key and to fill "{n}".
  return countForm(pluralKey(stem, count), count);
}

std::string Catalogue::formatNumber(double number) const {
  return internal::formatNumber(language_, number);
}

}  // namespace velisk::i18n
