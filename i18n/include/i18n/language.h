// The six interface languages, their codes and display names, and the choice
// of language at start-up (a stored choice, else the address's "lang").
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/key_value_store.h"

namespace velisk::i18n {

// In menu order. English is the base language and the default.
enum class Language { kEn, kFr, kDe, kEs, kIt, kPt };

inline constexpr std::array<Language, 6> kLanguages = {Language::kEn, Language::kFr, Language::kDe,
                                                       Language::kEs, Language::kIt, Language::kPt};

// Where the chosen language is kept (value: one of the six codes).
inline constexpr std::string_view kLanguageStorageKey = "zv:velisk:lang";

// The address query parameter read at a first launch.
inline constexpr std::string_view kLanguageAddressParameter = "lang";

// "en", "fr", "de", "es", "it" or "pt".
std::string_view languageCode(Language language);

// The language's name in the language itself ("Français"), whatever the
// current language; the language menu lists these.
std::string_view languageDisplayName(Language language);

// The language whose code is exactly `code`, or std::nullopt ("FR" and " fr"
// are not codes; see normaliseLanguageParameter).
std::optional<Language> languageFromCode(std::string_view code);

// An address's "lang" value made comparable with the codes: trimmed of white
// space, lower-cased (ASCII) and stripped of any trailing run of characters
// that are not letters ("FR!" -> "fr", " De-1 " -> "de").
std::string normaliseLanguageParameter(std::string_view raw);

// The first value of parameter `name` in an address query ("?a=1&lang=fr" or
// "a=1&lang=fr"), percent-decoded with "+" read as a space, as a browser's
// URLSearchParams gives it; std::nullopt when the parameter is absent.
std::optional<std::string> queryParameter(std::string_view query, std::string_view name);

// The language to show before anything else, from `store` and the page
// address's `query`:
// - a value stored under kLanguageStorageKey wins: its language when it is one
//   of the six codes, English otherwise; the query is not read and nothing is
//   written;
// - with nothing stored (a storage error counts as nothing), the normalised
//   "lang" parameter of `query`: when it names one of the six languages, that
//   language, and its code is stored (a failure to store is ignored);
//   otherwise English, and nothing is stored.
// There is no detection from the system's preferred languages.
Language chooseStartupLanguage(KeyValueStore& store, std::string_view query);

}  // namespace velisk::i18n
