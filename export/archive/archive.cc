// Walking a box into the entries of its tree archive, and the backup README.
#include "export/archive.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "export/compile.h"
#include "export/zip_writer.h"
#include "model/markup.h"
#include "model/word_count.h"

namespace velisk::exporter {
namespace {

using Json = nlohmann::ordered_json;

// Turns a project's node tree into an ordered list of text files: a Markdown file for each
// document, JSON side files for what the Markdown or the file names lose, and for a backup a
// README in front. One walk goes through the manuscript and then the inbox, collecting files and
// annotation records side by side; the side files are built from its result and the project's
// metadata and come last. Names carry the position among siblings, so equal titles do not collide.
// The list stays in memory until it is handed to the ZIP writer.
constexpr std::size_t kMaxSafeTitleBytes = 120;

// safeTitle asks this before isUnsafe, and the order matters: tab and line feed are controls too
// and would otherwise become '-' instead of a space.
bool isWhitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// Characters a file name must not hold: the ones systems refuse, controls, and
// the bidirectional controls that can make a name read as another one.
bool isUnsafe(char32_t c) {
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      break;
  }
  // The marks U+200E and U+200F lie outside these ranges, so a title in a right-to-left script
  // keeps them.
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// The code points of `text` (invalid UTF-8 and lone surrogates as U+FFFD).
std::u32string codePointsOf(std::string_view text) {
  std::u16string units = model::utf8ToUtf16(text);
  std::u32string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 + (0x3D <<
      // 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    out += c;
  }
  return out;
}

// Expects a valid code point and does not check for surrogates; codePointsOf has already replaced
// them. Example: U+00E9 takes the two-byte branch and becomes C3 A9.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string utf8Of(std::u16string_view text) { return model::utf16ToUtf8(text); }

// A title on one line, as valid UTF-8: line breaks become spaces.
std::string headingTitle(std::string_view title) {
  std::string out;
  // A line break left in place would end the Markdown heading early. Other controls stay, since
  // this is file content and not a name.
  for (char32_t c : codePointsOf(title)) appendUtf8(out, c == '\n' || c == '\r' ? U' ' : c);
  return out;
}

// Strips ASCII whitespace only, so a title made of a no-break space does not count as empty. Those
// bytes never occur inside a multi-byte UTF-8 character, so none is cut.
std::string trimmed(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t\n\r\f\v");
  if (start == std::string_view::npos) return "";
  std::size_t end = text.find_last_not_of(" \t\n\r\f\v");
  return std::string(text.substr(start, end - start + 1));
}

// The book title: the Manuscript's trimmed title unless empty or
// "Manuscript", else "Untitled".
std::string bookTitleOf(const model::Project& project) {
  const model::Node* root = project.node(project.rootId);
  std::string title = root ? trimmed(root->title) : "";
  return title.empty() || title == "Manuscript" ? "Untitled" : title;
}

// Counts the documents below one folder at any depth, with their notes left out. Ids that name no
// node count as nothing. Called with the root id, it leaves the inbox out unless that hangs below
// the root.
std::int64_t manuscriptWords(const model::Project& project, const std::string& folderId) {
  const model::Node* folder = project.node(folderId);
  if (!folder) return 0;
  std::int64_t words = 0;
  for (const std::string& id : folder->children) {
    const model::Node* child = project.node(id);
    if (!child) continue;
    words += child->isDoc() ? model::countWords(model::stripNotes(child->content))
                            : manuscriptWords(project, id);
  }
  return words;
}

// Where each removed note goes back: its UTF-16 offset in the text as written
// (the notes before it already removed) and the removed text itself.
Json notesOf(std::u16string_view content) {
  Json notes = Json::array();
  // Ranges 1-6 and 7-12 give offsets 1 and 7 - 5 = 2. The subtraction relies on the ranges coming
  // in ascending order without overlap. A reader puts the notes back in the same order, adding the
  // lengths already inserted.
  std::size_t removedBefore = 0;
  for (const model::Utf16Range& range : model::noteRanges(content)) {
    notes.push_back({{"at", range.start - removedBefore},
                     {"text", utf8Of(content.substr(range.start, range.end - range.start))}});
    removedBefore += range.end - range.start;
  }
  return notes;
}

// Collects entries and annotations in one pass so that both use the same paths. It keeps a
// reference to the project, which must outlive it.
class ArchiveWalk {
 public:
  explicit ArchiveWalk(const model::Project& project) : project_(project) {}

  void folder(const model::Node& node, const std::string& prefix) {
    std::size_t position = 0;
    for (const std::string& id : node.children) {
      const model::Node* child = project_.node(id);
      if (!child) continue;
      // The position grows only for children that exist, so a missing id leaves no gap in the
      // numbers. A folder without documents below it adds no entry, but may still be annotated.
      const std::string name = childName(++position, child->title);
      if (child->isDoc()) {
        scene(*child, prefix + name + ".md", name);
      } else {
        annotate(*child, prefix + name + "/", name);
        folder(*child, prefix + name + "/");
      }
    }
  }

  void annotate(const model::Node& node, const std::string& path, std::string_view name) {
    const std::optional<std::string>& synopsis = node.meta ? node.meta->synopsis : std::nullopt;
    const bool hasNotes = node.isDoc() && node.content.find(u"%%") != std::u16string::npos;
    // Compares the part after the position with the real title: "03 Epilogue" matches "Epilogue",
    // while "01 a-b- c-" does not match "a/b: c?". A title that was cleaned, cut or replaced is
    // therefore recorded, since the path alone cannot give it back.
    const bool titleKept = name.substr(name.find(' ') + 1) == node.title;
    if (!synopsis && !hasNotes && titleKept) return;
    Json record = {{"path", path}, {"title", node.title}};
    if (synopsis) record["synopsis"] = *synopsis;
    if (hasNotes) {
      // Finding the marker is only a cheap first test; text may hold it without forming a note,
      // and then no "notes" key is written.
      Json notes = notesOf(node.content);
      if (!notes.empty()) record["notes"] = std::move(notes);
    }
    annotations_.push_back(std::move(record));
  }

  void scene(const model::Node& node, const std::string& path, std::string_view name) {
    std::string text;
    // An untitled scene gets no heading; its empty title is kept by the annotation, because the
    // file name holds a substitute.
    if (!node.title.empty()) text = "# " + headingTitle(node.title) + "\n\n";
    text += utf8Of(model::stripNotes(node.content));
    text += '\n';
    entries_.push_back({path, std::move(text)});
    annotate(node, path, name);
  }

  void root(const model::Node& node) {
    // The root has no numbered name to compare with, so it is recorded under the empty path when
    // it has a synopsis or a title other than blank or the default one.
    if (!node.meta || !node.meta->synopsis) {
      std::string title = trimmed(node.title);
      if (title.empty() || title == "Manuscript") return;
    }
    Json record = {{"path", ""}, {"title", node.title}};
    if (node.meta && node.meta->synopsis) record["synopsis"] = *node.meta->synopsis;
    annotations_.push_back(std::move(record));
  }

  std::vector<ArchiveEntry> entries_;
  Json annotations_ = Json::array();

 private:
  const model::Project& project_;
};

std::string jsonText(const Json& value) {
  // Non-ASCII text is written as it is, and invalid UTF-8 is replaced, where the library's default
  // would throw.
  return value.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string safeTitle(std::string_view title) {
  std::string out;
  bool pendingSpace = false, keptOwnCharacter = false;
  for (char32_t c : codePointsOf(title)) {
    if (isWhitespace(c)) {
      // Whitespace is only remembered here and written with the next character. Leading and
      // trailing runs therefore vanish and inner ones shrink to one space.
      pendingSpace = !out.empty();
      continue;
    }
    std::string piece;
    if (pendingSpace) piece += ' ';
    appendUtf8(piece, isUnsafe(c) ? U'-' : c);
    // The space and its character are measured together, so the cut neither splits a character nor
    // leaves a trailing space. With two-byte characters, 60 fill the 120 bytes and the next is
    // dropped.
    if (out.size() + piece.size() > kMaxSafeTitleBytes) break;
    out += piece;
    // The title "-" is kept, as the dash is its own, while "?" falls back to the substitute
    // although both put "-" into the output.
    keptOwnCharacter = keptOwnCharacter || !isUnsafe(c);
    pendingSpace = false;
  }
  // A title made only of replaced characters ("?") names nothing.
  return keptOwnCharacter ? out : "sans-titre";
}

// Two digits are a minimum, so position 100 gives "100". The prefix also keeps a title such as
// ".." from becoming a parent-directory component.
std::string childName(std::size_t position, std::string_view title) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%02zu", position);
  return std::string(digits) + " " + safeTitle(title);
}

std::vector<ArchiveEntry> archiveEntries(const model::Project& project) {
  ArchiveWalk walk(project);
  if (const model::Node* root = project.node(project.rootId)) {
    walk.root(*root);
    walk.folder(*root, "");
  }
  if (const model::Node* inbox = project.node(project.inboxId)) {
    if (inbox->meta && inbox->meta->synopsis)
      walk.annotations_.push_back(
          Json{{"path", "inbox/"}, {"title", inbox->title}, {"synopsis", *inbox->meta->synopsis}});
    // Manuscript names start with a digit, so they cannot collide with this prefix or with the
    // side files.
    walk.folder(*inbox, "inbox/");
  }
  // Only the entries are moved out; the walk's annotations are still read below.
  std::vector<ArchiveEntry> entries = std::move(walk.entries_);
  const model::Node* root = project.node(project.rootId);
  const model::NodeMeta* meta = root && root->meta ? &*root->meta : nullptr;
  if (meta && meta->bookStyle)
    entries.push_back(
        {"book-style.json",
         jsonText(Json::parse(crdt::Value(*meta->bookStyle).toJson(), nullptr, false))});
  // A blank author counts as none, but any other is written untrimmed.
  if (meta && meta->author && !trimmed(*meta->author).empty())
    entries.push_back({"book.json", jsonText(Json{{"author", *meta->author}})});
  if (!walk.annotations_.empty())
    entries.push_back(
        {"annotations.json", jsonText(Json{{"version", 1}, {"nodes", walk.annotations_}})});
  return entries;
}

std::string isoDate(CalendarDate date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string backupReadme(std::string_view bookTitle, CalendarDate date, std::int64_t words) {
  const std::string day = isoDate(date);
  std::string text = "# " + headingTitle(bookTitle) + " — backup " + day + "\n\n";
  text += "This is a plain-text backup of your manuscript, made by Velisk on " + day + ".\n";
  // Only exactly 1 takes the singular, so an empty manuscript reads "0 words."
  text += std::to_string(words) + (words == 1 ? " word.\n" : " words.\n");
  text +=
      "\n"
      "You can read it without Velisk. Every chapter and scene is its own file, plain\n"
      "Markdown text, in a folder that mirrors your manuscript's structure — open any\n"
      "file in a text editor, or read the whole thing in any Markdown-aware app.\n"
      "\n"
      "To bring this manuscript back into Velisk: unzip this archive, then import the\n"
      "root folder as Markdown.\n";
  return text;
}

std::vector<ArchiveEntry> backupEntries(const model::Project& project, CalendarDate date) {
  std::vector<ArchiveEntry> entries;
  entries.push_back({"README.md", backupReadme(bookTitleOf(project), date,
                                               manuscriptWords(project, project.rootId))});
  // The temporary list lives as long as the loop, so its entries can be moved out instead of
  // copied.
  for (ArchiveEntry& entry : archiveEntries(project)) entries.push_back(std::move(entry));
  return entries;
}

// Keeps the entries in the order given and passes on the writer's error, for example for a
// duplicate or absolute path.
Result<std::string> zipArchive(const std::vector<ArchiveEntry>& entries) {
  std::vector<ZipEntry> files;
  files.reserve(entries.size());
  for (const ArchiveEntry& entry : entries) files.push_back({entry.path, entry.text, true});
  return writeZip(files);
}

}  // namespace velisk::exporter
