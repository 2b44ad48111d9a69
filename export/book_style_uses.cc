// What the book style means for one box and one preset: the elements worth
// offering, the style a preset uses, the font notes and the web fonts.
#include <algorithm>

#include "export/book_style.h"
#include "export/compile.h"
#include "model/markup.h"

namespace velisk::exporter {
namespace {

bool isBlankUtf8(std::string_view text) {
  // Empty text counts as blank. Only these four ASCII characters are skipped, so a non-breaking
  // space makes a title non-blank.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// Newlines are not trimmed because linesOf has already removed them.
std::u16string_view trimmedView(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t' || s.front() == u'\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\r'))
    s.remove_suffix(1);
  return s;
}

// The views point into the given text, which must outlive them.
std::vector<std::u16string_view> linesOf(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  std::size_t start = 0;
  // The index runs one past the end so that the last line is added without a closing newline.
  // Empty text gives one empty line, and "a\n" gives "a" and an empty one.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

bool endsSentence(std::u16string_view line) {
  if (line.empty()) return false;
  char16_t c = line.back();
  // Closing quotation marks count as well, since a line of speech often ends with one after its
  // full stop.
  return c == u'.' || c == u'!' || c == u'?' || c == u'…' || c == u'»' || c == u'”' || c == u'"';
}

// A run of at least three consecutive lines of 1 to 50 characters (trimmed),
// none a break line, at most half of which end like a sentence.
bool hasVerse(const std::vector<std::u16string_view>& lines) {
  std::size_t run = 0, ended = 0;
  // Doubling avoids the rounding of a division: with 2 sentence ends, 4 lines pass (4 <= 4) but 3
  // do not (4 <= 3 fails).
  auto verseAt = [&] { return run >= 3 && ended * 2 <= run; };
  for (std::u16string_view line : lines) {
    std::u16string_view t = trimmedView(line);
    bool fits = !t.empty() && t.size() <= 50 && !model::isBreakLine(line, 0);
    if (!fits) {
      // A run is judged only when it ends, so a long one counts as a whole and three good lines
      // inside it are not enough.
      if (verseAt()) return true;
      run = ended = 0;
      continue;
    }
    ++run;
    ended += endsSentence(t);
  }
  // The text may end in the middle of a run, which no line has closed yet.
  return verseAt();
}

// Flags run parallel to elementNames(), and the count of distinct finds lets scanFolder stop once
// nothing is left to find.
struct Found {
  std::vector<bool> has = std::vector<bool>(elementNames().size(), false);
  std::size_t count = 0;
  void add(std::string_view name) {
    const auto& names = elementNames();
    std::size_t i = std::find(names.begin(), names.end(), name) - names.begin();
    // A name outside the list gives an index equal to its size and is ignored; a repeated one does
    // not raise the count.
    if (i < names.size() && !has[i]) has[i] = true, ++count;
  }
  bool all() const { return count == has.size(); }
};

void scanText(std::u16string_view content, std::string_view language, Found& found) {
  if (content.empty()) return;
  std::u16string text = model::stripNotes(content);
  // The lines are views into `text`, so the stripped copy has to stay alive until hasVerse has
  // run.
  std::vector<std::u16string_view> lines = linesOf(text);
  for (std::u16string_view line : lines) {
    // The second test keeps blank lines from counting as scene breaks.
    if (model::isBreakLine(line, 0) && !trimmedView(line).empty()) found.add("sceneBreak");
    if (model::isDialogueLine(line, language)) found.add("dialogue");
    if (model::isQuoteLine(line)) found.add("quote");
  }
  if (text.find(u"[^") != std::u16string::npos) found.add("notes");
  if (!model::emphasisSpans(text).empty()) found.add("emphasis");
  if (hasVerse(lines)) found.add("verse");
}

// Walks the tree in order, with depth 1 for the root's own children. A titled document counts as a
// scene title only inside a folder, from depth 2 down.
void scanFolder(const model::Project& project, const model::Node& folder, int depth,
                std::string_view language, Found& found) {
  bool previousWasDoc = false;
  for (const std::string& id : folder.children) {
    if (found.all()) return;
    const model::Node* child = project.node(id);
    if (!child) continue;
    if (child->isDoc()) {
      // Two documents in a row need a break between them even if neither text contains one. A
      // folder in between resets this, while a missing child is skipped and does not.
      if (previousWasDoc) found.add("sceneBreak");
      if (depth > 1 && !isBlankUtf8(child->title)) found.add("sceneTitle");
      scanText(child->content, language, found);
    } else {
      // A folder directly under the root is a part when it holds at least one other folder.
      if (depth == 1) {
        for (const std::string& grandchild : child->children) {
          const model::Node* g = project.node(grandchild);
          if (g && g->isFolder()) found.add("partTitle");
        }
      }
      scanFolder(project, *child, depth + 1, language, found);
    }
    previousWasDoc = child->isDoc();
  }
}

}  // namespace

std::vector<std::string> elementsInUse(const model::Project& project, std::string_view language) {
  Found found;
  for (std::string_view always :
       {"chapterTitle", "paragraph", "firstParagraph", "frontMatter", "headerFooter"}) {
    found.add(always);
  }
  if (const model::Node* root = project.node(project.rootId))
    scanFolder(project, *root, 1, language, found);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < elementNames().size(); ++i) {
    if (found.has[i]) names.emplace_back(elementNames()[i]);
  }
  return names;
}

BookStyle styleForPreset(const BookStyle& style, const Preset& preset) {
  // This preset ignores the book's own font, size and overrides altogether.
  if (preset.id == "manuscript-standard-docx") return templateStyle("manuscript");
  if (preset.id == "manuscript-docx") {
    BookStyle plain = style;
    // Stored as an override whatever the template says, so the title stays plain.
    plain.elements["chapterTitle"].presentation = "title";
    return plain;
  }
  return style;
}

std::vector<HeadingFontFile> headingFontFiles(const BookStyle& style) {
  std::vector<HeadingFontFile> files;
  for (std::string_view element : {"chapterTitle", "sceneTitle"}) {
    ResolvedElement r = resolveElement(style, element);
    // No file is listed for the system font or for an id that is not shipped.
    if (r.font == "system" || !findShippedFont(r.font)) continue;
    bool bold = r.fields.bold.value_or(false);
    HeadingFontFile f{r.font, bold ? "latin-700-normal.ttf" : "latin-400-normal.ttf",
                      bold ? 700 : 400};
    // Titles that share a font and weight need one file. Untouched classic gives one, while
    // legible gives two, as its chapter title is bold and its scene title is not.
    if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
  }
  return files;
}

// Returns the first note that applies, so the order decides: a local writing font comes before the
// notes on the format itself, except for markdown, which gets no note at all.
std::optional<FontNote> fontTravelNote(const BookStyle& style, const Preset& preset,
                                       std::string_view writingFont) {
  // The note must describe what the preset really uses, which may differ from the book's own
  // style.
  BookStyle used = styleForPreset(style, preset);
  const ShippedFont* book = findShippedFont(used.bookFont);
  std::string written = book ? std::string(book->writtenName) : "Georgia";
  constexpr std::string_view kLocal = "local:";
  if (writingFont.substr(0, kLocal.size()) == kLocal && preset.format != "markdown") {
    // The prefix is cut off for display: "local:Foo" is reported as Foo, with the book font's
    // written name as the fallback.
    return FontNote{
        "font_travel_local",
        {{"font", std::string(writingFont.substr(kLocal.size()))}, {"fallback", written}}};
  }
  if (preset.format == "epub") {
    std::vector<HeadingFontFile> files = headingFontFiles(used);
    if (!files.empty()) {
      // Only the first heading font is named. The lookup cannot be null here, because
      // headingFontFiles leaves out ids that are not shipped.
      return FontNote{"font_travel_epub_headings",
                      {{"font", std::string(findShippedFont(files.front().fontId)->family)}}};
    }
    return FontNote{"font_travel_epub", {}};
  }
  if (preset.format == "docx" && used.bookFont != "system") {
    return FontNote{"font_travel_docx", {{"font", written}}};
  }
  return std::nullopt;
}

// Writes one rule per web font file for the book font and both title fonts. The prefix must bring
// its own trailing slash, since the font id follows it directly.
std::string fontFaceRules(const BookStyle& style, std::string_view urlPrefix) {
  std::vector<std::string> fonts = {style.bookFont, resolveElement(style, "chapterTitle").font,
                                    resolveElement(style, "sceneTitle").font};
  std::vector<std::string> seen;
  std::string css;
  for (const std::string& id : fonts) {
    const ShippedFont* font = findShippedFont(id);
    // Each font is written once: a style that uses literata throughout gives three rules, not
    // nine.
    if (!font || id == "system" || std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
    seen.push_back(id);
    for (const FontFile& file : webFontFiles()) {
      css += "@font-face { font-family: \"" + std::string(font->family) +
             "\"; font-weight: " + std::to_string(file.weight) +
             "; font-style: " + std::string(file.style) + "; src: url(\"" + std::string(urlPrefix) +
             id + "/" + std::string(file.file) +
             "\") format(\"woff2\"); unicode-range: " + std::string(kFontUnicodeRange) + "; }\n";
    }
  }
  return css;
}

}  // namespace velisk::exporter
