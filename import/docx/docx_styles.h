// The style table of a word-processing document and the small property readers
// every pass shares (toggles, fonts, the localised heading style names).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/xml.h"

namespace velisk::import::docx {

// A toggle property ("w:b", "w:i"): on when present and its "w:val" is not "0",
// "false" or "off"; nothing when absent.
std::optional<bool> toggleOf(XmlNode property);
// The toggle named `name` under `parent` is on.
bool toggleOn(XmlNode parent, std::string_view name);
// "w:ascii" of a "w:rFonts", else its "w:hAnsi"; nothing without either.
std::optional<std::string> fontOf(XmlNode rFonts);
// The "w:val" of a "w:outlineLvl" as a number, or nothing.
std::optional<int> outlineOf(XmlNode outlineLvl);
// The level an outline value gives: 0..8 -> n + 1 capped at 6, else no heading.
std::optional<int> levelOfOutline(int outline);
// A style id or name read as a localised "heading" word followed by a digit
// ("Heading 2", "Titre 2", "Überschrift1"): the digit, or nothing. Letters are
// compared with Unicode case folding.
std::optional<int> headingDigitOf(std::string_view name);

struct Style {
  std::string id;
  std::string name;
  std::optional<std::string> basedOn;
  std::optional<int> outline;
  std::optional<bool> italic;
  std::optional<bool> bold;
  std::optional<std::string> font;
  bool border = false;
  std::optional<std::string> numId;  // the list of its "w:numPr"
  std::optional<int> numLevel;
};

// The styles of "word/styles.xml", looked up by id or, failing that, by name.
// Chains and heading levels are kept once computed: one thread reads a table.
class StyleTable {
 public:
  StyleTable() = default;
  explicit StyleTable(XmlNode stylesRoot);
  // The style of that id, else the first style of that name, else nothing.
  const Style* find(std::string_view idOrName) const;
  // The style found for `id`, then the one it is based on, and so on; stops at a
  // style that cannot be found or is already in the chain; at most 20 styles.
  const std::vector<const Style*>& chain(std::string_view id) const;
  // The heading level a paragraph style gives: the first outline level of its
  // chain, else a heading style name (the id itself, then each style's id and
  // name) with its digit; nothing for body text.
  std::optional<int> headingLevel(std::string_view id) const;

 private:
  std::optional<int> computeHeadingLevel(std::string_view id) const;

  std::vector<Style> styles_;
  std::unordered_map<std::string, std::size_t> byId_;
  std::unordered_map<std::string, std::size_t> byName_;  // first of each name
  mutable std::unordered_map<std::string, std::vector<const Style*>> chains_;
  mutable std::unordered_map<std::string, std::optional<int>> headingLevels_;
};

}  // namespace velisk::import::docx
