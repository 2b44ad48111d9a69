// The book style: how an exported book looks (template, book font and size,
// and per-element overrides), stored as JSON in the Manuscript root's
// meta.bookStyle. Reading never fails: a bad field falls back to the
// template's value, and fields a newer version wrote are kept as they are.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crdt/value.h"
#include "model/project.h"

namespace velisk::exporter {

struct Preset;

// ---- Shipped fonts.

struct ShippedFont {
  std::string_view id;           // "eb-garamond"; "system" for the platform's serif
  std::string_view family;       // "EB Garamond"; empty for "system"
  std::string_view writtenName;  // the name written into files ("Georgia" for system)
  std::string_view category;     // "serif", "sans-serif", "monospace"
};

// The eight shipped fonts, "system" first.
const std::vector<ShippedFont>& shippedFonts();
// The font of `id`, or nullptr.
const ShippedFont* findShippedFont(std::string_view id);
// The Unicode range every shipped web-font file is declared with.
extern const std::string_view kFontUnicodeRange;

// One web-font file of a shipped font: "/fonts/<id>/<file>".
struct FontFile {
  std::string_view file;  // "latin-400-normal.woff2"
  int weight = 400;
  std::string_view style;  // "normal", "italic"
};
// The three web-font files each shipped font other than "system" has.
const std::vector<FontFile>& webFontFiles();

// ---- The record.

// The overrides of one element, or its resolved settings: only the fields an
// element uses are ever set.
struct ElementFields {
  std::optional<std::string> font;
  std::optional<double> scale;
  std::optional<double> lineHeight;
  std::optional<std::string> align;
  std::optional<double> indent;
  std::optional<bool> spaceBetween;
  std::optional<bool> hyphenate;
  std::optional<bool> smallCaps;
  std::optional<bool> bold;
  std::optional<bool> pageBreakBefore;
  std::optional<bool> titlePage;
  std::optional<bool> toc;
  std::optional<bool> header;
  std::optional<std::string> presentation;
  std::optional<std::string> opening;
  std::optional<std::string> sign;
  std::optional<std::string> placement;
  std::optional<std::string> emphasis;
  // Fields a newer version wrote under names this one does not know.
  crdt::ValueMap unknown;

  bool empty() const;
  bool operator==(const ElementFields&) const = default;
};

struct BookStyle {
  std::string templateId = "classic";
  std::string bookFont = "eb-garamond";
  double size = 11;
  std::map<std::string, ElementFields> elements;  // overrides by element name
  // Top-level fields and elements a newer version wrote, kept as they are.
  crdt::ValueMap unknown;
  crdt::ValueMap unknownElements;

  bool operator==(const BookStyle&) const = default;
};

// "classic", "contemporary", "legible", "manuscript".
const std::vector<std::string_view>& templateIds();
bool isTemplateId(std::string_view id);
// The thirteen element names, in panel order ("chapterTitle" ... "headerFooter").
const std::vector<std::string_view>& elementNames();
bool isElementName(std::string_view name);

// A fresh style of `templateId` (its book font and size, no overrides); an
// unknown id gives "classic".
BookStyle templateStyle(std::string_view templateId);
// The defaults of `element` under `templateId`.
ElementFields templateDefaults(std::string_view templateId, std::string_view element);

// The validated record of a stored value (any value: a non-map gives a fresh
// classic style).
BookStyle validateBookStyle(const crdt::Value& stored);
// The validated style of the Manuscript root's meta.bookStyle.
BookStyle readBookStyle(const model::Project& project);
// The stored form (what validateBookStyle reads back unchanged).
crdt::ValueMap bookStyleValue(const BookStyle& style);
std::string bookStyleJson(const BookStyle& style);

// One element's settings: the template's defaults overlaid with the overrides.
struct ResolvedElement {
  ElementFields fields;  // defaults + overrides (font set: override or book font)
  std::string font;      // the override, else the book font
  double size = 0;       // book size x scale, rounded to two decimals
};
ResolvedElement resolveElement(const BookStyle& style, std::string_view element);

BookStyle setTemplate(BookStyle style, std::string_view templateId);
BookStyle setBookFont(BookStyle style, std::string_view font);
BookStyle setBookSize(BookStyle style, double size);
// Applies `fields` (field name -> value; a null value removes the override) to
// `element`. A value equal to the template's default (font excepted) removes
// the override too; an invalid value or an unknown field is ignored. An
// element left without overrides is removed.
BookStyle setElementFields(BookStyle style, std::string_view element, const crdt::ValueMap& fields);
BookStyle revertElement(BookStyle style, std::string_view element);
bool isStyleModified(const BookStyle& style);
bool isElementModified(const BookStyle& style, std::string_view element);

// The element names the panel offers for this box, in panel order.
std::vector<std::string> elementsInUse(const model::Project& project, std::string_view language);

// The style a preset uses: "manuscript-standard-docx" takes the untouched
// manuscript template, "manuscript-docx" presents chapter titles as plain titles.
BookStyle styleForPreset(const BookStyle& style, const Preset& preset);

// A message key with its values.
struct FontNote {
  std::string key;
  std::map<std::string, std::string> values;
  bool operator==(const FontNote&) const = default;
};
// Which fonts survive in the preset's file, for the panel; std::nullopt for no
// note. `writingFont` is the writing screen's font id ("local:<family>" for a
// font of this computer).
std::optional<FontNote> fontTravelNote(const BookStyle& style, const Preset& preset,
                                       std::string_view writingFont);

// A heading font file an EPUB embeds: the resolved fonts of the chapter and
// scene titles that are shipped fonts other than "system".
struct HeadingFontFile {
  std::string fontId;
  std::string file;  // "latin-700-normal.ttf" for a bold element, else "latin-400-normal.ttf"
  int weight = 400;
  bool operator==(const HeadingFontFile&) const = default;
};
// The wanted files, each once, chapter title first (the licence "OFL.txt" of
// each distinct font is wanted beside them).
std::vector<HeadingFontFile> headingFontFiles(const BookStyle& style);

// The @font-face rules of the book font and the chapter- and scene-title
// fonts, with urls `urlPrefix` + id + "/" + file ("/fonts/" for the page).
std::string fontFaceRules(const BookStyle& style, std::string_view urlPrefix);

}  // namespace velisk::exporter
