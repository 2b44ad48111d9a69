// The book style record: templates, validation, resolution and edits.
#include "export/book_style.h"

#include <cmath>

namespace velisk::exporter {
namespace {

const std::vector<std::string_view> kTemplates = {"classic", "contemporary", "legible",
                                                  "manuscript"};
// The order matters: elementsInUse marks its finds by position in this list and returns the names
// in the same order.
const std::vector<std::string_view> kElements = {
    "chapterTitle", "partTitle",   "sceneTitle",  "paragraph", "firstParagraph",
    "sceneBreak",   "dialogue",    "emphasis",    "quote",     "verse",
    "notes",        "frontMatter", "headerFooter"};

// ---- The fields of an element and what each accepts.

enum class FieldKind { kFont, kNumber, kChoice, kFlag, kSign };

// One row describes one field. Exactly one of the three member pointers is set, and the helpers
// below choose by that pointer, not by the kind; fonts, choices and signs all share the text
// pointer.
struct FieldSpec {
  std::string_view name;
  FieldKind kind;
  std::optional<std::string> ElementFields::*text = nullptr;
  std::optional<double> ElementFields::*number = nullptr;
  std::optional<bool> ElementFields::*flag = nullptr;
  double low = 0;  // numbers: low < x (or low <= x when lowIncluded) and x < high
  double high = 0;
  bool lowIncluded = false;
  std::vector<std::string_view> choices;
};

// The rows are the one list that validation, overlaying, saving and the emptiness test walk, so a
// field of ElementFields without a row here would be ignored by all of them. Values are
// positional, in the order of FieldSpec's members. The scale must lie strictly between 0 and 10,
// while indent also accepts 0 because its last value sets lowIncluded.
const std::vector<FieldSpec>& fieldSpecs() {
  using E = ElementFields;
  static const std::vector<FieldSpec> specs = {
      {"font", FieldKind::kFont, &E::font},
      {"scale", FieldKind::kNumber, nullptr, &E::scale, nullptr, 0, 10},
      {"lineHeight", FieldKind::kNumber, nullptr, &E::lineHeight, nullptr, 0, 5},
      {"align",
       FieldKind::kChoice,
       &E::align,
       nullptr,
       nullptr,
       0,
       0,
       false,
       {"left", "justify", "center", "right"}},
      {"indent", FieldKind::kNumber, nullptr, &E::indent, nullptr, 0, 20, true},
      {"spaceBetween", FieldKind::kFlag, nullptr, nullptr, &E::spaceBetween},
      {"hyphenate", FieldKind::kFlag, nullptr, nullptr, &E::hyphenate},
      {"smallCaps", FieldKind::kFlag, nullptr, nullptr, &E::smallCaps},
      {"bold", FieldKind::kFlag, nullptr, nullptr, &E::bold},
      {"pageBreakBefore", FieldKind::kFlag, nullptr, nullptr, &E::pageBreakBefore},
      {"titlePage", FieldKind::kFlag, nullptr, nullptr, &E::titlePage},
      {"toc", FieldKind::kFlag, nullptr, nullptr, &E::toc},
      {"header", FieldKind::kFlag, nullptr, nullptr, &E::header},
      {"presentation",
       FieldKind::kChoice,
       &E::presentation,
       nullptr,
       nullptr,
       0,
       0,
       false,
       {"words-and-title", "numeral-and-title", "label-and-title", "title", "none"}},
      {"opening",
       FieldKind::kChoice,
       &E::opening,
       nullptr,
       nullptr,
       0,
       0,
       false,
       {"none", "smallcaps", "dropcap"}},
      {"sign", FieldKind::kSign, &E::sign},
      {"placement",
       FieldKind::kChoice,
       &E::placement,
       nullptr,
       nullptr,
       0,
       0,
       false,
       {"footnote", "chapter-end", "book-end"}},
      {"emphasis",
       FieldKind::kChoice,
       &E::emphasis,
       nullptr,
       nullptr,
       0,
       0,
       false,
       {"italic", "underline"}},
  };
  return specs;
}

// The pointer stays valid for the whole run, as the table is static and not changed after it is
// built. Null means the name is not a known field.
const FieldSpec* findSpec(std::string_view name) {
  for (const FieldSpec& s : fieldSpecs()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// Characters (code points) of a UTF-8 text.
std::size_t codePoints(const std::string& text) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped, so the three bytes of "⁂" count as
  // one character.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Each kind checks the stored type before reading the value. A true result is therefore what makes
// it right to call setField, which reads the value without checking.
bool isValid(const FieldSpec& spec, const crdt::Value& value) {
  switch (spec.kind) {
    case FieldKind::kFont:
      return value.isString() && findShippedFont(value.asString()) != nullptr;
    case FieldKind::kNumber: {
      if (!value.isNumber()) return false;
      double x = value.asNumber();
      // The upper bound is always excluded: a line height of 4.9 passes and 5 does not.
      return std::isfinite(x) && (spec.lowIncluded ? x >= spec.low : x > spec.low) && x < spec.high;
    }
    case FieldKind::kChoice:
      if (!value.isString()) return false;
      for (std::string_view c : spec.choices) {
        if (c == value.asString()) return true;
      }
      return false;
    case FieldKind::kFlag:
      return value.isBool();
    case FieldKind::kSign: {
      if (!value.isString()) return false;
      std::size_t n = codePoints(value.asString());
      // The limit is in characters, not bytes: "* * *" counts as 5, and an empty sign is refused.
      return n >= 1 && n <= 12;
    }
  }
  return false;
}

// The value must have passed isValid for the same spec, because its type is taken for granted
// here.
void setField(ElementFields& fields, const FieldSpec& spec, const crdt::Value& value) {
  if (spec.text) fields.*spec.text = value.asString();
  if (spec.number) fields.*spec.number = value.asNumber();
  if (spec.flag) fields.*spec.flag = value.asBool();
}

void clearField(ElementFields& fields, const FieldSpec& spec) {
  if (spec.text) (fields.*spec.text).reset();
  if (spec.number) (fields.*spec.number).reset();
  if (spec.flag) (fields.*spec.flag).reset();
}

// An empty result means the field is not set, which differs from a set false or 0. That is why an
// override of false can switch off a flag that the template turns on.
std::optional<crdt::Value> getField(const ElementFields& fields, const FieldSpec& spec) {
  if (spec.text && fields.*spec.text) return crdt::Value(*(fields.*spec.text));
  if (spec.number && fields.*spec.number) return crdt::Value(*(fields.*spec.number));
  if (spec.flag && fields.*spec.flag) return crdt::Value(*(fields.*spec.flag));
  return std::nullopt;
}

// Every set field of `over` replaces the one of `base`.
void overlay(ElementFields& base, const ElementFields& over) {
  for (const FieldSpec& spec : fieldSpecs()) {
    // Fields that `over` leaves unset keep the base value. Unknown fields are not carried across,
    // since only table rows are visited.
    if (auto v = getField(over, spec)) setField(base, spec, *v);
  }
}

// Splits stored fields three ways: names without a spec are kept untouched so that bookStyleValue
// can write them back, valid values are set, and known names with an invalid value are dropped,
// which lets the template's value show through.
ElementFields validateElement(const crdt::ValueMap& stored) {
  ElementFields fields;
  for (const auto& [name, value] : stored) {
    const FieldSpec* spec = findSpec(name);
    if (!spec) {
      fields.unknown[name] = value;
    } else if (isValid(*spec, value)) {
      setField(fields, *spec, value);
    }
  }
  return fields;
}

// ---- Templates.

struct TemplateBase {
  std::string_view id;
  std::string_view font;
  double size;
};
// The first row doubles as the fallback for an unknown id, so classic has to stay first.
const TemplateBase kTemplateBases[] = {
    {"classic", "eb-garamond", 11},
    {"contemporary", "literata", 10.5},
    {"legible", "atkinson-hyperlegible-next", 13},
    {"manuscript", "courier-prime", 12},
};

const TemplateBase& templateBase(std::string_view id) {
  for (const TemplateBase& t : kTemplateBases) {
    if (t.id == id) return t;
  }
  return kTemplateBases[0];
}

// The starting point for every template, before templateChanges adjusts it. An element without a
// branch, such as dialogue, comes back with nothing set, and fields not named in a branch stay
// unset rather than false or zero.
ElementFields sharedDefaults(std::string_view element) {
  ElementFields f;
  if (element == "chapterTitle") {
    f.scale = 1.6, f.align = "center", f.pageBreakBefore = true, f.presentation = "title";
    f.smallCaps = false, f.bold = false;
  } else if (element == "partTitle") {
    f.scale = 2, f.align = "center", f.pageBreakBefore = true;
  } else if (element == "sceneTitle") {
    f.scale = 1.15, f.align = "left", f.bold = false;
  } else if (element == "paragraph") {
    f.lineHeight = 1.4, f.align = "justify", f.indent = 1, f.spaceBetween = false,
    f.hyphenate = true;
  } else if (element == "firstParagraph") {
    f.indent = 0, f.opening = "none";
  } else if (element == "sceneBreak") {
    f.sign = "* * *", f.align = "center";
  } else if (element == "emphasis") {
    f.emphasis = "italic";
  } else if (element == "quote") {
    f.indent = 2, f.scale = 0.9;
  } else if (element == "verse") {
    f.indent = 2;
  } else if (element == "notes") {
    f.placement = "footnote", f.scale = 0.85;
  } else if (element == "frontMatter") {
    f.titlePage = true, f.toc = true;
  } else if (element == "headerFooter") {
    f.header = true;
  }
  return f;
}

// Must run after sharedDefaults, as it replaces only what differs. For the contemporary chapter
// title, align goes from center to left and scale from 1.6 to 2.2, while pageBreakBefore keeps the
// shared true.
void templateChanges(std::string_view id, std::string_view element, ElementFields& f) {
  if (id == "classic") {
    if (element == "chapterTitle") f.presentation = "words-and-title", f.smallCaps = true;
    if (element == "paragraph") f.lineHeight = 1.35, f.indent = 1.2;
    if (element == "firstParagraph") f.opening = "smallcaps";
    if (element == "sceneBreak") f.sign = "⁂";
  } else if (id == "contemporary") {
    if (element == "chapterTitle")
      f.presentation = "numeral-and-title", f.align = "left", f.scale = 2.2;
    if (element == "notes") f.placement = "chapter-end";
  } else if (id == "legible") {
    if (element == "chapterTitle") {
      f.presentation = "label-and-title", f.align = "left", f.bold = true,
      f.pageBreakBefore = false;
    }
    if (element == "paragraph") {
      f.lineHeight = 1.6, f.align = "left", f.indent = 0, f.spaceBetween = true,
      f.hyphenate = false;
    }
    if (element == "notes") f.placement = "chapter-end", f.scale = 1;
  } else if (id == "manuscript") {
    if (element == "chapterTitle") f.presentation = "label-and-title", f.scale = 1;
    if (element == "sceneTitle") f.scale = 1;
    if (element == "paragraph")
      f.lineHeight = 2, f.align = "left", f.indent = 3, f.hyphenate = false;
    if (element == "quote") f.scale = 1;
    if (element == "notes") f.scale = 1;
  }
}

// Keeps two decimals: a book size of 10.25 with a scale of 1.15 gives 11.7875, which becomes
// 11.79.
double round2(double x) { return std::round(x * 100) / 100; }

}  // namespace

// ---- Fonts.

const std::string_view kFontUnicodeRange =
    "U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-"
    "206F,"
    "U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD";

// The list is built once and then left alone, so the pointers that findShippedFont returns can be
// kept.
const std::vector<ShippedFont>& shippedFonts() {
  static const std::vector<ShippedFont> fonts = {
      {"system", "", "Georgia", "serif"},
      {"literata", "Literata", "Literata", "serif"},
      {"eb-garamond", "EB Garamond", "EB Garamond", "serif"},
      {"source-serif-4", "Source Serif 4", "Source Serif 4", "serif"},
      {"alegreya", "Alegreya", "Alegreya", "serif"},
      {"atkinson-hyperlegible-next", "Atkinson Hyperlegible Next", "Atkinson Hyperlegible Next",
       "sans-serif"},
      {"ia-writer-quattro", "iA Writer Quattro", "iA Writer Quattro S", "sans-serif"},
      {"courier-prime", "Courier Prime", "Courier Prime", "monospace"},
  };
  return fonts;
}

// Also serves as the test for a usable font id: validation and setBookFont accept exactly the ids
// found here, "system" among them.
const ShippedFont* findShippedFont(std::string_view id) {
  for (const ShippedFont& f : shippedFonts()) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

const std::vector<FontFile>& webFontFiles() {
  static const std::vector<FontFile> files = {
      {"latin-400-normal.woff2", 400, "normal"},
      {"latin-400-italic.woff2", 400, "italic"},
      {"latin-700-normal.woff2", 700, "normal"},
  };
  return files;
}

// ---- The record.

bool ElementFields::empty() const {
  // A flag set to false still counts as set. Unknown fields count too, so an element that carries
  // nothing else is not thrown away when a style is read or edited.
  for (const FieldSpec& spec : fieldSpecs()) {
    if (getField(*this, spec)) return false;
  }
  return unknown.empty();
}

const std::vector<std::string_view>& templateIds() { return kTemplates; }
bool isTemplateId(std::string_view id) {
  for (std::string_view t : kTemplates) {
    if (t == id) return true;
  }
  return false;
}
const std::vector<std::string_view>& elementNames() { return kElements; }
bool isElementName(std::string_view name) {
  for (std::string_view e : kElements) {
    if (e == name) return true;
  }
  return false;
}

// The element map is left empty: the template's look is not copied into the style but looked up by
// resolveElement. An unknown id yields a complete classic style, whose stored id is classic as
// well.
BookStyle templateStyle(std::string_view templateId) {
  const TemplateBase& base = templateBase(templateId);
  BookStyle style;
  style.templateId = std::string(base.id);
  style.bookFont = std::string(base.font);
  style.size = base.size;
  return style;
}

ElementFields templateDefaults(std::string_view templateId, std::string_view element) {
  ElementFields f = sharedDefaults(element);
  // Going through templateBase turns an unknown id into classic, so it gets classic's changes and
  // not just the shared defaults.
  templateChanges(templateBase(templateId).id, element, f);
  return f;
}

// Reading does not fail: each bad part falls back on its own, so a wrong size costs the size and
// leaves the font and elements intact.
BookStyle validateBookStyle(const crdt::Value& stored) {
  if (!stored.isMap()) return templateStyle("classic");
  const crdt::ValueMap& map = stored.asMap();
  auto field = [&](const char* name) -> const crdt::Value* {
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
  };
  const crdt::Value* templ = field("template");
  // The template comes first because it supplies the font and size that remain when the stored
  // ones are missing or invalid.
  BookStyle style = templateStyle(templ && templ->isString() && isTemplateId(templ->asString())
                                      ? std::string_view(templ->asString())
                                      : "classic");
  if (const crdt::Value* font = field("bookFont"); font && isValid(*findSpec("font"), *font)) {
    style.bookFont = font->asString();
  }
  // Both ends are included, the same range as in setBookSize. A NaN fails the comparisons and
  // leaves the template's size.
  if (const crdt::Value* size = field("size");
      size && size->isNumber() && size->asNumber() >= 6 && size->asNumber() <= 32) {
    style.size = size->asNumber();
  }
  if (const crdt::Value* elements = field("elements"); elements && elements->isMap()) {
    for (const auto& [name, value] : elements->asMap()) {
      // An element name that is not in the list is kept whole, to be written back later. A known
      // name whose value is not a map is dropped.
      if (!isElementName(name)) {
        style.unknownElements[name] = value;
      } else if (value.isMap()) {
        ElementFields fields = validateElement(value.asMap());
        // Elements left with nothing are not stored, since isElementModified takes the mere
        // presence of an entry as a change.
        if (!fields.empty()) style.elements[name] = std::move(fields);
      }
    }
  }
  for (const auto& [name, value] : map) {
    // These four keys have typed members. Everything else is carried along so that saving the
    // style does not lose it.
    if (name != "template" && name != "bookFont" && name != "size" && name != "elements") {
      style.unknown[name] = value;
    }
  }
  return style;
}

BookStyle readBookStyle(const model::Project& project) {
  const model::Node* root = project.node(project.rootId);
  if (!root || !root->meta || !root->meta->bookStyle) return templateStyle("classic");
  return validateBookStyle(crdt::Value(*root->meta->bookStyle));
}

// The reverse of validateBookStyle. Each level starts from its unknown values and then writes the
// known ones over them, so a known key wins if both hold it. Template, font and size are written
// even when they equal the template's own.
crdt::ValueMap bookStyleValue(const BookStyle& style) {
  crdt::ValueMap map = style.unknown;
  map["template"] = style.templateId;
  map["bookFont"] = style.bookFont;
  map["size"] = style.size;
  crdt::ValueMap elements = style.unknownElements;
  for (const auto& [name, fields] : style.elements) {
    crdt::ValueMap m = fields.unknown;
    for (const FieldSpec& spec : fieldSpecs()) {
      // Only set fields are written; an absent key is what makes the element follow its template
      // again after reading.
      if (auto v = getField(fields, spec)) m[std::string(spec.name)] = *v;
    }
    elements[name] = std::move(m);
  }
  map["elements"] = std::move(elements);
  return map;
}

std::string bookStyleJson(const BookStyle& style) {
  return crdt::Value(bookStyleValue(style)).toJson();
}

// Builds the final look in layers: shared defaults, the template's changes, then the style's own
// overrides. An untouched classic chapter title resolves to eb-garamond at 11 * 1.6 = 17.6.
ResolvedElement resolveElement(const BookStyle& style, std::string_view element) {
  ResolvedElement out;
  out.fields = templateDefaults(style.templateId, element);
  auto it = style.elements.find(std::string(element));
  if (it != style.elements.end()) overlay(out.fields, it->second);
  // Template defaults set no font, so an element without a font override follows the book font.
  out.font = out.fields.font.value_or(style.bookFont);
  // Written back so that the fields and the separate font member agree, and the field is set in
  // every resolved element.
  out.fields.font = out.font;
  out.size = round2(style.size * out.fields.scale.value_or(1));
  return out;
}

// ---- Edits.

BookStyle setTemplate(BookStyle style, std::string_view templateId) {
  if (!isTemplateId(templateId)) return style;
  // Only the id, font and size are replaced. Element overrides survive the switch and lie over the
  // new template's defaults, while a font or size chosen earlier is lost.
  BookStyle fresh = templateStyle(templateId);
  style.templateId = fresh.templateId;
  style.bookFont = fresh.bookFont;
  style.size = fresh.size;
  return style;
}

BookStyle setBookFont(BookStyle style, std::string_view font) {
  if (findShippedFont(font)) style.bookFont = std::string(font);
  return style;
}

BookStyle setBookSize(BookStyle style, double size) {
  // An out-of-range size leaves the style as it was; it is not clamped to the nearest limit.
  if (std::isfinite(size) && size >= 6 && size <= 32) style.size = size;
  return style;
}

// Applies a partial edit: a null clears the override, a valid value sets it, and an unknown name
// or invalid value leaves the present one alone. The style keeps only differences from its
// template: in classic, a paragraph indent of 1.5 is stored, while 1.2 equals the default and
// clears the override.
BookStyle setElementFields(BookStyle style, std::string_view element,
                           const crdt::ValueMap& fields) {
  if (!isElementName(element)) return style;
  std::string name(element);
  ElementFields current = style.elements.count(name) ? style.elements[name] : ElementFields{};
  ElementFields defaults = templateDefaults(style.templateId, element);
  for (const auto& [field, value] : fields) {
    const FieldSpec* spec = findSpec(field);
    if (!spec) continue;
    if (value.isNull()) {
      clearField(current, *spec);
    } else if (isValid(*spec, value)) {
      // A font is stored even if it is the current book font, so the element keeps it when the
      // book font changes later.
      if (spec->kind != FieldKind::kFont && getField(defaults, *spec) == value) {
        clearField(current, *spec);
      } else {
        setField(current, *spec, value);
      }
    }
  }
  // Removing the last override removes the entry too, which makes isElementModified report false
  // again.
  if (current.empty()) {
    style.elements.erase(name);
  } else {
    style.elements[name] = std::move(current);
  }
  return style;
}

BookStyle revertElement(BookStyle style, std::string_view element) {
  // Takes the whole entry, including any unknown fields stored in it.
  style.elements.erase(std::string(element));
  return style;
}

// Compares with a fresh copy of the same template. Unknown values at the top level and unknown
// elements do not count as changes.
bool isStyleModified(const BookStyle& style) {
  BookStyle fresh = templateStyle(style.templateId);
  return style.bookFont != fresh.bookFont || style.size != fresh.size || !style.elements.empty();
}

bool isElementModified(const BookStyle& style, std::string_view element) {
  return style.elements.count(std::string(element)) > 0;
}

}  // namespace velisk::exporter
