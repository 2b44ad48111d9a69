// Reading the style table and the properties shared by the passes.
#include "docx_styles.h"

#include <unicode/unistr.h>

#include <algorithm>

#include "docx_text.h"

namespace velisk::import::docx {
namespace {

// Bounds how far a chain of based-on styles is followed, and with it the cost of every search
// along a chain.
constexpr std::size_t kMaxChain = 20;

// Returns an owned copy, since the values are stored in Style objects.
std::optional<std::string> valOf(XmlNode element) {
  std::optional<std::string_view> value = element.attribute("w:val");
  if (!value) return std::nullopt;
  return std::string(*value);
}

// The words of heading style names in the languages writers use, case-folded.
const std::vector<std::u16string>& headingWords() {
  static const std::vector<std::u16string> words = [] {
    std::vector<std::u16string> folded;
    // The entries lacking their first or second letter match style names in which the accented
    // letter is missing.
    for (const char* word : {"heading", "titre", "überschrift", "uberschrift", "berschrift",
                             "título", "titulo", "ttulo", "titolo", "kop", "rubrik"}) {
      icu::UnicodeString text = icu::UnicodeString::fromUTF8(word);
      text.foldCase();
      // Copied out because the buffer belongs to `text`, which ends with this pass of the loop.
      folded.emplace_back(text.getBuffer(), static_cast<std::size_t>(text.length()));
    }
    return folded;
  }();
  return words;
}

}  // namespace

std::optional<bool> toggleOf(XmlNode property) {
  if (!property) return std::nullopt;
  std::optional<std::string_view> value = property.attribute("w:val");
  // An element without a value is on, and so is any value other than these three. Absence gave
  // nothing above rather than false, which lets a search along the style chain go on to the next
  // style.
  return !(value && (*value == "0" || *value == "false" || *value == "off"));
}

bool toggleOn(XmlNode parent, std::string_view name) {
  return toggleOf(findChild(parent, name)).value_or(false);
}

std::optional<std::string> fontOf(XmlNode rFonts) {
  if (!rFonts) return std::nullopt;
  if (auto ascii = rFonts.attribute("w:ascii")) return std::string(*ascii);
  if (auto hAnsi = rFonts.attribute("w:hAnsi")) return std::string(*hAnsi);
  return std::nullopt;
}

std::optional<int> outlineOf(XmlNode outlineLvl) {
  std::optional<std::string_view> value = outlineLvl.attribute("w:val");
  const std::optional<long long> number = value ? parseNumber(*value) : std::nullopt;
  // The range keeps the narrowing to int sound. It is wider than the outline levels because list
  // levels are read through here too; levelOfOutline() does the strict check.
  if (!number || *number < -1000 || *number > 1000) return std::nullopt;
  return static_cast<int>(*number);
}

std::optional<int> levelOfOutline(int outline) {
  if (outline < 0 || outline > 8) return std::nullopt;
  // Outline 0 gives level 1 and 4 gives 5, while 5 to 8 all give 6.
  return std::min(outline + 1, 6);
}

std::optional<int> headingDigitOf(std::string_view name) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
  text.foldCase();
  std::u16string folded(text.getBuffer(), static_cast<std::size_t>(text.length()));
  const std::u16string_view trimmed = trimBlank(folded);
  for (const std::u16string& word : headingWords()) {
    if (!trimmed.starts_with(word)) continue;
    std::size_t i = word.size();
    while (i < trimmed.size() && isBlank(trimmed[i])) ++i;
    // The digit must be the last character. "Titre 2" folds to "titre 2": `i` starts at 5, skips
    // the blank to 6, and 6 + 1 equals the size 7, so the result is 2. "Heading 10" fails this
    // test, and so does a bare "Heading", for which the size check also keeps the index in bounds.
    if (i + 1 == trimmed.size() && trimmed[i] >= u'0' && trimmed[i] <= u'9') {
      return trimmed[i] - u'0';
    }
  }
  return std::nullopt;
}

StyleTable::StyleTable(XmlNode stylesRoot) {
  for (XmlNode element : childElements(stylesRoot, "w:style")) {
    std::optional<std::string_view> id = element.attribute("w:styleId");
    if (!id) continue;
    Style style;
    style.id = std::string(*id);
    // A style without a name goes by its id, so the name lookup and the heading test have
    // something to work with.
    style.name = valOf(findChild(element, "w:name")).value_or(style.id);
    style.basedOn = valOf(findChild(element, "w:basedOn"));
    XmlNode pPr = findChild(element, "w:pPr");
    if (XmlNode outline = findChild(pPr, "w:outlineLvl")) style.outline = outlineOf(outline);
    style.border = static_cast<bool>(findChild(pPr, "w:pBdr"));
    if (XmlNode numPr = findChild(pPr, "w:numPr")) {
      style.numId = valOf(findChild(numPr, "w:numId"));
      if (XmlNode ilvl = findChild(numPr, "w:ilvl")) style.numLevel = outlineOf(ilvl);
    }
    XmlNode rPr = findChild(element, "w:rPr");
    style.italic = toggleOf(findChild(rPr, "w:i"));
    style.bold = toggleOf(findChild(rPr, "w:b"));
    style.font = fontOf(findChild(rPr, "w:rFonts"));
    byId_.emplace(style.id, styles_.size());  // the first of a repeated id wins
    // The maps hold indices, not pointers, because `styles_` still grows and may move its
    // elements.
    byName_.emplace(style.name, styles_.size());
    // Comes last: the inserts above still read the id and the name, and the size before the push
    // is the index this style gets.
    styles_.push_back(std::move(style));
  }
}

const Style* StyleTable::find(std::string_view idOrName) const {
  const std::string key(idOrName);
  if (auto found = byId_.find(key); found != byId_.end()) return &styles_[found->second];
  if (auto found = byName_.find(key); found != byName_.end()) return &styles_[found->second];
  return nullptr;
}

const std::vector<const Style*>& StyleTable::chain(std::string_view id) const {
  // The entry is created before the chain is filled, so an id that matches no style is remembered
  // as an empty chain. References to elements of an unordered_map survive later inserts, so a
  // returned chain stays usable while others are added.
  auto [found, added] = chains_.try_emplace(std::string(id));
  std::vector<const Style*>& chain = found->second;
  if (!added) return chain;
  const Style* style = find(id);
  // A style based on itself through others ends the walk: A based on B based on A gives A, B.
  while (style != nullptr && chain.size() < kMaxChain &&
         std::find(chain.begin(), chain.end(), style) == chain.end()) {
    chain.push_back(style);
    style = style->basedOn ? find(*style->basedOn) : nullptr;
  }
  return chain;
}

std::optional<int> StyleTable::headingLevel(std::string_view id) const {
  auto found = headingLevels_.find(std::string(id));
  if (found != headingLevels_.end()) return found->second;
  const std::optional<int> level = computeHeadingLevel(id);
  // "No heading" is stored as well, so body styles are worked out once and not for each paragraph.
  headingLevels_.emplace(std::string(id), level);
  return level;
}

std::optional<int> StyleTable::computeHeadingLevel(std::string_view id) const {
  const std::vector<const Style*>& styles = chain(id);
  for (const Style* style : styles) {
    // The nearest style with an outline value decides, even if that value gives no level; the
    // names are then not tried.
    if (style->outline) return levelOfOutline(*style->outline);
  }
  // The id comes first and is tried even when the table has no such style, so "Heading2" still
  // gives 2 in a document without a style table.
  std::vector<std::string_view> names{id};
  for (const Style* style : styles) {
    names.push_back(style->id);
    names.push_back(style->name);
  }
  for (std::string_view name : names) {
    if (std::optional<int> digit = headingDigitOf(name)) {
      // A heading word with 0 ends the search as body text rather than passing on to the next
      // name; a digit above 6, as in "Heading 8", gives 6.
      if (*digit == 0) return std::nullopt;
      return std::min(*digit, 6);
    }
  }
  return std::nullopt;
}

}  // namespace velisk::import::docx
