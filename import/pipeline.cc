// Recognition and the sources of text, archives and folders.
#include "import/pipeline.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "import/markdown.h"
#include "import/names.h"
#include "import/plain.h"
#include "import/scriv.h"
#include "import/tree_archive.h"
#include "model/markup.h"
#include "model/word_count.h"

namespace velisk::import {
namespace {

// Works out what a file, folder, drop or paste holds and turns it into one import source. Names
// and leading bytes choose the route: archives are opened and sniffed by their entry names, known
// formats go to readers in a registry, and the rest is decoded as text. A folder on disk is walked
// into a list of files and then, unless it is a Scrivener project, handled like a drop. Results
// have three outcomes that callers keep apart: a failed status, an empty optional when nothing
// readable was found, and a source, which may itself be marked unsupported.
bool endsWithCi(std::string_view s, std::string_view suffix) {
  // Only s is lowered, so the suffix has to be passed in lower case.
  return s.size() >= suffix.size() && asciiLower(s.substr(s.size() - suffix.size())) == suffix;
}

std::string replaceSeparators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 3) == "\xE2\x80\xA9") {  // U+2029
      out += "\n\n";
      // Both separators are three bytes long in UTF-8; two are skipped here and the third by the
      // loop's own step.
      i += 2;
    } else if (text.substr(i, 3) == "\xE2\x80\xA8") {  // U+2028
      out += '\n';
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A file with no folder gives "", which the callers that collect first segments count as a value
// of its own. One loose file next to "Book/a.md" therefore means there is no shared folder.
std::string firstSegment(std::string_view path) {
  std::size_t slash = path.find('/');
  return slash == std::string_view::npos ? "" : std::string(path.substr(0, slash));
}

std::string folderOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? "" : std::string(path.substr(0, slash));
}

std::string withoutExtension(std::string_view name) {
  // A dot in first place belongs to the name, so ".notes" stays whole, while "a.b.md" becomes
  // "a.b".
  std::size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

bool isMarkdownOrText(std::string_view path) {
  return endsWithCi(path, ".md") || endsWithCi(path, ".markdown") || endsWithCi(path, ".txt");
}

// Matches only a text lying directly in the bundle folder: "Trip.textbundle/text.md" does,
// "Trip.textbundle/assets/text.md" does not.
bool isBundleText(std::string_view path) {
  std::string low = asciiLower(path);
  for (std::string_view bundle : {".textbundle/", ".textpack/"}) {
    for (std::string_view name :
         {"text.md", "text.markdown", "text.txt", "text.mdown", "text.mkd"}) {
      std::string tail = std::string(bundle) + std::string(name);
      if (low.ends_with(tail)) return true;
    }
  }
  return false;
}

bool isBundleName(std::string_view base) {
  std::string low = asciiLower(base);
  return low == "text.md" || low == "text.markdown" || low == "text.mdown" || low == "text.mkd" ||
         low == "text.txt";
}

// Decides which files of a dropped or walked folder are looked at further. The three JSON names
// must match in exact case, while the extensions and bundle names are compared in lower case.
bool keptInDrop(std::string_view path) {
  std::string low = asciiLower(path);
  std::string_view base = baseName(path);
  bool treeFile = base == "annotations.json" || base == "book.json" || base == "book-style.json";
  return isMarkdownOrText(path) || low.ends_with(".scrivx") || treeFile ||
         low.find(".textbundle/text.") != std::string::npos ||
         low.find(".textpack/text.") != std::string::npos;
}

std::string bundleTitle(std::string_view folderName) {
  std::string name(folderName);
  for (std::string_view ext : {".textbundle", ".textpack"}) {
    if (endsWithCi(name, ext)) name.resize(name.size() - ext.size());
  }
  return titleFromFileName(name);
}

// The folders a file sits in, the first `skip` segments left out, each name
// NFC without its Notion identifier ("Book/Part 1/a.md", 1 -> "Part 1").
std::string foldersOf(std::string_view path, std::size_t skip) {
  std::string out;
  std::size_t index = 0;
  while (true) {
    std::size_t slash = path.find('/');
    if (slash == std::string_view::npos) break;
    std::string_view part = path.substr(0, slash);
    path.remove_prefix(slash + 1);
    // Empty parts are passed over before the skip is counted. "/Book/Part 1/a.md" with a skip of 1
    // therefore still loses "Book", not the nothing in front of the first slash.
    if (part.empty() || index++ < skip) continue;
    if (!out.empty()) out += '/';
    out += stripNotionId(nfcName(part));
  }
  return out;
}

// Files in code-unit order of their folders and names.
void sortFiles(std::vector<MarkdownFile>& files) {
  // The sort is stable, so files equal in folder and name stay in the order in which the caller
  // added them.
  std::stable_sort(files.begin(), files.end(), [](const MarkdownFile& a, const MarkdownFile& b) {
    return std::tie(a.folder, a.name) < std::tie(b.folder, b.name);
  });
}

// ---- Archives of Markdown files and TextBundles.

ReadResult markdownFilesFromArchive(ZipArchive& archive, const std::vector<std::string>& names,
                                    std::string_view title) {
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    if (endsWithCi(name, ".md") || endsWithCi(name, ".markdown")) paths.push_back(name);
  }
  std::sort(paths.begin(), paths.end());
  if (paths.empty()) return std::optional<ImportSource>();
  ImportSource source;
  source.kind = SourceKind::kMarkdownBatch;
  std::set<std::string> firsts;
  for (const std::string& path : paths) firsts.insert(firstSegment(path));
  // One folder around everything names the whole import and is then left out of each file's own
  // folders. If nothing remains of its name, the title is used and the folders stay complete.
  std::string folder = firsts.size() == 1 ? stripNotionId(nfcName(*firsts.begin())) : "";
  for (const std::string& path : paths) {
    auto bytes = archive.read(path);
    if (!bytes) return bytes.status();
    // Both extensions end up as ".md", so "Part/One.markdown" becomes "One.md".
    source.files.push_back({stripNotionId(withoutExtension(nfcName(baseName(path)))) + ".md",
                            htmlCommentsAsNotes(decodeText(*bytes)),
                            foldersOf(path, folder.empty() ? 0 : 1)});
  }
  source.name = folder.empty() ? std::string(title) : folder;
  sortFiles(source.files);
  return std::optional<ImportSource>(std::move(source));
}

ReadResult textpackFromArchive(ZipArchive& archive, const std::vector<std::string>& names,
                               std::string_view title, const ReadContext& context) {
  std::vector<std::string> texts;
  std::int64_t assets = 0;
  for (const std::string& name : names) {
    if (isBundleName(baseName(name))) texts.push_back(name);
    std::string low = asciiLower(name);
    // The first test finds an assets folder at the top of the archive, the second one inside a
    // bundle.
    if (low.starts_with("assets/") || low.find("/assets/") != std::string::npos) ++assets;
  }
  std::sort(texts.begin(), texts.end());
  if (texts.empty()) return std::optional<ImportSource>();
  LossCounts losses{{std::string(kLossImages), assets}};
  // A single text becomes a document of its own, named after its bundle folder, or after the title
  // when it lies at the top. For "Drafts/Trip.textbundle/text.md" the name is made from "Trip".
  if (texts.size() == 1) {
    auto bytes = archive.read(texts[0]);
    if (!bytes) return bytes.status();
    std::string folder = folderOf(texts[0]);
    std::string name = folder.empty() ? std::string(title) : bundleTitle(nfcName(baseName(folder)));
    ImportSource source = textSource(name, decodeText(*bytes), "textpack", context);
    source.losses = losses;
    return std::optional<ImportSource>(std::move(source));
  }
  ImportSource source;
  source.kind = SourceKind::kMarkdownBatch;
  source.name = std::string(title);
  source.source = "textpack";
  if (assets > 0) source.losses = losses;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto bytes = archive.read(texts[i]);
    if (!bytes) return bytes.status();
    std::string folder = folderOf(texts[i]);
    // The texts all have much the same file name, so the bundle folder names each one. A text
    // outside a folder gets the title and its place in the sorted list, such as "Notes 2".
    std::string name = folder.empty() ? std::string(title) + " " + std::to_string(i + 1)
                                      : withoutExtension(nfcName(baseName(folder)));
    source.files.push_back({name + ".md", htmlCommentsAsNotes(decodeText(*bytes)), ""});
  }
  sortFiles(source.files);
  return std::optional<ImportSource>(std::move(source));
}

// The paths below a first segment that every path shares and that is not a
// positioned name ("My Book/01 Chapter/01 Scene.md" -> "01 Chapter/01 Scene.md").
std::vector<std::string> belowSharedTop(const std::vector<std::string>& paths, std::string& top) {
  // The top is dropped only when all paths share it. "My Book" has 7 characters, so cutting 8 from
  // "My Book/01 Chapter/01 Scene.md" also removes the slash.
  std::set<std::string> firsts;
  for (const std::string& path : paths) firsts.insert(firstSegment(path));
  top = firsts.size() == 1 ? *firsts.begin() : "";
  // A top such as "01 Chapter" is a part of the tree itself, so it has to stay in the paths;
  // "inbox" is kept for the same reason.
  bool positionedTop = top.size() > 2 && std::isdigit(static_cast<unsigned char>(top[0])) &&
                       std::isdigit(static_cast<unsigned char>(top[1]));
  if (top.empty() || top == "inbox" || positionedTop) {
    top.clear();
    return paths;
  }
  std::vector<std::string> out;
  for (const std::string& path : paths) out.push_back(path.substr(top.size() + 1));
  return out;
}

// The archive as a tree archive; `isTree` false when it is none.
ReadResult treeFromArchive(ZipArchive& archive, const std::vector<std::string>& names,
                           std::string_view title, bool& isTree) {
  std::string top;
  std::vector<std::string> paths = belowSharedTop(names, top);
  // Set before anything is read, so the caller can tell an archive that is no tree from a tree
  // that failed to read.
  isTree = isTreeArchive(paths);
  if (!isTree) return std::optional<ImportSource>();
  auto source = treeArchiveSource(
      paths,
      [&](const std::string& path) { return archive.read(top.empty() ? path : top + "/" + path); },
      top.empty() ? title : stripNotionId(nfcName(top)));
  if (!source) return source.status();
  return std::optional<ImportSource>(std::move(*source));
}

ImportSource unsupported(std::string_view name, std::string_view format) {
  ImportSource source;
  source.kind = SourceKind::kUnsupported;
  source.name = std::string(name);
  source.format = std::string(format);
  return source;
}

ReadResult readArchive(std::string_view name, std::string_view title, std::string_view bytes,
                       const ReadContext& context, const ReaderRegistry& registry) {
  auto archive = ZipArchive::open(bytes);
  if (!archive) {
    // A cap is a failure with its message; a damaged archive is nothing readable.
    if (archive.status().message().starts_with(kTooLargeMessage)) return archive.status();
    return std::optional<ImportSource>();
  }
  std::vector<std::string> names = archiveNames(*archive);
  bool isTree = false;
  // Tried before sniffing, since Markdown files in a tree archive could otherwise have it taken
  // for a plain batch. Once it is a tree, its result stands even when it is a failure.
  ReadResult tree = treeFromArchive(*archive, names, title, isTree);
  if (isTree) return tree;
  std::string kind = sniffArchive(names);
  if (kind.empty()) return std::optional<ImportSource>();
  if (kind == "markdown-files") return markdownFilesFromArchive(*archive, names, title);
  if (kind == "textpack") return textpackFromArchive(*archive, names, title, context);
  // A reader registered for the archive kind comes first and gets the archive already open. The
  // pointer refers to a local here, so it is valid only during the call. A reader found by
  // extension gets just the bytes.
  if (const ArchiveReader* reader = registry.byArchiveKind(kind)) {
    return (*reader)({std::string(name), std::string(title), &*archive, bytes, &context});
  }
  if (const FileReader* reader = registry.byExtension(kind)) {
    return (*reader)({std::string(name), std::string(title), bytes, &context});
  }
  return std::optional<ImportSource>(unsupported(title, kind));
}

// Extensions that recognizeFile hands straight to byExtension. The text ones, such as "md" and
// "txt", are missing on purpose of the flow: they skip the byte checks and are decoded as text.
constexpr std::string_view kByExtension[] = {"docx", "rtf", "html", "htm", "xhtml",    "fdx", "yw7",
                                             "yw6",  "zip", "epub", "odt", "textpack", "pdf"};

bool handledByExtension(std::string_view ext) {
  return std::find(std::begin(kByExtension), std::end(kByExtension), ext) != std::end(kByExtension);
}

// Looks for a reader by extension first, with "htm" and "xhtml" sharing the one for "html".
// Without a reader, bytes that form a zip still go to readArchive, so a "docx" can be recognized
// there by its entries; other bytes are answered as unsupported.
ReadResult byExtension(std::string_view name, std::string_view bytes, const ReadContext& context,
                       const ReaderRegistry& registry) {
  std::string title = titleFromFileName(name);
  std::string ext = extensionOf(name);
  if (ext != "zip" && ext != "textpack") {
    if (const FileReader* reader =
            registry.byExtension(ext == "htm" || ext == "xhtml" ? "html" : ext)) {
      return (*reader)({std::string(name), title, bytes, &context});
    }
    if (!looksLikeZip(bytes)) {
      // A kind whose reader is not built: answered as unsupported.
      return std::optional<ImportSource>(unsupported(title, ext));
    }
  }
  return readArchive(name, title, bytes, context, registry);
}

}  // namespace

// Cleans up a text and finds its name. The separators go first, then HTML comments become notes,
// then front matter is read, and only then may plain text be turned into Markdown, so a title in
// the front matter is known before the text is rewritten.
ImportSource textSource(std::string_view name, std::string_view rawText, std::string_view source,
                        const ReadContext& context) {
  std::string text = replaceSeparators(rawText);
  // A writer's remarks in HTML comments become their notes to self.
  if (source.empty() || source == "textpack") text = htmlCommentsAsNotes(text);
  FrontMatter fm = splitMarkdownFrontmatter(text);
  ImportSource out;
  out.kind = SourceKind::kMarkdown;
  out.source = std::string(source);
  // Used only as a test: the converted screenplay is dropped and the text stays as it is, which
  // also keeps it out of the plain-text conversion below.
  bool screenplay = fountainToMarkdown(normalizeNewlines(text)).has_value();
  std::optional<std::string> foundTitle;
  if (!screenplay) {
    PlainMarkdown plain = plainTextToMarkdown(text, context.frontMatterTitle);
    if (plain.headings > 0 || plain.gutenberg)
      out.plain = PlainInfo{plain.headings, plain.gutenberg};
    foundTitle = plain.title;
    text = std::move(plain.md);
  }
  std::optional<std::string> bookTitle =
      splitMarkdownTitle(screenplay ? splitMarkdownFrontmatter(text).body : text).title;
  std::string fmTitle;
  if (auto it = fm.meta.find("title"); it != fm.meta.end())
    fmTitle = std::string(trimView(it->second));
  // The first candidate that isn't blank wins: front matter, then the title found in the plain
  // text, then the one in the Markdown, then the given name. A file passed in as "Draft" whose
  // front matter says "The Well" is named "The Well".
  for (const std::optional<std::string>& candidate :
       {std::optional<std::string>(fmTitle), foundTitle, bookTitle,
        std::optional<std::string>(std::string(name))}) {
    if (candidate && !trimView(*candidate).empty()) {
      out.name = nfcName(trimView(*candidate));
      break;
    }
  }
  // Reads the text, so it has to come before the text is moved into the result.
  out.nodeMeta = openingMeta(text, context.frontMatterTitle);
  out.text = std::move(text);
  return out;
}

ImportSource structuredSource(std::string_view title, std::string_view markdown, int headingCount,
                              std::string_view sourceTag, std::string_view documentTitle,
                              const ReadContext& context) {
  std::string name(trimView(documentTitle).empty() ? title : documentTitle);
  // Without headings there is no structure to keep, so the text goes through the same title search
  // and clean-up as any plain text.
  if (headingCount == 0) return textSource(name, markdown, sourceTag, context);
  std::string text(markdown);
  // Reduces a title to lower-case words with single spaces, so that "The  Well!" and "the well"
  // compare equal. Bytes from 0x80 up are kept, as they belong to letters outside ASCII.
  auto simplify = [](std::string_view s) {
    std::string low = asciiLower(s), out;
    bool gap = false;
    for (char c : low) {
      if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) {
        if (gap && !out.empty()) out += ' ';
        gap = false;
        out += c;
      } else {
        gap = true;
      }
    }
    return out;
  };
  if (!documentTitle.empty() && text.starts_with("# ")) {
    std::size_t eol = text.find('\n');
    std::string first = text.substr(2, eol == std::string::npos ? std::string::npos : eol - 2);
    if (simplify(first) == simplify(documentTitle)) {
      // A first heading that only repeats the document's title is renamed to the front matter
      // heading rather than left as a chapter. The rest is taken from the line end on, so the
      // break after the heading survives.
      text = "# " + context.frontMatterTitle + (eol == std::string::npos ? "" : text.substr(eol));
    }
  }
  ImportSource out;
  out.kind = SourceKind::kMarkdown;
  out.name = nfcName(name);
  out.source = std::string(sourceTag);
  out.nodeMeta = openingMeta(text, context.frontMatterTitle);
  out.text = std::move(text);
  return out;
}

// Entry names without the clutter that operating systems add, in the archive's order. "__MACOSX"
// and a leading "._" rule a path out at any level, while ".DS_Store" and "Thumbs.db" do so only as
// the file name.
std::vector<std::string> archiveNames(const ZipArchive& archive) {
  std::vector<std::string> out;
  for (const std::string& name : archive.names()) {
    bool junk = false;
    std::string_view rest = name;
    while (!rest.empty()) {
      std::size_t slash = rest.find('/');
      std::string_view part = rest.substr(0, slash);
      bool last = slash == std::string_view::npos;
      junk |= part == "__MACOSX" || part.starts_with("._") ||
              (last && (part == ".DS_Store" || part == "Thumbs.db"));
      rest = last ? std::string_view() : rest.substr(slash + 1);
    }
    if (!junk) out.push_back(name);
  }
  return out;
}

// The order decides between kinds. Office and e-book containers are known by exact entry names and
// are tested before the loop, so a stray Markdown file inside one doesn't change the answer.
std::string sniffArchive(const std::vector<std::string>& names) {
  std::set<std::string> all(names.begin(), names.end());
  if (all.count("word/document.xml")) return "docx";
  if (all.count("META-INF/container.xml")) return "epub";
  if (all.count("content.xml") && (all.count("mimetype") || all.count("meta.xml"))) return "odt";
  bool info = false, text = false, markdown = false;
  for (const std::string& name : names) {
    // Returns at once, so a Scrivener project wins over any Markdown or bundle files next to it.
    if (endsWithCi(name, ".scrivx")) return "scriv";
    info |= baseName(name) == "info.json";
    text |= isBundleName(baseName(name));
    markdown |= endsWithCi(name, ".md") || endsWithCi(name, ".markdown");
  }
  // Both files are needed: an info.json alone says nothing, and a text.md alone is just a Markdown
  // file.
  if (info && text) return "textpack";
  if (markdown) return "markdown-files";
  return "";
}

// Goes from the surest sign to the weakest: size, then extension, then leading bytes, then text as
// the fallback. An empty result means the bytes are nothing readable, which is not a failure.
ReadResult recognizeFile(std::string_view name, std::string_view bytes, const ReadContext& context,
                         const ReaderRegistry& registry) {
  if (bytes.size() > kMaxInputBytes) {
    return Status::invalidArgument(std::string(kTooLargeMessage) + ": " + std::string(name));
  }
  std::string lowName = asciiLower(name);
  // Tested by name before the bytes are looked at, since a ".pages" file that is a zip would
  // otherwise be opened as an ordinary archive. The dot is part of the comparison, so "webpages"
  // is not caught.
  for (std::string_view format : {"pages", "doc", "gdoc"}) {
    if (lowName.ends_with("." + std::string(format))) {
      return std::optional<ImportSource>(
          unsupported(nfcName(withoutExtension(baseName(name))), format));
    }
  }
  std::string ext = extensionOf(name);
  if (handledByExtension(ext)) return byExtension(name, bytes, context, registry);
  // These names are taken at their word and skip the checks of the bytes below.
  bool textName = ext == "md" || ext == "markdown" || ext == "txt" || ext == "fountain";
  if (!textName) {
    if (looksLikeZip(bytes))
      return byExtension(std::string(name) + ".zip", bytes, context, registry);
    if (bytes.starts_with("%PDF-")) {
      return byExtension(std::string(name) + ".pdf", bytes, context, registry);
    }
    if (bytes.starts_with("{\\rtf")) {
      return byExtension(std::string(name) + ".rtf", bytes, context, registry);
    }
    // Bytes that are plainly not text (NUL bytes early on) are nothing readable.
    if (bytes.substr(0, 8192).find('\0') != std::string_view::npos &&
        !bytes.starts_with("\xFF\xFE") && !bytes.starts_with("\xFE\xFF")) {
      return std::optional<ImportSource>();
    }
  }
  return std::optional<ImportSource>(
      textSource(titleFromFileName(name), decodeText(bytes), "", context));
}

namespace {

// Here a folder was already taken for a project, so finding none is reported as an error and not
// as an empty result.
ReadResult scrivOrNotAProject(const std::string& folderName, const std::vector<ScrivFile>& files) {
  std::optional<ImportSource> source = scrivSource(folderName, files);
  if (!source) return Status::notFound(kNotScrivMessage);
  return source;
}

// A project among the files of a drop, or "unsupported" while no reader of
// projects is registered.
ReadResult scrivFromDrop(const std::string& folderName, const std::vector<DroppedFile>& dropped,
                         const ReaderRegistry& registry) {
  // The registry is asked only whether projects are supported; the reading itself is done by
  // scrivSource.
  if (!registry.byKind(SourceKind::kScriv)) {
    return std::optional<ImportSource>(unsupported(titleFromFileName(folderName), "scriv"));
  }
  std::vector<ScrivFile> files;
  // Goes through the whole drop, not the list readDrop kept, because that list was filtered by
  // other rules than isScrivFile.
  for (const DroppedFile& file : dropped) {
    std::string path = file.path;
    while (path.starts_with('/')) path.erase(0, 1);
    if (isScrivFile(path)) files.push_back({path, decodeText(file.bytes)});
  }
  return scrivOrNotAProject(folderName, files);
}

// A picked ".scriv" folder: its project's files, no link followed; a
// sub-folder or a file that cannot be opened is left out.
ReadResult scrivFromFolder(const std::string& path, const std::string& folderName,
                           const ReaderRegistry& registry) {
  if (!registry.byKind(SourceKind::kScriv)) {
    return std::optional<ImportSource>(unsupported(titleFromFileName(folderName), "scriv"));
  }
  WalkLimits limits;
  limits.skipUnreadableFolders = true;
  auto walked = walkFolder(path, limits, isScrivFile);
  if (!walked) return walked.status();
  std::vector<ScrivFile> files;
  for (const WalkedFile& file : *walked) {
    auto bytes = readFileCapped(file.fullPath, kMaxInputBytes, false);
    // Only an I/O error skips the file. Other failures, such as a file over the size cap, end the
    // read on the next line.
    if (!bytes && bytes.status().code() == StatusCode::kIOError) continue;
    if (!bytes) return bytes.status();
    // The folder name is put in front so that the paths have the same shape as those of a drop.
    files.push_back({folderName + "/" + file.path, decodeText(*bytes)});
  }
  return scrivOrNotAProject(folderName, files);
}

}  // namespace

// Tries the readings of a folder from the most specific to the most general: Scrivener project,
// tree archive, single bundle, batch of Markdown and text files. The kept list holds pointers into
// the drop, which must stay unchanged until the end.
ReadResult readDrop(const std::vector<DroppedFile>& dropped, const ReadContext& context,
                    const ReaderRegistry& registry) {
  std::vector<const DroppedFile*> kept;
  std::string folderName;
  for (const DroppedFile& file : dropped) {
    std::string path = file.path;
    while (path.starts_with('/')) path.erase(0, 1);
    // Loose files count only when the drop has no folder at all; one file inside a folder makes
    // the whole drop a folder.
    if (path.find('/') == std::string::npos) continue;
    if (folderName.empty()) folderName = nfcName(firstSegment(path));
    if (keptInDrop(path)) kept.push_back(&file);
  }
  if (folderName.empty()) {
    if (dropped.empty()) return std::optional<ImportSource>();
    // Without a folder just the first file is read.
    return recognizeFile(nfcName(baseName(dropped.front().path)), dropped.front().bytes, context,
                         registry);
  }
  // Sorted by path so that the outcome doesn't hang on the order in which the files were
  // delivered.
  std::sort(kept.begin(), kept.end(),
            [](const DroppedFile* a, const DroppedFile* b) { return a->path < b->path; });
  for (const DroppedFile* file : kept) {
    if (endsWithCi(file->path, ".scrivx")) return scrivFromDrop(folderName, dropped, registry);
  }
  // Reached only when no ".scrivx" was among the files, so a folder that calls itself a project is
  // refused here instead of being imported as loose texts.
  if (endsWithCi(folderName, ".scriv")) return Status::notFound(kNotScrivMessage);
  // An unzipped tree archive: its files below the dropped folder.
  std::map<std::string, const DroppedFile*> below;
  std::vector<std::string> paths;
  for (const DroppedFile* file : kept) {
    std::string path = file->path;
    while (path.starts_with('/')) path.erase(0, 1);
    // Each kept path has a slash, as checked above, so the cut is always possible: "Book/01 A/01
    // B.md" becomes "01 A/01 B.md".
    paths.push_back(path.substr(path.find('/') + 1));
    below[paths.back()] = file;
  }
  if (isTreeArchive(paths)) {
    auto source = treeArchiveSource(
        paths, [&](const std::string& path) -> Result<std::string> { return below[path]->bytes; },
        stripNotionId(folderName));
    if (!source) return source.status();
    return std::optional<ImportSource>(std::move(*source));
  }
  std::vector<const DroppedFile*> bundleTexts;
  for (const DroppedFile* file : kept) {
    if (isBundleText(file->path)) bundleTexts.push_back(file);
  }
  if (bundleTexts.size() == 1) {
    ImportSource source =
        textSource(bundleTitle(folderName), decodeText(bundleTexts[0]->bytes), "textpack", context);
    // Its pictures are the files of its assets folder (when the walk brought
    // them) or the pictures its text shows: only those are lost.
    std::int64_t assets = 0, shown = 0;
    // Runs over the whole drop because pictures never make it into the kept list.
    for (const DroppedFile& file : dropped) {
      std::string low = asciiLower(file.path);
      assets += low.find("/assets/") != std::string::npos;
    }
    std::string_view text = bundleTexts[0]->bytes;
    // The search goes on 2 characters after each hit, past the "![" just counted.
    for (std::size_t at = text.find("!["); at != std::string_view::npos;
         at = text.find("![", at + 2)) {
      ++shown;
    }
    // The larger count is taken, since the two describe the same pictures and a sum would count
    // them twice. With 3 files in assets and 2 pictures shown the loss is 3; through readFolder,
    // whose filter leaves out files such as ".png", the shown ones decide.
    source.losses = LossCounts{{std::string(kLossImages), std::max(assets, shown)}};
    return std::optional<ImportSource>(std::move(source));
  }
  ImportSource batch;
  batch.kind = SourceKind::kMarkdownBatch;
  std::string name = stripNotionId(folderName);
  // The name can be empty once the identifier is stripped, hence the fallback.
  batch.name = name.empty() ? "Import" : name;
  for (const DroppedFile* file : kept) {
    // The kept list also holds JSON files of a tree, which are no texts of their own.
    if (!isMarkdownOrText(file->path)) continue;
    batch.files.push_back({stripNotionId(withoutExtension(nfcName(baseName(file->path)))) + ".md",
                           htmlCommentsAsNotes(decodeText(file->bytes)), foldersOf(file->path, 1)});
  }
  if (batch.files.empty()) return std::optional<ImportSource>();
  sortFiles(batch.files);
  return std::optional<ImportSource>(std::move(batch));
}

// Turns a folder on disk into the list a drop would give, so that readDrop decides what it is.
// Only a ".scriv" folder takes its own way, because its files are chosen by another filter.
ReadResult readFolder(const std::string& path, const ReadContext& context,
                      const ReaderRegistry& registry) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  std::string folderName = nfcName(baseName(trimmed));
  if (endsWithCi(folderName, ".scriv")) return scrivFromFolder(trimmed, folderName, registry);
  auto walked = walkFolder(trimmed, WalkLimits{}, [](std::string_view p) { return keptInDrop(p); });
  if (!walked) return walked.status();
  std::vector<DroppedFile> files;
  for (const WalkedFile& file : *walked) {
    auto bytes = readFileCapped(file.fullPath, kMaxInputBytes, false);
    // One file that can't be read fails the whole folder, unlike in scrivFromFolder, so no text
    // goes missing unnoticed.
    if (!bytes) return bytes.status();
    // readDrop takes the first segment as the folder's name and ignores paths without one, so the
    // name has to be put in front.
    files.push_back({folderName + "/" + file.path, std::move(*bytes)});
  }
  if (files.empty()) return std::optional<ImportSource>();
  return readDrop(files, context, registry);
}

ReadResult readPath(const std::string& path, const ReadContext& context,
                    const ReaderRegistry& registry) {
  std::error_code ec;
  // The error code keeps this call from throwing. A path that can't be examined counts as no
  // folder and goes on to readFileCapped.
  if (std::filesystem::is_directory(path, ec)) return readFolder(path, context, registry);
  auto bytes = readFileCapped(path);
  if (!bytes) return bytes.status();
  return recognizeFile(nfcName(baseName(path)), *bytes, context, registry);
}

ReadResult readPaste(std::string_view html, std::string_view text, const ReadContext& context,
                     const ReaderRegistry& registry) {
  if (!trimView(html).empty()) {
    ReadResult read = recognizeFile("pasted.html", html, context, registry);
    // The pasted HTML is used only when it gave a real source. A failure, an empty result or a
    // lacking HTML reader all fall through to the plain text, and the failure itself is not
    // reported.
    if (read.isOk() && *read && (*read)->kind != SourceKind::kUnsupported) return read;
  }
  if (trimView(text).empty()) return std::optional<ImportSource>();
  return std::optional<ImportSource>(textSource("Pasted", sanitizeUtf8(text), "", context));
}

}  // namespace velisk::import
