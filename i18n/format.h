// Numbers formatted for a language (ICU) and placeholders filled in texts; the
// catalogue's count and named forms are built from these.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/catalogue.h"
#include "i18n/language.h"

namespace velisk::i18n::internal {

// `number` with the grouping and decimal marks of `language`, as ICU gives
// them (80000 -> "80,000" in English, "80\u202f000" in French).
std::string formatNumber(Language language, double number);

// The names of the placeholders of `text`, in order, repeats included: each
// "{name}" whose name is one or more ASCII letters, digits or "_".
std::vector<std::string_view> placeholderNames(std::string_view text);

// `text` with each "{name}" (name: ASCII letters, digits, "_") whose name
// has a param replaced by that param's value, numbers formatted for
// `language`. Every occurrence is replaced; a placeholder without a param, and
// any other brace, stays as it is; inserted values are not scanned again.
std::string fillPlaceholders(std::string_view text, std::span<const MessageParam> params,
                             Language language);

}  // namespace velisk::i18n::internal
