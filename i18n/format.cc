// Number formatting by ICU and placeholder filling for the catalogue.
#include "format.h"

#include <unicode/numberformatter.h>

#include <algorithm>
#include <array>

namespace velisk::i18n::internal {
namespace {

bool isPlaceholderChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// One formatter per language, built on first use. ICU's localized number
// formatters are immutable and safe to share between threads.
const icu::number::LocalizedNumberFormatter& formatterFor(Language language) {
  using Formatters = std::array<icu::number::LocalizedNumberFormatter, kLanguages.size()>;
  static const Formatters kFormatters = [] {
    Formatters formatters;
    for (Language each : kLanguages) {
      formatters[static_cast<size_t>(each)] = icu::number::NumberFormatter::withLocale(
          icu::Locale(std::string(languageCode(each)).c_str()));
    }
    return formatters;
  }();
  return kFormatters[static_cast<size_t>(language)];
}

// A "{name}" of `text`: `open` and `close` are the offsets of its braces;
// `open` is npos when there is none.
struct Placeholder {
  size_t open = std::string_view::npos;
  size_t close = 0;
  std::string_view name;
};

// The first placeholder of `text` whose "{" is at or after `from`.
Placeholder nextPlaceholder(std::string_view text, size_t from) {
  for (size_t open = text.find('{', from); open != std::string_view::npos;
       open = text.find('{', open + 1)) {
    size_t close = open + 1;
    while (close < text.size() && isPlaceholderChar(text[close])) ++close;
    if (close > open + 1 && close < text.size() && text[close] == '}') {
      return {open, close, text.substr(open + 1, close - open - 1)};
    }
  }
  return {};
}

}  // namespace

std::string formatNumber(Language language, double number) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString formatted =
      formatterFor(language).formatDouble(number, status).toString(status);
  if (U_FAILURE(status)) return std::to_string(number);
  std::string out;
  formatted.toUTF8String(out);
  return out;
}

std::vector<std::string_view> placeholderNames(std::string_view text) {
  std::vector<std::string_view> names;
  for (Placeholder p = nextPlaceholder(text, 0); p.open != std::string_view::npos;
       p = nextPlaceholder(text, p.close + 1)) {
    names.push_back(p.name);
  }
  return names;
}

std::string fillPlaceholders(std::string_view text, std::span<const MessageParam> params,
                             Language language) {
  std::string out;
  out.reserve(text.size());
  size_t done = 0;  // text[0, done) is in `out`
  for (Placeholder p = nextPlaceholder(text, 0); p.open != std::string_view::npos;
       p = nextPlaceholder(text, p.close + 1)) {
    auto param = std::find_if(params.begin(), params.end(),
                              [&](const MessageParam& each) { return each.name == p.name; });
    if (param == params.end()) continue;
    out.append(text.substr(done, p.open - done));
    const MessageValue& value = param->value;
    out += value.isNumber() ? formatNumber(language, value.number()) : value.text();
    done = p.close + 1;
  }
  out.append(text.substr(done));
  return out;
}

}  // namespace velisk::i18n::internal
