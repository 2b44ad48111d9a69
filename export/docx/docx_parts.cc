// The fixed parts of the .docx package.
#include "docx_parts.h"

#include <cmath>
#include <cstdio>

#include "export/xml_text.h"
#include "model/markup.h"

namespace velisk::exporter::docx {
namespace {

// Turns the metrics, flags and texts of an export into the XML parts that surround the document
// body. metricsFor settles fonts, spacing and locale first, and stylesPart and fontTablePart then
// write them out. Nothing is kept between calls, so the parts fit together only if the caller
// passes the same Parts to contentTypes and documentRelationships and adds exactly those parts to
// the package. Style ids, relationship ids and the numbers of notes and comments must also match
// what the body writer puts in document.xml.
constexpr std::string_view kTypeMain =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
// Ends with a slash because relationship() appends the short type name, such as "styles", directly
// to it.
constexpr std::string_view kRelBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Returns the XML declaration and an opened root element. The caller must append the matching
// closing tag, such as "</w:styles>".
std::string wordRoot(std::string_view element, bool relationships = false) {
  std::string out(kDeclaration);
  out += "<w:" + std::string(element) + " xmlns:w=\"" + std::string(kWordNamespace) + "\"";
  if (relationships) out += " xmlns:r=\"" + std::string(kRelNamespace) + "\"";
  return out + ">";
}

DocxFont fontOf(std::string_view id) {
  if (const ShippedFont* shipped = findShippedFont(id)) {
    // The category is reduced to the family names the font table uses; anything other than
    // monospace or sans-serif counts as "roman".
    std::string_view category = shipped->category;
    return {std::string(shipped->writtenName), category == "monospace"    ? "modern"
                                               : category == "sans-serif" ? "swiss"
                                                                          : "roman"};
  }
  // A font of the writer's own ("local:<family>"): its family, taken as serif.
  std::string_view family = id.substr(0, 6) == "local:" ? id.substr(6) : id;
  // "local:Garamond" gives "Garamond", an id without the prefix is taken whole, and "local:" alone
  // or an empty id falls back to Georgia, so the written name is never empty.
  return {family.empty() ? "Georgia" : std::string(family), "roman"};
}

// `override` is special only after a member function's declarator, so it is a legal name here.
// Part names in the content types start from the package root, hence the slash added in front.
// Nothing is escaped, as the callers pass fixed strings.
std::string override(std::string_view part, std::string_view type) {
  return "<Override PartName=\"/" + std::string(part) + "\" ContentType=\"" + std::string(type) +
         "\"/>";
}

std::string relationship(std::string_view id, std::string_view type, std::string_view target) {
  return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(kRelBase) +
         std::string(type) + "\" Target=\"" + std::string(target) + "\"/>";
}

// The same name is given for ASCII, other Latin and complex scripts, so accented letters do not
// fall back to another font. It is escaped because a writer's own font name can hold any
// character.
std::string runFonts(const DocxFont& font) {
  std::string name = xmlAttribute(font.name);
  return "<w:rFonts w:ascii=\"" + name + "\" w:hAnsi=\"" + name + "\" w:cs=\"" + name + "\"/>";
}

// `before` and `after` are in twentieths of a point and `halfPoints` in half points: 480, 240 and
// 36 mean 24 pt above, 12 pt below and 18 pt type. Outline levels count from 0, hence level - 1.
// The zero first-line indent cancels the one inherited from Normal, and keepNext holds the heading
// on the same page as the paragraph after it.
std::string headingStyle(int level, const DocxFont& font, int before, int after, int halfPoints) {
  std::string n = std::to_string(level);
  return "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + n + "\"><w:name w:val=\"heading " +
         n + "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:pPr><w:keepNext/>" +
         "<w:spacing w:before=\"" + std::to_string(before) + "\" w:after=\"" +
         std::to_string(after) + "\"/><w:ind w:firstLine=\"0\"/><w:outlineLvl w:val=\"" +
         std::to_string(level - 1) + "\"/></w:pPr><w:rPr>" + runFonts(font) +
         "<w:b/><w:sz w:val=\"" + std::to_string(halfPoints) + "\"/></w:rPr></w:style>";
}

// Without xml:space="preserve", a reader may drop the spaces at the start and end of the line.
std::string paragraphRuns(const std::u16string& line) {
  std::string out = "<w:p><w:r><w:t xml:space=\"preserve\">";
  appendXmlText(out, line);
  return out + "</w:t></w:r></w:p>";
}

}  // namespace

// The whole string must match, so anything but these five codes, including an empty one, takes the
// last return.
std::string_view docxLocale(std::string_view language) {
  if (language == "fr") return "fr-FR";
  if (language == "de") return "de-DE";
  if (language == "es") return "es-ES";
  if (language == "it") return "it-IT";
  if (language == "pt") return "pt-PT";
  return "en-US";
}

Metrics metricsFor(const BookStyle& style, const Preset& preset, std::string_view language) {
  Metrics m;
  m.body = fontOf(resolveElement(style, "paragraph").font);
  m.heading1 = fontOf(resolveElement(style, "chapterTitle").font);
  m.heading2 = fontOf(resolveElement(style, "sceneTitle").font);
  // A spacing set by the preset wins; only without one does the preset's id decide between double
  // and one and a half lines.
  m.lineSpacing = preset.lineSpacing                        ? *preset.lineSpacing
                  : preset.id == "manuscript-standard-docx" ? 2.0
                                                            : 1.5;
  m.locale = std::string(docxLocale(language));
  return m;
}

// Lists a content type for each part of the package. A part left out here would count as plain
// application/xml through the Default entry, and Word would not recognise it, so a new part needs
// its line here as well as its relationship and its zip entry.
std::string contentTypes(const Parts& parts) {
  std::string out(kDeclaration);
  out +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  out += override("word/document.xml", kTypeMain);
  out += override("word/styles.xml",
                  "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
  out += override("word/fontTable.xml",
                  "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml");
  out +=
      override("docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
  constexpr std::string_view kHeader =
      "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";
  // The header flag stands for two files, the running head and the empty header of the title page.
  if (parts.header)
    out += override("word/header1.xml", kHeader) + override("word/header2.xml", kHeader);
  if (parts.footnotes) {
    out += override("word/footnotes.xml",
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml");
  }
  if (parts.comments) {
    out += override("word/comments.xml",
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml");
  }
  if (parts.footer) {
    out += override("word/footer1.xml",
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml");
  }
  return out + "</Types>";
}

std::string packageRelationships() {
  std::string out(kDeclaration);
  out += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  out += relationship("rId1", "officeDocument", "word/document.xml");
  // Written by hand because the core properties type lies under the package namespace, which
  // relationship() cannot produce from kRelBase.
  out +=
      "<Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
      "core-properties\" Target=\"docProps/core.xml\"/>";
  return out + "</Relationships>";
}

// Targets are relative to the word folder, where document.xml lies. The ids need only be unique,
// so gaps do no harm, but rId9, rId12 and rId13 are quoted by sectionProperties in the body writer
// and must change in both places.
std::string documentRelationships(const Parts& parts) {
  std::string out(kDeclaration);
  out += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  out += relationship("rId1", "styles", "styles.xml");
  out += relationship("rId2", "fontTable", "fontTable.xml");
  if (parts.header) out += relationship("rId9", "header", "header1.xml");
  if (parts.footnotes) out += relationship("rId10", "footnotes", "footnotes.xml");
  if (parts.comments) out += relationship("rId11", "comments", "comments.xml");
  if (parts.footer) out += relationship("rId12", "footer", "footer1.xml");
  // The submission's title page has a header of its own, empty.
  if (parts.header) out += relationship("rId13", "header", "header2.xml");
  return out + "</Relationships>";
}

std::string stylesPart(const Metrics& m, bool synopsis) {
  std::string out = wordRoot("styles");
  // With lineRule "auto", Word counts spacing in 240ths of a line: 1.5 lines give 360 and 2.0 give
  // 480.
  int line = static_cast<int>(std::lround(m.lineSpacing * 240));
  // Normal is the base of all the other styles. Size 24 is 12 pt in half points, and the
  // first-line indent of 720 is half an inch, which centred or flush paragraphs must set back to
  // 0.
  out +=
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
      "w:val=\"Normal\"/><w:pPr><w:widowControl/><w:spacing w:line=\"" +
      std::to_string(line) + "\" w:lineRule=\"auto\"/><w:ind w:firstLine=\"720\"/></w:pPr><w:rPr>" +
      runFonts(m.body) + "<w:sz w:val=\"24\"/><w:lang w:val=\"" + m.locale +
      "\"/></w:rPr></w:style>";
  out += headingStyle(1, m.heading1, 480, 240, 36);
  out += headingStyle(2, m.heading2, 360, 180, 30);
  // The third level has no font of its own and shares the scene title's.
  out += headingStyle(3, m.heading2, 240, 120, 26);
  // The contents entries in the body name these styles, TOC1 to TOC3, so the ids must stay as they
  // are.
  for (int level = 1; level <= 3; ++level) {
    std::string n = std::to_string(level);
    out += "<w:style w:type=\"paragraph\" w:styleId=\"TOC" + n + "\"><w:name w:val=\"toc " + n +
           "\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:ind w:firstLine=\"0\"/></w:pPr></w:style>";
  }
  // Written only when the body holds a synopsis paragraph, which the caller knows once all the
  // blocks are written.
  if (synopsis) {
    out +=
        "<w:style w:type=\"paragraph\" w:styleId=\"Synopsis\"><w:name w:val=\"Synopsis\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:pPr><w:ind w:firstLine=\"0\"/></w:pPr><w:rPr><w:i/>"
        "</w:rPr></w:style>";
  }
  return out + "</w:styles>";
}

std::string fontTablePart(const Metrics& m) {
  std::string out = wordRoot("fonts");
  std::vector<DocxFont> seen;
  for (const DocxFont* font : {&m.body, &m.heading1, &m.heading2}) {
    bool again = false;
    // Fonts are compared by name alone, so a family shared by body and headings is listed once, as
    // it was first met.
    for (const DocxFont& s : seen) again = again || s.name == font->name;
    if (again) continue;
    seen.push_back(*font);
    out += "<w:font w:name=\"" + xmlAttribute(font->name) + "\"><w:family w:val=\"" + font->family +
           "\"/><w:pitch w:val=\"" + (font->family == "modern" ? "fixed" : "variable") +
           "\"/></w:font>";
  }
  return out + "</w:fonts>";
}

std::string corePart(const BookIdentity& identity) {
  std::string out(kDeclaration);
  out +=
      "<cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>";
  appendXmlText(out, identity.title);
  out += "</dc:title>";
  std::string author = identity.author;
  // For a blank author the first search finds nothing and returns npos, so the erase empties the
  // string. The second search then returns npos too, and npos + 1 wraps to 0, which is a valid
  // start for erasing an empty string.
  author.erase(0, author.find_first_not_of(" \t\n"));
  author.erase(author.find_last_not_of(" \t\n") + 1);
  if (!author.empty()) {
    out += "<dc:creator>";
    appendXmlText(out, author);
    out += "</dc:creator>";
  }
  out += "<dc:language>";
  // This is the book's own language code, not the locale that docxLocale derives for the styles.
  appendXmlText(out, identity.language);
  return out + "</dc:language></cp:coreProperties>";
}

// Returns bare runs, so the caller must place them inside a paragraph. No stored result is
// written; the reader works out the number for each page.
std::string pageFieldRuns() {
  return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
         "xml:space=\"preserve\"> PAGE </w:instrText></w:r><w:r><w:fldChar "
         "w:fldCharType=\"end\"/></w:r>";
}

std::string headerPart(std::string_view author, std::string_view title) {
  std::string head;
  // Blank pieces are skipped and the slash is added only between two that remain: "Author" and
  // "Title" give "Author / Title", and one alone stands without a slash.
  for (std::string_view piece : {author, title}) {
    std::string text(piece);
    text.erase(0, text.find_first_not_of(" \t\n"));
    text.erase(text.find_last_not_of(" \t\n") + 1);
    if (text.empty()) continue;
    if (!head.empty()) head += " / ";
    head += text;
  }
  std::string out = wordRoot("hdr");
  out += "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t xml:space=\"preserve\">";
  // The added space parts the text from the page number, as in "Author / Title 3".
  appendXmlText(out, head + " ");
  return out + "</w:t></w:r>" + pageFieldRuns() + "</w:p></w:hdr>";
}

// A header needs at least one paragraph to be valid, so even the empty one holds `<w:p/>`.
std::string emptyHeaderPart() { return wordRoot("hdr") + "<w:p/></w:hdr>"; }

std::string footerPart() {
  return wordRoot("ftr") +
         "<w:p><w:pPr><w:ind w:firstLine=\"0\"/><w:jc w:val=\"center\"/></w:pPr>" +
         pageFieldRuns() + "</w:p></w:ftr>";
}

std::string footnotesPart(const std::vector<std::string>& noteRuns) {
  std::string out = wordRoot("footnotes");
  // Ids -1 and 0 go to the two separator notes, which leaves the numbers from 1 for real notes.
  out +=
      "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p>"
      "</w:footnote><w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r>"
      "<w:continuationSeparator/></w:r></w:p></w:footnote>";
  for (std::size_t i = 0; i < noteRuns.size(); ++i) {
    // The id i + 1 must equal the number that the body writes in its footnoteReference, so the
    // order of `noteRuns` matters.
    out += "<w:footnote w:id=\"" + std::to_string(i + 1) +
           "\"><w:p><w:pPr><w:ind w:firstLine=\"0\"/></w:pPr><w:r><w:rPr><w:vertAlign "
           "w:val=\"superscript\"/></w:rPr><w:footnoteRef/></w:r>" +
           noteRuns[i] + "</w:p></w:footnote>";
  }
  return out + "</w:footnotes>";
}

std::string commentsPart(const std::vector<Comment>& comments, std::string_view author) {
  std::string out = wordRoot("comments");
  std::string name = xmlAttribute(author);
  for (std::size_t i = 0; i < comments.size(); ++i) {
    // The id is the position in the list, from 0, and the body's comment ranges use the same
    // positions. Reordering the list would attach comments to the wrong lines.
    out += "<w:comment w:id=\"" + std::to_string(i) + "\" w:author=\"" + name + "\">";
    for (const std::u16string& line : comments[i].lines) out += paragraphRuns(line);
    // A comment without lines still gets a paragraph, as Word expects one in every comment.
    if (comments[i].lines.empty()) out += "<w:p/>";
    out += "</w:comment>";
  }
  return out + "</w:comments>";
}

}  // namespace velisk::exporter::docx
