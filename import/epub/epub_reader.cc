// The EPUB reader: container, package, spine, then the chapters' blocks
// cleaned and their levels set by their labels.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "import/epub.h"
#include "import/html.h"
#include "import/pipeline.h"
#include "import/tags.h"
#include "model/markup.h"
#include "model/titles.h"
#include "model/word_count.h"

namespace velisk::import {
namespace {

// Turns an EPUB archive into one Markdown text with a title and a heading count. epubToMarkdown
// follows the container to the package and the package to the chapter documents, reads each into
// blocks, and hands them to chaptersToMarkdown, which cuts off the front matter and settles the
// headings of the rest. Archive reads go through entryText, so an entry over the size cap fails
// the whole import while a missing one counts as absent. The order inside chaptersToMarkdown
// matters, since each step works on the blocks the step before it left. readEpubArchive joins the
// text with the loss counts, and both registered routes end there.
constexpr int kMaxHeadingWords = 30;
// Both limits are inclusive: a heading of exactly 30 words stays a heading, and a line of exactly
// four words may still be a part line.
constexpr int kMaxPartLineWords = 4;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A percent sign without two hex digits after it is kept as it stands, so "100%" comes back
// unchanged, while "%20" gives 2 * 16 + 0 = 32, a blank. Decoding is by byte, so a UTF-8 letter
// written as several escapes comes together again.
std::string percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// An entry's text; a missing entry gives none, a cap its failure.
Result<std::optional<std::string>> entryText(ZipArchive& archive, const std::string& path) {
  if (!archive.contains(path)) return std::optional<std::string>();
  Result<std::string> bytes = archive.read(path);
  if (!bytes.isOk()) {
    // Only the size cap is passed on as an error. Any other read failure looks like a missing
    // entry, so one damaged chapter is left out and the book still imports.
    if (bytes.status().message().starts_with(kTooLargeMessage)) return bytes.status();
    return std::optional<std::string>();
  }
  return std::optional<std::string>(decodeText(*bytes));
}

struct Package {
  std::vector<std::string> spine;  // archive paths, in reading order
  std::string title;
};

// The ids of the spine are gathered first and looked up after the walk, so the manifest may stand
// before or after the spine. An id that the manifest lacks is dropped, and of two items with the
// same id the first wins, because emplace keeps the entry already there.
Package readPackage(std::string_view opf, std::string_view folder) {
  Package package;
  std::map<std::string, std::string, std::less<>> manifest;
  std::vector<std::string> idrefs;
  TagScanner scanner(opf, false);
  Token token;
  bool inTitle = false, titleDone = false;
  std::string titleText;
  while (scanner.next(token)) {
    if (token.kind == TokenKind::kText) {
      if (inTitle) titleText += token.text;
      continue;
    }
    std::string_view local = token.name;
    // Items are matched by the name after the last colon, so "opf:item" is read like "item".
    if (std::size_t colon = local.rfind(':'); colon != std::string_view::npos) {
      local.remove_prefix(colon + 1);
    }
    if (token.kind == TokenKind::kClose) {
      if (inTitle && token.name == "dc:title") {
        inTitle = false;
        titleDone = true;
      }
      continue;
    }
    // Only the first title is taken. A self-closing one is passed over because no closing tag
    // would follow to end the gathering of text.
    if (token.name == "dc:title" && !titleDone && !token.selfClosing) {
      inTitle = true;
    } else if (local == "item") {
      std::optional<std::string> id = attribute(token.attributes, "id");
      std::optional<std::string> href = attribute(token.attributes, "href");
      if (id && href) manifest.emplace(*id, *href);
    } else if (local == "itemref") {
      if (std::optional<std::string> idref = attribute(token.attributes, "idref")) {
        idrefs.push_back(*idref);
      }
    }
  }
  for (const std::string& idref : idrefs) {
    auto it = manifest.find(idref);
    if (it != manifest.end()) package.spine.push_back(epubPath(folder, it->second));
  }
  // The title goes through the HTML reader and the summary text to become one plain line. Without
  // any block the title stays empty.
  HtmlDocument title = readHtml(titleText);
  if (!title.blocks.empty()) {
    package.title =
        model::utf16ToUtf8(model::summaryText(model::utf8ToUtf16(title.blocks[0].text)));
  }
  return package;
}

struct Chapter {
  std::vector<HtmlBlock> blocks;
  // The document's own title. It becomes a heading only where the chapter's blocks have none,
  // under the conditions in chaptersToMarkdown.
  std::optional<std::string> title;
};

bool anyHeading(const std::vector<HtmlBlock>& blocks) {
  return std::any_of(blocks.begin(), blocks.end(), [](const HtmlBlock& b) { return b.heading; });
}

bool labelled(const HtmlBlock& b) {
  return b.heading && model::hasAnyLabel(std::string_view(b.text));
}

int smallestLevel(const std::vector<HtmlBlock>& blocks) {
  // Seven is one below the deepest HTML heading, so it means that there is no heading and loses to
  // any real level in a minimum.
  int smallest = 7;
  for (const HtmlBlock& b : blocks) {
    if (b.heading) smallest = std::min(smallest, b.level);
  }
  return smallest;
}

// "Tome II", "Volume 3": a heading of a volume, not a chapter.
bool isVolumeHeading(std::string_view text) {
  std::string low = asciiLowerCopy(text);
  for (std::string_view word : {"tome", "volume"}) {
    // The word must end there: "Tome" alone and "Volume 3" match, "Volumes of smoke" does not.
    if (low.starts_with(word) && (low.size() == word.size() ||
                                  !std::isalpha(static_cast<unsigned char>(low[word.size()])))) {
      return true;
    }
  }
  return false;
}

std::int64_t words(std::string_view text) { return model::countWords(text); }

// Headings of more than 30 words made paragraphs; a short part line before a
// heading made a level-1 heading.
void settleHeadings(std::vector<HtmlBlock>& blocks) {
  // The walk runs forward, so the block after a part line is tested before its own turn: a heading
  // that is about to be demoted for its length still counts as the heading that follows.
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    HtmlBlock& b = blocks[i];
    if (b.heading && words(b.text) > kMaxHeadingWords) {
      b.heading = false;
    } else if (!b.heading && b.text.find('\n') == std::string::npos &&
               words(b.text) <= kMaxPartLineWords && i + 1 < blocks.size() &&
               blocks[i + 1].heading) {
      // The label is looked for in the summary text rather than the Markdown, and that plain text
      // then replaces the block's own.
      std::string plain = model::utf16ToUtf8(model::summaryText(model::utf8ToUtf16(b.text)));
      if (model::hasPartLabel(std::string_view(plain))) {
        b = {true, 1, plain};
      }
    }
  }
}

// The headings of the rest kept by their labels, and their levels.
void levelsByLabel(std::vector<HtmlBlock>& rest) {
  // Three labelled headings are enough to trust labels over the levels of the markup. Below that,
  // the markup's levels decide.
  int labels = static_cast<int>(std::count_if(rest.begin(), rest.end(), labelled));
  bool many = labels >= 3;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    HtmlBlock& b = rest[i];
    if (!b.heading) continue;
    if (isVolumeHeading(b.text)) {
      b.heading = false;
    } else if (labelled(b)) {
      continue;
    } else if (many) {
      b.heading = false;
    } else if (i + 1 == rest.size() || (rest[i + 1].heading && rest[i + 1].level <= b.level)) {
      b.heading = false;
    }
  }
  if (many) {
    bool parts = std::any_of(rest.begin(), rest.end(), [](const HtmlBlock& b) {
      return b.heading && model::hasPartLabel(std::string_view(b.text));
    });
    for (HtmlBlock& b : rest) {
      // With parts in the book, parts get level 1 and all other headings level 2. Without parts
      // every heading gets level 1.
      if (b.heading) b.level = model::hasPartLabel(std::string_view(b.text)) ? 1 : parts ? 2 : 1;
    }
    return;
  }
  // Taken after the loop above, so demoted headings no longer weigh in.
  int smallest = smallestLevel(rest);
  int atSmallest = 0, headings = 0;
  for (const HtmlBlock& b : rest) {
    if (!b.heading) continue;
    ++headings;
    if (b.level == smallest) ++atSmallest;
  }
  // A single top heading at the very start with others below it, such as one level-1 heading
  // before several of level 2, is removed. The count is tested first, which also keeps front()
  // from being called on an empty list.
  if (atSmallest == 1 && headings >= 2 && rest.front().heading && rest.front().level == smallest) {
    rest.erase(rest.begin());  // the book's title
  }
}

// Used when no chapter has a heading. Each document title becomes a level-1 heading, a chapter
// without one runs on from the chapter before, and there is no search for front matter.
EpubMarkdown withoutHeadings(const std::vector<Chapter>& chapters, std::string title) {
  std::vector<HtmlBlock> all;
  int headings = 0;
  for (const Chapter& c : chapters) {
    if (c.title) {
      all.push_back({true, 1, *c.title});
      ++headings;
    }
    all.insert(all.end(), c.blocks.begin(), c.blocks.end());
  }
  return {blocksToMarkdown(all), std::move(title), headings};
}

EpubMarkdown chaptersToMarkdown(std::vector<Chapter> chapters, std::string title,
                                std::string_view frontMatterTitle) {
  bool hasHeadings = std::any_of(chapters.begin(), chapters.end(),
                                 [](const Chapter& c) { return anyHeading(c.blocks); });
  if (!hasHeadings) return withoutHeadings(chapters, std::move(title));
  int labels = 0;
  std::map<std::string, int> titles;
  bool titlesUsable = true;
  for (const Chapter& c : chapters) {
    labels += static_cast<int>(std::count_if(c.blocks.begin(), c.blocks.end(), labelled));
    // Titles serve as headings only if every chapter has one and no two are equal. A title
    // repeated across documents is likely the book's and tells the chapters apart no better than
    // none.
    if (!c.title || ++titles[*c.title] > 1) titlesUsable = false;
  }
  int smallest = 7;
  for (const Chapter& c : chapters) smallest = std::min(smallest, smallestLevel(c.blocks));
  std::vector<HtmlBlock> all;
  for (Chapter& c : chapters) {
    // The added heading takes the highest level used in the book, so it ranks with the other
    // chapters. The title can be dereferenced because titlesUsable is true only when each chapter
    // has one.
    if (labels < 3 && titlesUsable && !anyHeading(c.blocks))
      all.push_back({true, smallest, *c.title});
    all.insert(all.end(), std::make_move_iterator(c.blocks.begin()),
               std::make_move_iterator(c.blocks.end()));
  }
  // Cleaning and settling come before the search for the end of the front matter, which therefore
  // sees the final headings and the part lines already raised. levelsByLabel comes after the cut,
  // so nothing in the front matter adds to its label count.
  all = cleanBlocks(std::move(all));
  settleHeadings(all);
  std::size_t frontEnd = frontMatterEnd(all);
  // The front blocks are copied out before they are erased. The heading count below covers only
  // what remains.
  std::vector<HtmlBlock> front(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(frontEnd));
  all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(frontEnd));
  levelsByLabel(all);
  EpubMarkdown out;
  out.title = std::move(title);
  out.md = frontMatterMarkdown(frontMatterTitle, front, front.size());
  int restSmallest = smallestLevel(all);
  out.headings = static_cast<int>(
      std::count_if(all.begin(), all.end(), [](const HtmlBlock& b) { return b.heading; }));
  // Levels are shifted so that the highest one left becomes 1: with headings at 2 and 3, the shift
  // gives 2 - 2 + 1 = 1 and 3 - 2 + 1 = 2.
  std::string rest = blocksToMarkdown(all, [restSmallest](int l) { return l - restSmallest + 1; });
  if (!out.md.empty() && !rest.empty()) out.md += '\n';
  out.md += rest;
  return out;
}

}  // namespace

std::string epubPath(std::string_view folder, std::string_view href) {
  // The fragment is cut before decoding, so an escaped "%23" stays part of the file name.
  std::string_view bare = href.substr(0, href.find('#'));
  std::string joined = std::string(folder) + (folder.empty() ? "" : "/") + percentDecoded(bare);
  std::vector<std::string> segments;
  std::size_t start = 0;
  // Dots are resolved after decoding, so escaped ones count too. With folder "OEBPS" and
  // "../../x", the first ".." removes "OEBPS", the second finds nothing to remove, and the result
  // is "x". Empty segments vanish, so a leading or doubled slash makes no difference.
  while (start <= joined.size()) {
    std::size_t slash = joined.find('/', start);
    std::string segment = joined.substr(start, slash == std::string::npos ? slash : slash - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();  // never above the root
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(std::move(segment));
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (const std::string& s : segments) out += (out.empty() ? "" : "/") + s;
  return out;
}

Result<EpubMarkdown> epubToMarkdown(ZipArchive& archive, std::string_view frontMatterTitle) {
  auto container = entryText(archive, "META-INF/container.xml");
  if (!container.isOk()) return container.status();
  if (!*container) return Status::notFound("epub: container.xml missing");
  std::optional<std::string> opfPath;
  TagScanner scanner(**container);
  Token token;
  // The first opening tag with a full-path attribute decides, and later ones are not looked at.
  while (!opfPath && scanner.next(token)) {
    if (token.kind == TokenKind::kOpen) opfPath = attribute(token.attributes, "full-path");
  }
  std::string opfKey = opfPath ? epubPath("", *opfPath) : "";
  // An absent or empty path takes the same way as a missing entry and ends in the same error.
  auto opf = opfKey.empty() ? Result<std::optional<std::string>>(std::optional<std::string>())
                            : entryText(archive, opfKey);
  if (!opf.isOk()) return opf.status();
  if (!*opf) return Status::notFound("epub: package document missing");
  std::size_t slash = opfKey.rfind('/');
  // The folder may be a temporary string. It lives until the call returns, and the package keeps
  // only strings of its own.
  Package package = readPackage(**opf, slash == std::string::npos ? "" : opfKey.substr(0, slash));
  std::vector<Chapter> chapters;
  std::set<std::string, std::less<>> read;  // a document listed twice is read once
  int nextNote = 1;                         // footnotes are numbered across the book
  for (const std::string& path : package.spine) {
    if (!read.insert(path).second) continue;
    auto text = entryText(archive, path);
    if (!text.isOk()) return text.status();
    if (!*text) continue;
    HtmlDocument doc = readHtml(**text, nextNote);
    // Carried over before the checks that may skip the document, so note numbers handed out there
    // are not used again.
    nextNote = doc.nextNote;
    if (doc.blocks.empty()) continue;
    bool paragraphs = std::any_of(doc.blocks.begin(), doc.blocks.end(),
                                  [](const HtmlBlock& b) { return !b.heading; });
    // A document of headings alone that opens with a contents heading is a table of contents, and
    // its entries would otherwise pass for chapters.
    if (!paragraphs && isContentsHeading(doc.blocks.front().text)) continue;
    chapters.push_back({std::move(doc.blocks), std::move(doc.title)});
  }
  return chaptersToMarkdown(std::move(chapters), std::move(package.title), frontMatterTitle);
}

Result<LossCounts> epubLossCounts(ZipArchive& archive) {
  LossCounts counts;
  // Covers every HTML entry of the archive, whether or not the spine lists it, and adds them all
  // into one set of counts.
  for (const std::string& name : archive.names()) {
    std::string low = asciiLowerCopy(name);
    if (!low.ends_with(".html") && !low.ends_with(".htm") && !low.ends_with(".xhtml")) continue;
    auto text = entryText(archive, name);
    if (!text.isOk()) return text.status();
    if (*text) addHtmlLossCounts(**text, counts);
  }
  return counts;
}

namespace {

ReadResult readEpubArchive(const ArchiveInput& input) {
  ReadContext fallback;
  // The fallback is declared in this function so that the reference stays valid when the input
  // carries no context.
  const ReadContext& context = input.context ? *input.context : fallback;
  Result<EpubMarkdown> md = epubToMarkdown(*input.archive, context.frontMatterTitle);
  if (!md.isOk()) return md.status();
  // Text of blanks and line feeds alone is reported as nothing readable, not as an error, before
  // the losses are counted.
  if (md->md.find_first_not_of(" \n") == std::string::npos) return std::optional<ImportSource>();
  Result<LossCounts> losses = epubLossCounts(*input.archive);
  if (!losses.isOk()) return losses.status();
  ImportSource source =
      structuredSource(input.title, md->md, md->headings, "epub", md->title, context);
  source.losses = std::move(*losses);
  return std::optional<ImportSource>(std::move(source));
}

}  // namespace

void registerEpubReader(ReaderRegistry& registry) {
  registry.addArchiveKind("epub", readEpubArchive);
  // A .epub that is no readable archive is nothing readable, not a kind to export first.
  registry.addExtension("epub", [](const FileInput& input) -> ReadResult {
    auto archive = ZipArchive::open(input.bytes);
    if (!archive.isOk()) {
      // An archive over the cap keeps its error, so that the user learns the reason.
      if (archive.status().message().starts_with(kTooLargeMessage)) return archive.status();
      return std::optional<ImportSource>();
    }
    return readEpubArchive({input.name, input.title, &*archive, input.bytes, input.context});
  });
}

}  // namespace velisk::import
