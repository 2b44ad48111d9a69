// Chapter labels, numbers in words in the six book languages, the heading
// vocabulary, and the title page.
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <array>
#include <cctype>
#include <memory>

#include "export/compile.h"

namespace velisk::exporter {
namespace {

// Rows stand in the same order as kLanguages, because languageIndex finds a position there and
// headingVocabulary uses it here. The "{n}" in the third column is the mark titlePageBlocks
// replaces with a number, so each translation has to keep it.
const std::array<HeadingVocabulary, 6> kVocabulary = {{
    {"Chapter", "Contents", "about {n} words", "en-US"},
    {"Chapitre", "Sommaire", "environ {n} mots", "fr-FR"},
    {"Kapitel", "Inhalt", "etwa {n} Wörter", "de-DE"},
    {"Capítulo", "Índice", "unas {n} palabras", "es-ES"},
    {"Capitolo", "Indice", "circa {n} parole", "it-IT"},
    {"Capítulo", "Índice", "cerca de {n} palavras", "pt-PT"},
}};
// The position in this list is the language's index everywhere below: it selects the kVocabulary
// row and the case in numberInWords. A new language therefore needs an entry here, a row there and
// a case of its own. Index 0 is also the fallback.
constexpr std::array<std::string_view, 6> kLanguages = {"en", "fr", "de", "es", "it", "pt"};

using Units = std::array<std::string_view, 20>;  // 0 unused, 1..19
using Tens = std::array<std::string_view, 10>;   // 2..9 used

// Expects 1 to 99, as do the five functions after it; numberInWords checks the range before
// calling, and the table lookups rely on that.
std::string english(int n) {
  static const Units units = {"",        "one",     "two",       "three",    "four",
                              "five",    "six",     "seven",     "eight",    "nine",
                              "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                              "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
  static const Tens tens = {"",      "",      "twenty",  "thirty", "forty",
                            "fifty", "sixty", "seventy", "eighty", "ninety"};
  std::string words = n < 20 ? std::string(units[n]) : std::string(tens[n / 10]);
  // Round tens stop at the tens word, since units[0] is empty and would leave a trailing hyphen.
  // 42 joins "forty" and "two".
  if (n >= 20 && n % 10) words += "-" + std::string(units[n % 10]);
  // The first letter of each "-"-separated part is capitalised.
  bool start = true;
  for (char& c : words) {
    // Only the first letter and a letter right after a hyphen are raised, so "forty-two" becomes
    // "Forty-Two".
    if (start && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    start = c == '-';
  }
  return words;
}

std::string french(int n) {
  static const Units units = {"",       "un",    "deux",     "trois",    "quatre",
                              "cinq",   "six",   "sept",     "huit",     "neuf",
                              "dix",    "onze",  "douze",    "treize",   "quatorze",
                              "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf"};
  static const Tens tens = {"",          "",         "vingt", "trente", "quarante",
                            "cinquante", "soixante", "",      "",       ""};
  // One is given as the ordinal, as in "Chapitre premier". The "un" in the table still serves 81,
  // which reads units[1].
  if (n == 1) return "premier";
  if (n < 20) return std::string(units[n]);
  if (n < 70) {
    std::string t(tens[n / 10]);
    int u = n % 10;
    if (u == 0) return t;
    // 21 to 61 take "et un" without hyphens, while 22 gives "vingt-deux".
    if (u == 1) return t + " et un";
    return t + "-" + std::string(units[u]);
  }
  // The seventies count on from sixty, so the index runs from 10 to 19: 75 reads units[15] and
  // gives "soixante-quinze". Only 71 takes "et".
  if (n < 80) return n == 71 ? "soixante et onze" : "soixante-" + std::string(units[n - 60]);
  // Eighty alone carries the final "s"; 81 to 99 are built on "quatre-vingt-".
  if (n == 80) return "quatre-vingts";
  // The nineties also count on from eighty: 97 reads units[17] and gives "quatre-vingt-dix-sept".
  return "quatre-vingt-" + std::string(units[n - 80]);
}

std::string german(int n) {
  static const Units units = {"",         "eins",     "zwei",     "drei",     "vier",
                              "fünf",     "sechs",    "sieben",   "acht",     "neun",
                              "zehn",     "elf",      "zwölf",    "dreizehn", "vierzehn",
                              "fünfzehn", "sechzehn", "siebzehn", "achtzehn", "neunzehn"};
  static const Tens tens = {"",        "",        "zwanzig", "dreißig", "vierzig",
                            "fünfzig", "sechzig", "siebzig", "achtzig", "neunzig"};
  if (n < 20) return std::string(units[n]);
  int u = n % 10;
  if (u == 0) return std::string(tens[n / 10]);
  // The unit comes before the ten, and "eins" loses its "s" inside a compound: 21 is
  // "einundzwanzig", 42 is "zweiundvierzig".
  return std::string(u == 1 ? "ein" : units[u]) + "und" + std::string(tens[n / 10]);
}

std::string spanish(int n) {
  static const Units units = {"",       "uno",       "dos",        "tres",      "cuatro",
                              "cinco",  "seis",      "siete",      "ocho",      "nueve",
                              "diez",   "once",      "doce",       "trece",     "catorce",
                              "quince", "dieciséis", "diecisiete", "dieciocho", "diecinueve"};
  // 20 to 29 are single words, some with accents, so they are listed whole and indexed by n - 20
  // instead of being joined with " y ".
  static const std::array<std::string_view, 10> twenties = {
      "veinte",      "veintiuno",  "veintidós",   "veintitrés", "veinticuatro",
      "veinticinco", "veintiséis", "veintisiete", "veintiocho", "veintinueve"};
  static const Tens tens = {"",          "",        "",        "treinta", "cuarenta",
                            "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
  if (n < 20) return std::string(units[n]);
  if (n < 30) return std::string(twenties[n - 20]);
  int u = n % 10;
  return std::string(tens[n / 10]) + (u ? " y " + std::string(units[u]) : "");
}

std::string italian(int n) {
  static const Units units = {"",         "uno",    "due",         "tre",      "quattro",
                              "cinque",   "sei",    "sette",       "otto",     "nove",
                              "dieci",    "undici", "dodici",      "tredici",  "quattordici",
                              "quindici", "sedici", "diciassette", "diciotto", "diciannove"};
  static const Tens tens = {"",          "",         "venti",    "trenta",  "quaranta",
                            "cinquanta", "sessanta", "settanta", "ottanta", "novanta"};
  if (n < 20) return std::string(units[n]);
  std::string t(tens[n / 10]);
  int u = n % 10;
  if (u == 0) return t;
  // The ten drops its last vowel before "uno" and "otto": 21 is "ventuno", 28 is "ventotto".
  // Removing one byte is enough because every ten used here ends in an ASCII vowel.
  if (u == 1 || u == 8) t.pop_back();
  // "tre" takes an accent only at the end of a compound: 23 is "ventitré", while 3 returned
  // earlier without one.
  return t + (u == 3 ? "tré" : std::string(units[u]));
}

std::string portuguese(int n) {
  static const Units units = {"",       "um",        "dois",      "três",    "quatro",
                              "cinco",  "seis",      "sete",      "oito",    "nove",
                              "dez",    "onze",      "doze",      "treze",   "catorze",
                              "quinze", "dezasseis", "dezassete", "dezoito", "dezanove"};
  static const Tens tens = {"",          "",         "vinte",   "trinta",  "quarenta",
                            "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
  if (n < 20) return std::string(units[n]);
  int u = n % 10;
  return std::string(tens[n / 10]) + (u ? " e " + std::string(units[u]) : "");
}

// The match is exact and case-sensitive, so "fr" is found but "fr-FR" or an empty string gives 0,
// English.
std::size_t languageIndex(std::string_view language) {
  for (std::size_t i = 0; i < kLanguages.size(); ++i) {
    if (kLanguages[i] == language) return i;
  }
  return 0;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again. `from` must not be empty: it would match at every position and the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::u16string toU16(std::string_view utf8) {
  icu::UnicodeString s =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int(utf8.size())));
  return std::u16string(s.getBuffer(), s.getBuffer() + s.length());
}

bool isBlank(std::string_view text) {
  // Reading as unsigned char matters, since std::isspace is undefined for the negative values
  // UTF-8 bytes can have as plain char. Empty text counts as blank.
  for (unsigned char c : text) {
    if (!std::isspace(c)) return false;
  }
  return true;
}

std::string trimmed(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

}  // namespace

const HeadingVocabulary& headingVocabulary(std::string_view language) {
  return kVocabulary[languageIndex(language)];
}

std::string formatNumber(long long n, std::string_view language) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(headingVocabulary(language).locale, status);
  std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(locale, status));
  // ICU calls do nothing once the status holds a failure, so this one check covers both the locale
  // and the formatter. On failure the number is still shown, as plain digits.
  if (U_FAILURE(status) || !format) return std::to_string(n);
  icu::UnicodeString out;
  format->format(static_cast<int64_t>(n), out);
  std::string utf8;
  out.toUTF8String(utf8);
  return utf8;
}

std::string numberInWords(int n, std::string_view language) {
  // This guard keeps the table indexes in range; 0, negatives and 100 upwards come out as digits.
  if (n < 1 || n > 99) return std::to_string(n);
  switch (languageIndex(language)) {
    case 1:
      return french(n);
    case 2:
      return german(n);
    case 3:
      return spanish(n);
    case 4:
      return italian(n);
    case 5:
      return portuguese(n);
    default:
      return english(n);
  }
}

// For French chapter 3 the presentations give "Chapitre trois", "3" and "Chapitre 3"; any other
// presentation gives no label.
std::optional<std::string> chapterLabel(std::string_view presentation, int n,
                                        std::string_view language) {
  std::string word(headingVocabulary(language).chapterWord);
  if (presentation == "words-and-title") return word + " " + numberInWords(n, language);
  if (presentation == "numeral-and-title") return std::to_string(n);
  if (presentation == "label-and-title") return word + " " + std::to_string(n);
  return std::nullopt;
}

long long roundedWordCount(long long words) {
  if (words < 100) return words;
  long long unit = words >= 10000 ? 1000 : 100;
  // Adding half a unit before the integer division rounds halves up: 1250 becomes 1300, 12499
  // becomes 12000, and 9960 reaches 10000.
  return (words + unit / 2) / unit * unit;
}

// The heading and the closing separator are always present, even with a blank title; author,
// contact lines and word count appear only when they hold something.
std::vector<Block> titlePageBlocks(const BookIdentity& identity, long long words,
                                   const std::vector<std::string>& contact) {
  std::vector<Block> blocks;
  blocks.push_back({BlockKind::kHeading, 1, toU16(identity.title), std::nullopt, std::nullopt, ""});
  if (!isBlank(identity.author)) {
    blocks.push_back(
        {BlockKind::kParagraph, 0, toU16(identity.author), std::nullopt, std::nullopt, ""});
  }
  // Counts the lines kept, not those read, so blank contact lines do not use up the limit of
  // three.
  int lines = 0;
  for (const std::string& line : contact) {
    if (lines == 3) break;
    if (isBlank(line)) continue;
    blocks.push_back(
        {BlockKind::kParagraph, 0, toU16(trimmed(line)), std::nullopt, std::nullopt, ""});
    ++lines;
  }
  if (words > 0) {
    std::string about(headingVocabulary(identity.language).aboutWords);
    // In English, 1234 words are rounded to 1200 and shown as "about 1,200 words".
    about = replaceAll(about, "{n}", formatNumber(roundedWordCount(words), identity.language));
    blocks.push_back({BlockKind::kParagraph, 0, toU16(about), std::nullopt, std::nullopt, ""});
  }
  blocks.push_back({BlockKind::kSeparator, 0, u"* * *", std::nullopt, std::nullopt, ""});
  return blocks;
}

}  // namespace velisk::exporter
