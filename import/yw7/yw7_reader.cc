// The yWriter reader: the fields of the project, its scenes and chapters in
// one pass of the tag tokenizer (CDATA kept as written), then the chapters
// written in order.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "import/names.h"
#include "import/pipeline.h"
#include "import/tags.h"
#include "import/yw7.h"

namespace velisk::import {
namespace {

// Turns the XML of a yWriter project into one Markdown text with a metadata entry for each
// heading. readYw7File decodes the bytes and calls yw7ToMarkdown, where readProject first gathers
// flat records of fields; scene texts are then rendered in the order of the scenes list, and the
// chapters pick them up by id. One footnote counter runs through all rendered scenes, so numbers
// follow the scenes list and not the chapters. Metadata entries are pushed in the same order as
// the headings they belong to.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// The fields of one element (PROJECT, SCENE, CHAPTER): the first text of each
// element name inside it, and every scene id it lists.
struct Record {
  // The transparent comparator lets field() search with a string_view without building a string.
  std::map<std::string, std::string, std::less<>> fields;
  std::vector<std::string> sceneIds;
  // A missing field and an empty one both read as "", so callers need only one test. The text is
  // untrimmed.
  std::string field(std::string_view name) const {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  }
};

struct Project {
  Record project;
  std::vector<Record> scenes;
  std::vector<Record> chapters;
};

Project readProject(std::string_view xml) {
  Project out;
  TagScanner scanner(xml, false);
  scanner.keepCdata(true);
  Token token;
  // Points into out, partly into its vectors. It stays valid because a vector grows only when no
  // record is open.
  Record* record = nullptr;
  std::string recordName;
  std::vector<std::pair<std::string, std::string>> open;  // element names and their text
  while (scanner.next(token)) {
    if (token.kind == TokenKind::kText) {
      // Text directly inside a record but outside its fields, such as line breaks between tags, is
      // dropped.
      if (record && !open.empty()) {
        // Text goes to the innermost open element only. CDATA is already literal, so decoding it
        // would change an "&amp;" the writer typed.
        open.back().second +=
            token.name == "#cdata" ? std::string(token.text) : decodeHtmlEntities(token.text);
      }
      continue;
    }
    const std::string& name = token.name;
    if (token.kind == TokenKind::kOpen) {
      if (!record && (name == "project" || name == "scene" || name == "chapter")) {
        if (name == "project") {
          record = &out.project;
        } else {
          (name == "scene" ? out.scenes : out.chapters).emplace_back();
          record = name == "scene" ? &out.scenes.back() : &out.chapters.back();
        }
        recordName = name;
        open.clear();
      } else if (record && !token.selfClosing && open.size() < 64) {
        open.emplace_back(name, "");
      }
      continue;
    }
    if (!record) continue;
    // The end of the record also discards fields that were never closed.
    if (name == recordName) {
      record = nullptr;
      continue;
    }
    // A closing tag closes the nearest open element of its name.
    auto it =
        std::find_if(open.rbegin(), open.rend(), [&](const auto& e) { return e.first == name; });
    if (it == open.rend()) continue;
    // Turns the reverse iterator into an index: with three elements open and the middle one
    // matched, open.rend() - it is 2 and keep is 1. The resize then drops the match and everything
    // opened after it, so the text has to be moved out first.
    std::size_t keep = static_cast<std::size_t>(open.rend() - it) - 1;
    std::string text = std::move(open[keep].second);
    open.resize(keep);
    if (name == "scid") {
      record->sceneIds.push_back(trim(text));
    } else {
      // emplace leaves an existing entry alone, which is what keeps the first text of a repeated
      // name.
      record->fields.emplace(name, std::move(text));
    }
  }
  return out;
}

bool unused(const Record& r) { return trim(r.field("unused")) == "-1"; }

// Any number outside 1 to 5, or none, gives no status.
std::optional<std::string> statusName(std::string_view number) {
  static const std::map<std::string, std::string, std::less<>> kNames = {
      {"1", "Outline"}, {"2", "Draft"}, {"3", "1st Edit"}, {"4", "2nd Edit"}, {"5", "Done"}};
  auto it = kNames.find(trim(number));
  if (it == kNames.end()) return std::nullopt;
  return it->second;
}

model::NodeMeta sceneMeta(const Record& scene) {
  model::NodeMeta meta;
  if (std::string desc = trim(scene.field("desc")); !desc.empty()) meta.synopsis = desc;
  std::vector<std::string> tags;
  std::string all = scene.field("tags");
  // Splits at semicolons: "wet; sky;wet;" gives wet and sky, since the repeat and the empty piece
  // after the last semicolon are skipped. Order of first appearance is kept.
  for (std::size_t start = 0; start <= all.size();) {
    std::size_t semi = all.find(';', start);
    std::string tag =
        trim(std::string_view(all).substr(start, semi == std::string::npos ? semi : semi - start));
    if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  if (!tags.empty()) {
    crdt::ValueList list;
    for (std::string& t : tags) list.emplace_back(std::move(t));
    meta.keywords = std::move(list);
  }
  meta.status = statusName(scene.field("status"));
  return meta;
}

// Only the text is lowered, so code must be passed in lower case.
bool startsWithCode(std::string_view text, std::string_view code) {
  return text.size() >= code.size() && asciiLowerCopy(text.substr(0, code.size())) == code;
}

// The formatting codes "[i]", "[b]", "[u]", "[s]", "[strike]" and their
// closing forms removed.
std::string withoutCodes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '[') {
      bool removed = false;
      for (std::string_view code :
           {"[i]", "[/i]", "[b]", "[/b]", "[u]", "[/u]", "[s]", "[/s]", "[strike]", "[/strike]"}) {
        if (startsWithCode(text.substr(i), code)) {
          // Leaves i on the code's last character, and the loop's own step then moves past it.
          i += code.size() - 1;
          removed = true;
          break;
        }
      }
      if (removed) continue;
    }
    // A bracket that starts none of the codes is copied, which lets footnote marks such as "[^1]"
    // through.
    out += text[i];
  }
  return out;
}

// A scene's text: comments made footnotes or notes, codes removed, one
// paragraph per non-empty line, then its notes and footnote definitions.
std::string sceneText(const Record& scene, int& footnote) {
  std::string content = scene.field("scenecontent");
  std::string body;
  // Definitions wait here until the end, so that they follow the scene's text and notes.
  std::vector<std::string> definitions;
  for (std::size_t i = 0; i < content.size();) {
    std::size_t open = content.find("/*", i);
    if (open == std::string::npos) {
      body += content.substr(i);
      break;
    }
    body += content.substr(i, open - i);
    std::size_t close = content.find("*/", open + 2);
    std::string comment = collapseBlanks(std::string_view(content).substr(
        open + 2, close == std::string::npos ? std::string::npos : close - open - 2));
    // A comment that is never closed runs to the end of the scene.
    i = close == std::string::npos ? content.size() : close + 2;
    if (startsWithCode(comment, "@fn") || startsWithCode(comment, "@en")) {
      ++footnote;
      std::string note = trim(std::string_view(comment).substr(3));
      // The colon is optional: "@fn: A source" and "@fn A source" give the same note.
      if (!note.empty() && note[0] == ':') note = trim(std::string_view(note).substr(1));
      body += "[^" + std::to_string(footnote) + "]";
      definitions.push_back("[^" + std::to_string(footnote) + "]: " + note);
    } else if (!comment.empty()) {
      if (!body.empty() && !isBlank(body.back())) body += ' ';
      body += "%%" + comment + "%%";
    }
  }
  std::vector<std::string> paragraphs;
  std::string clean = withoutCodes(body);
  for (std::size_t start = 0; start <= clean.size();) {
    std::size_t lf = clean.find('\n', start);
    std::string line =
        trim(std::string_view(clean).substr(start, lf == std::string::npos ? lf : lf - start));
    if (!line.empty()) paragraphs.push_back(std::move(line));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  if (std::string notes = collapseBlanks(scene.field("notes")); !notes.empty()) {
    paragraphs.push_back("%%" + notes + "%%");
  }
  for (std::string_view field : {"Goal", "Conflict", "Outcome"}) {
    // Field names are stored in lower case, while the label in the output keeps its capital, as in
    // "%%Goal: Stay dry%%".
    std::string value = collapseBlanks(scene.field(asciiLowerCopy(field)));
    if (!value.empty()) paragraphs.push_back("%%" + std::string(field) + ": " + value + "%%");
  }
  paragraphs.insert(paragraphs.end(), definitions.begin(), definitions.end());
  std::string out;
  for (const std::string& p : paragraphs) out += (out.empty() ? "" : "\n\n") + p;
  return out;
}

ReadResult readYw7File(const FileInput& input) {
  std::string xml = decodeYw7(input.bytes);
  Yw7Markdown md = yw7ToMarkdown(xml);
  // No used chapter means no text, and the file then yields no source instead of an error.
  if (md.md.empty()) return std::optional<ImportSource>();
  ReadContext fallback;
  const ReadContext& context = input.context ? *input.context : fallback;
  ImportSource source = structuredSource(input.title, md.md, md.chapters, "yw7", md.title, context);
  // Counted on the XML, because the Markdown has already lost its codes.
  source.losses = yw7LossCounts(xml);
  source.nodeMeta.insert(source.nodeMeta.end(), md.meta.begin(), md.meta.end());
  return std::optional<ImportSource>(std::move(source));
}

}  // namespace

std::string decodeYw7(std::string_view bytes) { return decodeText(bytes); }

Yw7Markdown yw7ToMarkdown(std::string_view xml) {
  Project project = readProject(xml);
  Yw7Markdown out;
  out.title = trim(project.project.field("title"));
  // Scene texts in the order of the scenes list, where footnotes are counted.
  std::map<std::string, std::pair<const Record*, std::string>, std::less<>> scenes;
  int footnote = 0;
  for (const Record& scene : project.scenes) {
    std::string id = trim(scene.field("id"));
    // Skipping before sceneText keeps unused and repeated scenes from using up footnote numbers.
    // Of two scenes with one id, the first wins.
    if (unused(scene) || scenes.count(id)) continue;
    std::string text = sceneText(scene, footnote);
    scenes.emplace(id, std::pair{&scene, std::move(text)});
  }
  std::vector<std::string> pieces;
  std::set<std::string, std::less<>> written;
  int position = 0;
  for (const Record& chapter : project.chapters) {
    if (unused(chapter)) continue;
    // Counts used chapters only, titled or not, so a second used chapter without a title becomes
    // "Chapter 2".
    ++position;
    // Pointers to map entries, which stay in place; the map no longer changes at this point.
    std::vector<const std::pair<const Record*, std::string>*> used;
    for (const std::string& id : chapter.sceneIds) {
      auto it = scenes.find(id);
      // A scene is written once, in the first chapter that lists it.
      if (it != scenes.end() && written.insert(id).second) used.push_back(&it->second);
    }
    std::string title = collapseBlanks(chapter.field("title"));
    if (title.empty()) title = "Chapter " + std::to_string(position);
    model::NodeMeta meta;
    if (std::string desc = trim(chapter.field("desc")); !desc.empty()) meta.synopsis = desc;
    pieces.push_back("# " + title);
    ++out.chapters;
    // A chapter with a single scene shares one heading with it: the scene's own title is not
    // written, its tags and status are kept, and the chapter's description replaces the scene's
    // when there is one. Only scenes that were found and not yet written count here.
    if (used.size() == 1) {
      model::NodeMeta merged = sceneMeta(*used[0]->first);
      if (meta.synopsis) merged.synopsis = meta.synopsis;
      if (!used[0]->second.empty()) pieces.push_back(used[0]->second);
      out.meta.push_back({title, merged});
      ++out.scenes;
      continue;
    }
    // Reached with several scenes or with none; in the second case the chapter is a bare heading.
    out.meta.push_back({title, meta});
    int k = 0;
    for (const auto* scene : used) {
      ++k;
      std::string sceneTitle = collapseBlanks(scene->first->field("title"));
      if (sceneTitle.empty()) sceneTitle = "Scene " + std::to_string(k);
      pieces.push_back("## " + sceneTitle);
      if (!scene->second.empty()) pieces.push_back(scene->second);
      out.meta.push_back({sceneTitle, sceneMeta(*scene->first)});
      ++out.scenes;
    }
  }
  for (const std::string& p : pieces) out.md += (out.md.empty() ? "" : "\n\n") + p;
  if (!out.md.empty()) out.md += '\n';
  return out;
}

LossCounts yw7LossCounts(std::string_view xml) {
  std::int64_t n = 0;
  // Lowered once so that "[B]" counts like "[b]". Closing forms do not match, so "[i]a[/i]" counts
  // as one, and the count covers the whole XML, unused scenes included.
  std::string low = asciiLowerCopy(xml);
  for (std::string_view code : {"[b]", "[i]"}) {
    for (std::size_t at = 0; (at = low.find(code, at)) != std::string::npos; at += code.size()) ++n;
  }
  return {{std::string(kLossBodyFormatting), n}};
}

void registerYw7Reader(ReaderRegistry& registry) {
  registry.addExtension("yw7", readYw7File);
  registry.addExtension("yw6", readYw7File);
}

}  // namespace velisk::import
