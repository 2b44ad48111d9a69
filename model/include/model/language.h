// The book language: the Manuscript's declared language, else the language
// detected from a sample of its text by counting stop words. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velisk::model {

// The languages a book can declare or be detected in: en, fr, de, es, it, pt.
bool isBookLanguage(std::string_view language);

// The sample detection reads: the contents of the Manuscript's docs (given in
// tree order) without notes, joined by line feeds, stopping after the doc that
// brings the whitespace-separated word count to 4,000 or more.
std::u16string languageSample(const std::vector<std::u16string_view>& manuscriptContents);

// The language whose twenty stop words are hit most often among the first 4,000
// runs of letters of the lower-cased sample, when it has at least 5 hits and 1.5
// times the hits of the runner-up; std::nullopt with fewer than 50 runs or no
// clear winner.
std::optional<std::string> detectLanguage(std::u16string_view sample);

// `rootLanguage` (the Manuscript root's meta.language) when it is a book
// language; else the detected language of the manuscript; else `fallback`.
std::string bookLanguage(std::optional<std::string_view> rootLanguage,
                         const std::vector<std::u16string_view>& manuscriptContents,
                         std::string_view fallback);

}  // namespace velisk::model
