// Hyphenation for the print: soft hyphens put into the words of Pango
// markup by the language's patterns (libhyphen), so Pango may break a word
// at the end of a line and draw the hyphen only there.
#pragma once

#include <string>
#include <string_view>

typedef struct _HyphenDict HyphenDict;

namespace velisk::exporter::print {

class Hyphenator {
 public:
  // The patterns of `language` ("en", "fr-CA"); none found: no hyphenation.
  explicit Hyphenator(std::string_view language);
  ~Hyphenator();
  Hyphenator(const Hyphenator&) = delete;
  Hyphenator& operator=(const Hyphenator&) = delete;

  bool active() const { return dict_ != nullptr; }
  // `markup` with soft hyphens in its words (tags and entities untouched).
  std::string markup(std::string_view markup) const;

 private:
  std::string word(std::string_view word) const;
  HyphenDict* dict_ = nullptr;
};

}  // namespace velisk::exporter::print
