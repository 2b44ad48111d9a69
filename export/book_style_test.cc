// The book style: the validation table (stored value -> the record it reads
// as), template switches, overrides and their removal, the elements a box
// offers, the font notes and the web fonts.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "compile_walk.h"
#include "export/book_style.h"
#include "export/compile.h"
#include "export/preview.h"
#include "model/project_model.h"

namespace velisk::exporter {
namespace {

crdt::Value parse(const char* json) {
  std::optional<crdt::Value> v = internal::parseJsonValue(json);
  return v ? *v : crdt::Value();
}

TEST(BookStyleValidation, BadInputsFallBack) {
  struct Case {
    const char* stored;
    const char* reads;  // bookStyleJson of the record it becomes
  } cases[] = {
      {"null", R"({"bookFont":"eb-garamond","elements":{},"size":11,"template":"classic"})"},
      {"[1,2]", R"({"bookFont":"eb-garamond","elements":{},"size":11,"template":"classic"})"},
      {R"({"template":"fancy"})",
       R"({"bookFont":"eb-garamond","elements":{},"size":11,"template":"classic"})"},
      {R"({"template":"classic","size":40})",
       R"({"bookFont":"eb-garamond","elements":{},"size":11,"template":"classic"})"},
      {R"({"template":"legible","bookFont":"comic-sans","size":"12"})",
       R"({"bookFont":"atkinson-hyperlegible-next","elements":{},"size":13,"template":"legible"})"},
      {R"({"template":"manuscript","bookFont":"literata","size":6})",
       R"({"bookFont":"literata","elements":{},"size":6,"template":"manuscript"})"},
      {R"({"elements":{"chapterTitle":{"scale":12,"align":"middle","bold":"yes","presentation":"none"}}})",
       R"({"bookFont":"eb-garamond","elements":{"chapterTitle":{"presentation":"none"}},"size":11,"template":"classic"})"},
      {R"({"elements":{"paragraph":{"indent":0,"lineHeight":5,"font":"system"},"quote":{"scale":0}}})",
       R"({"bookFont":"eb-garamond","elements":{"paragraph":{"font":"system","indent":0}},"size":11,"template":"classic"})"},
      {R"({"elements":{"sceneBreak":{"sign":""},"verse":{"sign":"abcdefghijklm"},"notes":{"placement":"book-end"}}})",
       R"({"bookFont":"eb-garamond","elements":{"notes":{"placement":"book-end"}},"size":11,"template":"classic"})"},
      {R"({"elements":"oops"})",
       R"({"bookFont":"eb-garamond","elements":{},"size":11,"template":"classic"})"},
      // Fields and elements a newer version wrote are kept as they are.
      {R"({"template":"contemporary","paper":"cream","elements":{"sidebar":{"x":1},"emphasis":{"emphasis":"underline","glow":true}}})",
       R"({"bookFont":"literata","elements":{"emphasis":{"emphasis":"underline","glow":true},"sidebar":{"x":1}},"paper":"cream","size":10.5,"template":"contemporary"})"},
  };
  for (const Case& c : cases) {
    BookStyle style = validateBookStyle(parse(c.stored));
    EXPECT_EQ(bookStyleJson(style), c.reads) << c.stored;
    // What it reads as reads back unchanged.
    EXPECT_EQ(validateBookStyle(crdt::Value(bookStyleValue(style))), style) << c.stored;
  }
}

TEST(BookStyle, OverridesEqualToTheTemplateAreNotStored) {
  BookStyle style = templateStyle("classic");
  style = setElementFields(style, "paragraph", {{"indent", 1.2}});
  EXPECT_FALSE(isStyleModified(style));
  style = setElementFields(style, "paragraph", {{"indent", 1.5}, {"lineHeight", 2}});
  EXPECT_TRUE(isElementModified(style, "paragraph"));
  EXPECT_TRUE(isStyleModified(style));
  style = setElementFields(style, "paragraph", {{"indent", crdt::Value()}});
  EXPECT_EQ(style.elements.at("paragraph").indent, std::nullopt);
  // Switching template keeps the override, changes font and size.
  style = setTemplate(style, "legible");
  EXPECT_EQ(style.bookFont, "atkinson-hyperlegible-next");
  EXPECT_EQ(style.size, 13);
  EXPECT_EQ(resolveElement(style, "paragraph").fields.lineHeight, 2);
  style = revertElement(style, "paragraph");
  EXPECT_FALSE(isStyleModified(style));
  // A font override is stored even when it names the book font.
  style = setElementFields(style, "chapterTitle",
                           {{"font", "atkinson-hyperlegible-next"}, {"scale", 99}});
  EXPECT_EQ(style.elements.at("chapterTitle").font, "atkinson-hyperlegible-next");
  EXPECT_EQ(style.elements.at("chapterTitle").scale, std::nullopt);
}

TEST(BookStyle, ResolveElement) {
  BookStyle contemporary = templateStyle("contemporary");
  ResolvedElement title = resolveElement(contemporary, "chapterTitle");
  EXPECT_DOUBLE_EQ(title.size, 23.1);
  EXPECT_EQ(title.font, "literata");
  EXPECT_EQ(title.fields.presentation, "numeral-and-title");
  EXPECT_EQ(title.fields.align, "left");
  EXPECT_EQ(resolveElement(templateStyle("classic"), "sceneBreak").fields.sign, "⁂");
  EXPECT_EQ(resolveElement(templateStyle("manuscript"), "paragraph").fields.indent, 3);
}

TEST(BookStyle, PresetsSwapTheStyle) {
  BookStyle style = setElementFields(templateStyle("classic"), "paragraph", {{"indent", 1.5}});
  EXPECT_EQ(styleForPreset(style, *findPreset("manuscript-standard-docx")),
            templateStyle("manuscript"));
  BookStyle plain = styleForPreset(style, *findPreset("manuscript-docx"));
  EXPECT_EQ(resolveElement(plain, "chapterTitle").fields.presentation, "title");
  EXPECT_EQ(styleForPreset(style, *findPreset("book-epub")), style);
}

TEST(BookStyle, FontTravelNotes) {
  BookStyle classic = templateStyle("classic");
  std::optional<FontNote> note =
      fontTravelNote(classic, *findPreset("manuscript-docx"), "local:Garamond Premier");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->key, "font_travel_local");
  EXPECT_EQ(note->values.at("font"), "Garamond Premier");
  EXPECT_EQ(note->values.at("fallback"), "EB Garamond");
  EXPECT_EQ(fontTravelNote(classic, *findPreset("manuscript-md"), "local:X"), std::nullopt);
  EXPECT_EQ(fontTravelNote(classic, *findPreset("book-epub"), "literata")->key,
            "font_travel_epub_headings");
  EXPECT_EQ(fontTravelNote(classic, *findPreset("book-epub"), "")->values.at("font"),
            "EB Garamond");
  BookStyle system = setBookFont(classic, "system");
  EXPECT_EQ(fontTravelNote(system, *findPreset("book-epub"), "")->key, "font_travel_epub");
  EXPECT_EQ(fontTravelNote(system, *findPreset("relecture-docx"), ""), std::nullopt);
  EXPECT_EQ(fontTravelNote(classic, *findPreset("relecture-docx"), "")->key, "font_travel_docx");
  // The submission preset uses the manuscript template whatever the box says.
  EXPECT_EQ(fontTravelNote(system, *findPreset("manuscript-standard-docx"), "")->values.at("font"),
            "Courier Prime");
  EXPECT_TRUE(headingFontFiles(system).empty());
  BookStyle bold = setElementFields(classic, "chapterTitle", {{"bold", true}});
  EXPECT_EQ(headingFontFiles(bold),
            (std::vector<HeadingFontFile>{{"eb-garamond", "latin-700-normal.ttf", 700},
                                          {"eb-garamond", "latin-400-normal.ttf", 400}}));
}

TEST(BookStyle, WebFontsCarryTheirRange) {
  BookStyle style =
      setElementFields(templateStyle("classic"), "chapterTitle", {{"font", "literata"}});
  std::string css = fontFaceRules(style, "/fonts/");
  EXPECT_NE(css.find("url(\"/fonts/eb-garamond/latin-400-italic.woff2\") format(\"woff2\")"),
            std::string::npos);
  EXPECT_NE(css.find("font-family: \"Literata\"; font-weight: 700"), std::string::npos);
  EXPECT_NE(css.find(std::string("unicode-range: ") + std::string(kFontUnicodeRange)),
            std::string::npos);
  EXPECT_EQ(
      fontFaceRules(setBookFont(templateStyle("classic"), "system"), "/fonts/").find("EB Garamond"),
      std::string::npos);
  // The e-reader preview leaves the fonts to the reader.
  EXPECT_EQ(previewCss(style, {"epub"}).find("@font-face"), std::string::npos);
}

TEST(BookStyle, ElementsInUse) {
  model::ModelEnv env = model::ModelEnv::system();
  auto model = model::ProjectModel::create(env);
  std::string root = model->rootId();
  ASSERT_TRUE(model->addDoc(root, "One", u"It was *late*.").isOk());
  ASSERT_TRUE(model->addDoc(root, "Two", u"Nothing.").isOk());
  auto project = model->toProject();
  EXPECT_EQ(elementsInUse(*project, "en"),
            (std::vector<std::string>{"chapterTitle", "paragraph", "firstParagraph", "sceneBreak",
                                      "emphasis", "frontMatter", "headerFooter"}));
  std::string part = *model->addFolder(root, "Part");
  std::string chapter = *model->addFolder(part, "Chapter");
  ASSERT_TRUE(model
                  ->addDoc(chapter, "Scene",
                           u"— Yes, she said.\n> A quote[^1]\n\nRoses\nare red\nviolets blue")
                  .isOk());
  project = model->toProject();
  EXPECT_EQ(elementsInUse(*project, "en"),
            (std::vector<std::string>{"chapterTitle", "partTitle", "sceneTitle", "paragraph",
                                      "firstParagraph", "sceneBreak", "dialogue", "emphasis",
                                      "quote", "verse", "notes", "frontMatter", "headerFooter"}));
}

}  // namespace
}  // namespace velisk::exporter
