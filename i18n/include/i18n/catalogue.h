// The message catalogue: every text the interface shows, by message key, in
// the current language, with placeholders ({n}, {name}, ...) filled in and
// numbers formatted for that language.
#pragma once

#include <concepts>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/status.h"
#include "i18n/key_value_store.h"
#include "i18n/language.h"

namespace velisk::i18n {

// A value put into a placeholder: a number, formatted for the current
// language (80000 -> "80,000" in English, "80 000" in French), or a text,
// inserted unchanged.
class MessageValue {
 public:
  template <typename T>
  requires(std::integral<T> && !std::same_as<T, bool>) MessageValue(T number)
      : value_(static_cast<double>(number)) {}                        // NOLINT: implicit by design
  MessageValue(double number) : value_(number) {}                     // NOLINT
  MessageValue(std::string text) : value_(std::move(text)) {}         // NOLINT
  MessageValue(std::string_view text) : value_(std::string(text)) {}  // NOLINT
  MessageValue(const char* text) : value_(std::string(text)) {}       // NOLINT

  bool isNumber() const { return std::holds_alternative<double>(value_); }
  // REQUIRES: isNumber().
  double number() const { return std::get<double>(value_); }
  // REQUIRES: !isNumber().
  const std::string& text() const { return std::get<std::string>(value_); }

 private:
  std::variant<double, std::string> value_;
};

// One named placeholder value: {name} in a text is replaced by `value`.
struct MessageParam {
  std::string_view name;
  MessageValue value;
};

// The key of a singular/plural pair for `count`: `stem` + "_one" when count is
// exactly 1, otherwise `stem` + "_many" when English has that key, otherwise
// `stem` itself ("synopsis_words" / "synopsis_words_one", "history_badge_one" /
// "history_badge_many").
std::string pluralKey(std::string_view stem, double count);

// The letters of the answers of onboarding question `questionName` (the key
// "q_" + questionName holds the question): the sorted single lower-case letters
// x for which English has the key "q_<questionName>_x". Keys with a longer
// remainder after "q_<questionName>_" are not answers.
std::vector<char> answerLetters(std::string_view questionName);

// The catalogue seen in one current language. The application keeps one for
// the process (its language is the process-wide current language), created
// with chooseStartupLanguage's result and touched on the interface thread
// only; tests make their own. Texts live in tables embedded in the library.
class Catalogue {
 public:
  explicit Catalogue(Language language = Language::kEn) : language_(language) {}

  Language language() const { return language_; }

  // Makes `language` current and stores its code under kLanguageStorageKey in
  // `store`. The language is current even when storing fails; the failure is
  // returned. After a change the interface sets its document's language
  // attribute to languageCode(language()) and reloads.
  [[nodiscard]] Status setLanguage(Language language, KeyValueStore& store);

  // The current language's text for `key`; if its table lacks the key, the
  // English text; if English lacks it too, `key` itself. The result points
  // into the embedded tables (valid for the whole program), or is `key`.
  std::string_view lookup(std::string_view key) const;

  // lookup(key) with every "{n}" replaced by `n`.
  std::string countForm(std::string_view key, const MessageValue& n) const;

  // lookup(key) with every "{name}" replaced by the value of the param of that
  // name. A placeholder without a param stays as it is; inserted values are
  // not searched for placeholders again.
  std::string namedForm(std::string_view key, std::initializer_list<MessageParam> params) const;
  std::string namedForm(std::string_view key, std::span<const MessageParam> params) const;

  // countForm of pluralKey(stem, count): "{n} word" for 1, "{n} words" else.
  std::string pluralForm(std::string_view stem, double count) const;

  // `number` formatted for the current language (locale grouping separators).
  std::string formatNumber(double number) const;

 private:
  Language language_;
};

}  // namespace velisk::i18n
