// The EPUB package around the rendered chapters, and its self-check.
#include "export/epub_writer.h"

#include <libxml/parser.h>
#include <zip.h>

#include <ctime>
#include <map>
#include <memory>
#include <set>

#include "export/book_pages.h"
#include "export/xml_text.h"
#include "export/zip_writer.h"
#include "model/markup.h"

namespace velisk::exporter {
namespace {

// A fixed date for the archive's entries, so that the time of the export doesn't change them. The
// book's own time goes into dcterms:modified.
constexpr ZipStamp kEpubStamp{2000, 1, 1};
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Left open on purpose: htmlOpen adds the language attributes and the closing bracket. The epub
// prefix must be declared here because the contents page uses epub:type.
constexpr std::string_view kHtmlOpen =
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\"";

// For text between tags; values inside quotes go through xmlAttribute instead.
std::string escaped(std::string_view text) {
  std::string out;
  appendXmlText(out, text);
  return out;
}

// Broken down with gmtime_r, not local time, because the literal Z in the format declares UTC.
// 1767323045 seconds gives 2026-01-02T03:04:05Z: 20 characters and the ending null, which fit in
// the buffer.
std::string utcStamp(std::chrono::system_clock::time_point when) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The EPUB title: the Manuscript's title when not empty (even "Manuscript"),
// else "Velisk".
std::string epubTitle(const model::Project& project) {
  const model::Node* root = project.node(project.rootId);
  std::string title = root ? root->title : "";
  // For a title of blanks alone the search gives npos and the whole string is erased. On the next
  // line npos + 1 then wraps to 0, which erases nothing more from the empty string.
  title.erase(0, title.find_first_not_of(" \t\n"));
  title.erase(title.find_last_not_of(" \t\n") + 1);
  return title.empty() ? "Velisk" : title;
}

std::string plain(std::string_view text) {
  return model::utf16ToUtf8(model::plainText(model::utf8ToUtf16(text)));
}

// An empty text counts as blank too. Only these four ASCII characters are blanks, so a no-break
// space counts as text.
bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t\n\r") == std::string::npos;
}

// The contents entry of a chapter: its title as plain text; for a blank
// title its label, else the chapter word and its position.
std::string contentsText(const Chapter& chapter, std::size_t position, std::string_view language) {
  // The blank test runs on the plain text, since that is what the reader would see. The last
  // fallback always has words, so no link in the contents is empty: an untitled, unlabelled third
  // chapter in French gives "Chapitre 3".
  std::string title = plain(chapter.title);
  if (!isBlank(title)) return title;
  if (chapter.label && !isBlank(*chapter.label)) return *chapter.label;
  return std::string(headingVocabulary(language).chapterWord) + " " + std::to_string(position);
}

// What headingFonts found: the faces go to the style sheet, the files to the manifest and the
// archive. The files also hold the licences, so there can be more of them than faces. Both are
// empty when nothing is embedded.
struct Embedding {
  std::vector<EmbeddedFace> faces;
  std::vector<std::pair<std::string, std::string>> files;  // path under OEBPS/, bytes
};

// The heading fonts: all of them or none.
Embedding headingFonts(const BookStyle& style, const FontFileReader& read) {
  std::vector<std::pair<std::string, EmbeddedFace>> wanted;
  std::vector<std::string> licences;
  // Holds font and licence paths alike. Two titles in the same font and weight ask for one file;
  // the same font in two weights asks for two files but one licence.
  std::set<std::string> seen;
  for (const char* element : {"chapterTitle", "sceneTitle"}) {
    ResolvedElement e = resolveElement(style, element);
    const ShippedFont* font = findShippedFont(e.font);
    if (!font || font->family.empty()) continue;
    // A style that doesn't say whether it is bold counts as regular, so the path ends in
    // latin-400-normal.ttf.
    int weight = e.fields.bold.value_or(false) ? 700 : 400;
    std::string path =
        "fonts/" + std::string(font->id) + "/latin-" + std::to_string(weight) + "-normal.ttf";
    if (seen.insert(path).second)
      wanted.push_back({path, {std::string(font->family), weight, path}});
    std::string licence = "fonts/" + std::string(font->id) + "/OFL.txt";
    if (seen.insert(licence).second) licences.push_back(licence);
  }
  Embedding embedding;
  // Without a reader no font can be fetched, and the book is written without embedded fonts rather
  // than refused.
  if (wanted.empty() || !read) return embedding;
  for (const auto& [path, face] : wanted) {
    std::optional<std::string> bytes = read(path);
    // Returns a fresh, empty result, which drops the fonts already read. The style sheet then
    // never names a face whose file is absent from the package.
    if (!bytes) return {};
    embedding.faces.push_back(face);
    embedding.files.push_back({path, std::move(*bytes)});
  }
  // A font isn't shipped without its licence: one unreadable licence also gives up all the fonts.
  for (const std::string& path : licences) {
    std::optional<std::string> bytes = read(path);
    if (!bytes) return {};
    embedding.files.push_back({path, std::move(*bytes)});
  }
  return embedding;
}

std::string packageDocument(const BookIdentity& identity, const std::string& title,
                            const Embedding& fonts, std::size_t chapters,
                            const std::string& modified) {
  // Decides both the ibooks prefix and the specified-fonts property below. The two go together, as
  // the property's name is only defined when the prefix is declared.
  bool embedded = !fonts.files.empty();
  std::string opf(kDeclaration);
  opf +=
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
      "unique-identifier=\"pub-id\"";
  if (embedded)
    opf +=
        " prefix=\"ibooks: "
        "http://vocabulary.itunes.apple.com/rdf/ibooks/vocabulary-extensions-1.0/\"";
  opf += ">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
  opf += "<dc:identifier id=\"pub-id\">" + escaped(identity.identifier) + "</dc:identifier>\n";
  opf += "<dc:title>" + escaped(title) + "</dc:title>\n";
  // The author is optional and left out when blank. The identifier, title and language are written
  // in every case, and the self-check looks for all three.
  if (!isBlank(identity.author))
    opf += "<dc:creator>" + escaped(identity.author) + "</dc:creator>\n";
  opf += "<dc:language>" + escaped(identity.language) + "</dc:language>\n";
  opf += "<meta property=\"dcterms:modified\">" + modified + "</meta>\n";
  if (embedded) opf += "<meta property=\"ibooks:specified-fonts\">true</meta>\n";
  opf += "</metadata>\n<manifest>\n";
  // The "nav" property is how an EPUB 3 reader finds the contents page; the file name alone means
  // nothing to it.
  opf +=
      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
      "properties=\"nav\"/>\n";
  opf += "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n";
  // Ids follow the position in the list, licences included: one font with its licence gives font1
  // as font/ttf and font2 as text/plain.
  for (std::size_t i = 0; i < fonts.files.size(); ++i) {
    const std::string& path = fonts.files[i].first;
    opf += "<item id=\"font" + std::to_string(i + 1) + "\" href=\"" + xmlAttribute(path) +
           "\" media-type=\"" + (path.ends_with(".ttf") ? "font/ttf" : "text/plain") + "\"/>\n";
  }
  // The names chap1 to chapN are built separately here, in navDocument and in writeEpub. A change
  // to the pattern or to the count from 1 must be made in all three.
  for (std::size_t n = 1; n <= chapters; ++n) {
    std::string id = "chap" + std::to_string(n);
    opf += "<item id=\"" + id + "\" href=\"" + id +
           ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
  }
  opf += "</manifest>\n<spine>\n";
  // The spine sets the reading order, and each idref must repeat a manifest id from the loop
  // above.
  for (std::size_t n = 1; n <= chapters; ++n) {
    opf += "<itemref idref=\"chap" + std::to_string(n) + "\"/>\n";
  }
  return opf + "</spine>\n</package>\n";
}

std::string htmlOpen(std::string_view language) {
  std::string lang = xmlAttribute(language);
  return std::string(kDeclaration) + std::string(kHtmlOpen) + " lang=\"" + lang + "\" xml:lang=\"" +
         lang + "\">\n";
}

std::string navDocument(const std::vector<Chapter>& chapters, const std::string& title,
                        std::string_view language) {
  std::string nav = htmlOpen(language);
  nav += "<head><title>" + escaped(title) +
         "</title></head>\n<body>\n<nav epub:type=\"toc\">\n<h1>" +
         escaped(headingVocabulary(language).contents) + "</h1>\n<ol>\n";
  // The index starts at 0, but file names and the position shown to the reader start at 1.
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    nav += "<li><a href=\"chap" + std::to_string(i + 1) + ".xhtml\">" +
           escaped(contentsText(chapters[i], i + 1, language)) + "</a></li>\n";
  }
  return nav + "</ol>\n</nav>\n</body>\n</html>\n";
}

std::string chapterDocument(const Chapter& chapter, const BookStyle& style,
                            std::string_view language) {
  std::string title = plain(chapter.title);
  std::string doc = htmlOpen(language);
  // The head's title must not be empty, so a blank one becomes "Velisk", unlike the contents
  // entry, which falls back on the label or number. The output of renderChapter is markup already
  // and is added unescaped.
  doc += "<head><title>" + escaped(isBlank(title) ? "Velisk" : title) +
         "</title><link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/></head>\n<body>\n";
  return doc + renderChapter(chapter, style) + "</body>\n</html>\n";
}

// Gives for example "malformed_xhtml (OEBPS/chap1.xhtml), spine_unknown_idref (x)".
std::string problemsText(const std::vector<EpubProblem>& problems) {
  std::string text;
  for (const EpubProblem& p : problems) {
    if (!text.empty()) text += ", ";
    text += p.code + " (" + p.where + ")";
  }
  return text;
}

}  // namespace

// Compiles the book, drops its empty chapters, gathers the fonts, builds each document as an
// archive entry, then zips them and reads the result back through epubStructureProblems. A failed
// compile or zip passes on its own status; a book with nothing in it or with a structural problem
// is an error, so the caller never gets a faulty package.
Result<std::string> writeEpub(const model::Project& project, const CompileRequest& request,
                              const EpubOptions& options) {
  Result<CompiledBook> compiled = compileBook(project, request);
  if (!compiled.isOk()) return compiled.status();
  const CompiledBook& book = *compiled;
  std::vector<Chapter> chapters;
  for (const Chapter& chapter : book.chapters) {
    // Chapters are numbered after this step, so a dropped one leaves no gap. A title of spaces
    // isn't empty and keeps its chapter; contentsText then finds words for it.
    if (!chapter.title.empty() || !chapter.blocks.empty()) chapters.push_back(chapter);
  }
  if (chapters.empty()) return Status::invalidArgument(kEpubEmpty);
  const std::string& language = book.identity.language;
  const std::string title = epubTitle(project);
  Embedding fonts = headingFonts(book.style, options.fonts);
  BookCssOptions css;
  // Comes from the same result as the files added below, so the style sheet and the package agree
  // on which fonts are there.
  css.embedded = fonts.faces;
  std::string modified = utcStamp(options.modified.value_or(std::chrono::system_clock::now()));

  std::vector<ZipEntry> entries;
  // The EPUB container format wants this entry first and uncompressed, so that the file type can
  // be read at a fixed place in the archive. Keep it ahead of the others.
  entries.push_back({"mimetype", "application/epub+zip", /*deflate=*/false});
  // Readers look at this fixed path to learn where the package document is, so its full-path must
  // match the name of the next entry.
  entries.push_back(
      {"META-INF/container.xml",
       std::string(kDeclaration) +
           "<container version=\"1.0\" "
           "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
           "<rootfile full-path=\"OEBPS/content.opf\" "
           "media-type=\"application/oebps-package+xml\"/></rootfiles></container>\n"});
  entries.push_back({"OEBPS/content.opf",
                     packageDocument(book.identity, title, fonts, chapters.size(), modified)});
  entries.push_back({"OEBPS/nav.xhtml", navDocument(chapters, title, language)});
  entries.push_back({"OEBPS/style.css", bookCss(book.style, "epub", css)});
  for (auto& [path, bytes] : fonts.files) entries.push_back({"OEBPS/" + path, bytes});
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    entries.push_back({"OEBPS/chap" + std::to_string(i + 1) + ".xhtml",
                       chapterDocument(chapters[i], book.style, language)});
  }
  Result<std::string> zip = writeZip(entries, kEpubStamp);
  if (!zip.isOk()) return zip.status();
  std::vector<EpubProblem> problems = epubStructureProblems(*zip);
  if (!problems.empty())
    return Status::corruption(std::string(kEpubStructure) + problemsText(problems));
  return zip;
}

namespace {

// The entries of an archive by name; empty when it cannot be read.
std::map<std::string, std::string> readEntries(const std::string& bytes) {
  std::map<std::string, std::string> entries;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip reads straight from it, so the bytes must
  // outlive the archive, which is closed before this function returns.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) return entries;
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!zip) {
    // Opening takes over the source only when it succeeds; after a failure it still has to be
    // freed here.
    zip_source_free(source);
    return entries;
  }
  // Discarding closes the archive without writing anything back, on every way out, and frees the
  // source with it.
  std::unique_ptr<zip_t, decltype(&zip_discard)> owned(zip, &zip_discard);
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t stat;
    // An entry that can't be read is passed over, so the checks treat it as absent.
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0) continue;
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    if (!file) continue;
    std::string text(static_cast<std::size_t>(stat.size), '\0');
    zip_int64_t read = zip_fread(file, text.data(), stat.size);
    zip_fclose(file);
    // The read may return fewer bytes than the stated size; the rest of the buffer is only zero
    // filling and is cut off.
    if (read >= 0) entries[stat.name] = text.substr(0, static_cast<std::size_t>(read));
  }
  return entries;
}

using XmlDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// A strict parse: any error, no network, no entity expansion.
XmlDoc parseStrict(const std::string& text) {
  // Without the recover option libxml2 returns null for a text that isn't well formed, and callers
  // test for that. The NOERROR and NOWARNING options only silence its messages.
  return XmlDoc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                &xmlFreeDoc);
}

// A missing attribute and an empty one both give "". xmlGetProp hands over a copy, which must be
// released with xmlFree.
std::string attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return "";
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

// The type is tested first, which passes over the text nodes between tags. The name is compared
// without its prefix.
bool named(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE &&
         std::string_view(reinterpret_cast<const char*>(node->name)) == name;
}

// Returns the first match, and accepts a null parent so that calls can be chained: a package
// without a manifest gives null, and the loop over its items doesn't run.
xmlNode* child(xmlNode* parent, const char* name) {
  for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next) {
    if (named(n, name)) return n;
  }
  return nullptr;
}

// Goes by the prefix "dc" and the presence of the element, not by its content.
bool hasDcChild(xmlNode* metadata, const char* name) {
  for (xmlNode* n = metadata ? metadata->children : nullptr; n; n = n->next) {
    if (named(n, name) && n->ns && n->ns->prefix &&
        std::string_view(reinterpret_cast<const char*>(n->ns->prefix)) == "dc") {
      return true;
    }
  }
  return false;
}

// Turns an href into an entry name of the archive. The folder is empty or ends in a slash:
// "OEBPS/" with "../fonts/./a.ttf" gives "fonts/a.ttf".
std::string resolved(std::string_view folder, std::string_view href) {
  std::vector<std::string> parts;
  std::string path = std::string(folder) + std::string(href);
  std::size_t start = 0;
  // Runs one step past the end, where the end acts as a last slash; otherwise the final part would
  // be lost.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(start, i - start);
    start = i + 1;
    if (part == "..") {
      // A ".." with nothing left to climb out of is ignored.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : "/") + part;
  return out;
}

void checkPackage(const std::string& name, const std::string& text,
                  const std::map<std::string, std::string>& entries,
                  std::vector<EpubProblem>& problems) {
  XmlDoc doc = parseStrict(text);
  if (!doc) {
    problems.push_back({"malformed_xhtml", name});
    return;
  }
  xmlNode* package = xmlDocGetRootElement(doc.get());
  xmlNode* metadata = child(package, "metadata");
  for (const char* field : {"identifier", "title", "language"}) {
    if (!hasDcChild(metadata, field))
      problems.push_back({"missing_metadata", std::string("dc:") + field});
  }
  // Manifest hrefs are relative to the package's folder: "OEBPS/content.opf" gives "OEBPS/". With
  // no slash, npos + 1 wraps to 0 and the folder is empty.
  std::string folder = name.substr(0, name.rfind('/') + 1);
  std::set<std::string> ids;
  static const std::set<std::string> kImages = {"image/png", "image/jpeg", "image/gif",
                                                "image/svg+xml"};
  for (xmlNode* item = child(child(package, "manifest"), "item"); item; item = item->next) {
    if (!named(item, "item")) continue;
    std::string id = attribute(item, "id"), href = attribute(item, "href");
    std::string type = attribute(item, "media-type");
    // Recorded even if its file turns out to be missing, so that the spine check doesn't report
    // the same item again. This loop must finish before the spine is read.
    ids.insert(id);
    if (href.empty() || !entries.count(resolved(folder, href))) {
      problems.push_back({"manifest_missing_file", href.empty() ? id : href});
    }
    if (type.rfind("image/", 0) == 0 && !kImages.count(type))
      problems.push_back({"unsupported_image_type", href});
  }
  // Each reference must name an id gathered above; an itemref without an idref is looked up as "".
  for (xmlNode* ref = child(child(package, "spine"), "itemref"); ref; ref = ref->next) {
    if (named(ref, "itemref") && !ids.count(attribute(ref, "idref"))) {
      problems.push_back({"spine_unknown_idref", attribute(ref, "idref")});
    }
  }
}

}  // namespace

// Goes through the entries in name order. Package documents get the full check; other XHTML and
// HTML files only have to parse. An empty result means no problem was found.
std::vector<EpubProblem> epubStructureProblems(const std::string& bytes) {
  std::vector<EpubProblem> problems;
  std::map<std::string, std::string> entries = readEntries(bytes);
  bool package = false;
  for (const auto& [name, text] : entries) {
    if (name.ends_with(".opf")) {
      package = true;
      checkPackage(name, text, entries, problems);
    } else if ((name.ends_with(".xhtml") || name.ends_with(".html")) && !parseStrict(text)) {
      problems.push_back({"malformed_xhtml", name});
    }
  }
  // An archive that can't be read has no entries and so ends up here too, rather than passing as
  // sound. This problem goes to the front of the list.
  if (!package)
    problems.insert(problems.begin(), {"manifest_missing_file", "aucun .opf dans le paquet"});
  return problems;
}

}  // namespace velisk::exporter
