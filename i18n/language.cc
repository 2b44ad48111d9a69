// Language codes and names, the normalisation of the address's "lang" value
// and the start-up choice of language.
#include "i18n/language.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "tables.h"

namespace velisk::i18n {
namespace {

// Turns a stored code or an address query into one of the six languages, and a language back into
// its code and name. At start-up the store is asked first; only when it gives nothing does the
// query pass through queryParameter, normaliseLanguageParameter and languageFromCode, and a match
// is then written to the store. The codes must stand in the order of both Language and kLanguages,
// since the enum value indexes this array and a position found here indexes kLanguages.
constexpr std::array<std::string_view, kLanguages.size()> kCodes = {"en", "fr", "de",
                                                                    "es", "it", "pt"};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// application/x-www-form-urlencoded decoding: "+" is a space, "%xx" a byte;
// a "%" not followed by two hex digits stays as it is.
std::string formDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      // For "%21" this is 2 * 16 + 1 = 33, the byte of "!".
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string_view languageCode(Language language) { return kCodes[static_cast<size_t>(language)]; }

std::string_view languageDisplayName(Language language) {
  std::string_view code = languageCode(language);
  // Names are matched by code, not by position; a language absent from the list shows its bare
  // code.
  for (const internal::LanguageInfo& info : internal::kLanguageInfos) {
    if (info.code == code) return info.displayName;
  }
  return code;
}

std::optional<Language> languageFromCode(std::string_view code) {
  auto it = std::find(kCodes.begin(), kCodes.end(), code);
  if (it == kCodes.end()) return std::nullopt;
  return kLanguages[static_cast<size_t>(it - kCodes.begin())];
}

std::string normaliseLanguageParameter(std::string_view raw) {
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(raw.data(), static_cast<int32_t>(raw.size())));
  text.trim();
  // The root locale keeps the result independent of the system's: under a Turkish one, "I" would
  // become a dotless letter.
  text.toLower(icu::Locale::getRoot());
  int32_t end = text.length();
  // Steps back by whole code points, so that a surrogate pair is not split: "fr-1" loses "1", then
  // "-", and stops at "r".
  while (end > 0) {
    int32_t start = text.moveIndex32(end, -1);
    if (u_isalpha(text.char32At(start))) break;
    end = start;
  }
  std::string out;
  text.tempSubString(0, end).toUTF8String(out);
  return out;
}

std::optional<std::string> queryParameter(std::string_view query, std::string_view name) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (part.empty()) continue;
    size_t eq = part.find('=');
    std::string_view value =
        eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1);
    // The name is decoded before comparing, so "l%61ng" matches "lang". A part without "=" gives
    // an empty value, not std::nullopt.
    if (formDecode(part.substr(0, eq)) == name) return formDecode(value);
  }
  return std::nullopt;
}

Language chooseStartupLanguage(KeyValueStore& store, std::string_view query) {
  Result<std::optional<std::string>> stored = store.get(kLanguageStorageKey);
  // A read error falls through to the query just as an absent value does.
  if (stored.isOk() && stored->has_value()) {
    return languageFromCode(**stored).value_or(Language::kEn);
  }
  std::optional<std::string> asked = queryParameter(query, kLanguageAddressParameter);
  if (!asked) return Language::kEn;
  std::optional<Language> language = languageFromCode(normaliseLanguageParameter(*asked));
  if (!language) return Language::kEn;
  (void)store.set(kLanguageStorageKey, languageCode(*language));  // the choice holds regardless
  return *language;
}

}  // namespace velisk::i18n
