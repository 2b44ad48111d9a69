// Compiling a scope, a selection or an outline into blocks; the book identity;
// footnotes gathered book-wide; the export issues.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "compile_walk.h"
#include "export/slug.h"
#include "model/language.h"
#include "model/markup.h"

namespace velisk::exporter {
namespace internal {

// Reads the project tree and writes it out as a flat list of headings, paragraphs and separators,
// each tagged with the node it came from. compileBlocks walks a scope, compileSelection picks
// nodes and reuses that walk for folders, and compileOutline prints titles with synopses. The
// order and choice of a folder's children are settled in shared helpers, which the chapter cutter
// also calls, so that both see the same tree. Later steps work on finished blocks: gatherFootnotes
// renames, joins, extracts and cuts the paragraphs again, and exportIssues looks for empty
// sections.
bool isBlank(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xA0;
  });
}

// Works on bytes, so a no-break space, which takes two bytes in UTF-8, does not count as blank
// here, unlike in the UTF-16 overload.
bool isBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// Text made only of these characters gives an empty string, which callers test to decide whether a
// heading or a synopsis goes out.
std::string trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (b < e && space(text[b])) ++b;
  while (e > b && space(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::u16string u16(std::string_view utf8) { return model::utf8ToUtf16(utf8); }
std::string u8(std::u16string_view text) { return model::utf16ToUtf8(text); }

// A node without meta and one without a role both read as an empty string, so callers can compare
// directly.
std::string roleOf(const model::Node& node) {
  return node.meta && node.meta->role ? *node.meta->role : std::string();
}

bool isFrontOrBack(std::string_view role) {
  return role == "front-matter" || role == "back-matter";
}

namespace {

bool hasSynopsis(const model::Node& node) {
  return node.meta && node.meta->synopsis && !isBlank(std::string_view(*node.meta->synopsis));
}

// A node that holds only a synopsis: a doc with a synopsis and blank content,
// or a folder whose children are all such nodes (or, childless, with a synopsis).
bool isSynopsisOnly(const model::Project& project, const model::Node& node) {
  if (node.isDoc()) return hasSynopsis(node) && isBlank(std::u16string_view(node.content));
  if (node.children.empty()) return hasSynopsis(node);
  // Ids that give no node are passed over. One child that is more than a synopsis is enough to
  // keep the whole folder.
  for (const std::string& id : node.children) {
    const model::Node* child = project.node(id);
    if (child && !isSynopsisOnly(project, *child)) return false;
  }
  return true;
}

bool compiles(const model::Project& project, const model::Node& node, bool respectCompile) {
  if (isSynopsisOnly(project, node)) return false;
  // Past the synopsis test a folder always goes in: the compile flag is read for docs alone, so
  // setting it on a folder does not hold back its scenes.
  if (node.isFolder()) return true;
  if (roleOf(node) == "snapshot-holder" && isBlank(std::u16string_view(node.content))) return false;
  if (model::isCommentOnly(node.content)) return false;
  if (respectCompile && node.meta && node.meta->includeInCompile == false) return false;
  return true;
}

}  // namespace

// Front matter moves to the start and back matter to the end, while tree order holds within each
// of the three lists. The children back, A, front, B come out as front, A, B, back.
std::vector<const model::Node*> orderedChildren(const model::Project& project,
                                                const model::Node& folder) {
  std::vector<const model::Node*> front, middle, back;
  for (const std::string& id : folder.children) {
    const model::Node* child = project.node(id);
    if (!child) continue;
    std::string role = roleOf(*child);
    (role == "front-matter" ? front : role == "back-matter" ? back : middle).push_back(child);
  }
  front.insert(front.end(), middle.begin(), middle.end());
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

// The walk and the chapter structure both get their children here. A filter added to only one of
// them would leave blocks without a chapter or chapters without blocks.
std::vector<const model::Node*> compiledChildren(const model::Project& project,
                                                 const model::Node& folder, bool respectCompile) {
  std::vector<const model::Node*> out = orderedChildren(project, folder);
  std::erase_if(
      out, [&](const model::Node* child) { return !compiles(project, *child, respectCompile); });
  return out;
}

// Comments are removed in either case; `keepAnnotations` only spares what stripNotes would take
// out.
std::u16string outgoingText(const model::Node& doc, bool keepAnnotations) {
  std::u16string text = keepAnnotations ? doc.content : model::stripNotes(doc.content);
  return model::stripComments(text);
}

// Only depth 1 is trimmed. A title of two spaces is thus empty at depth 1 and gives no heading,
// while at depth 2 it is kept and does give one. Code that asks whether a node has a heading must
// pass the same depth as the walk.
std::string presentedTitle(const model::Node& node, int depth) {
  return depth == 1 ? trim(node.title) : node.title;
}

// Counts the parents above the node: 0 for one without a parent, 1 for its children.
int depthOf(const model::Project& project, const model::Node& node) {
  int depth = 0;
  for (const model::Node* n = &node; n && n->parent; n = project.node(*n->parent)) ++depth;
  return depth;
}

namespace {
// Every number becomes a double, so integers beyond 2^53 may lose their last digits. Null ends in
// the default value at the bottom.
crdt::Value fromJson(const nlohmann::json& j) {
  if (j.is_boolean()) return crdt::Value(j.get<bool>());
  if (j.is_number()) return crdt::Value(j.get<double>());
  if (j.is_string()) return crdt::Value(j.get<std::string>());
  if (j.is_array()) {
    crdt::ValueList list;
    for (const auto& e : j) list.push_back(fromJson(e));
    return list;
  }
  if (j.is_object()) {
    crdt::ValueMap map;
    for (const auto& [k, v] : j.items()) map[k] = fromJson(v);
    return map;
  }
  return crdt::Value();
}
}  // namespace

// The third argument turns parse exceptions off; bad input comes back as a discarded value and
// leaves here as nullopt.
std::optional<crdt::Value> parseJsonValue(std::string_view text) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return fromJson(j);
}

// Levels outside 1 to 6 are pulled into that range. Only the front and back matter roles are
// passed on, so a heading with a role is always one of those two.
Block heading(int level, std::string_view title, const model::Node& source) {
  Block b;
  b.kind = BlockKind::kHeading;
  b.level = std::clamp(level, 1, 6);
  b.text = u16(title);
  std::string role = roleOf(source);
  if (isFrontOrBack(role)) b.role = role;
  b.source = source.id;
  return b;
}

}  // namespace internal

using namespace internal;

namespace {

// The AI provenance record of a synopsis paragraph, when its scene holds a valid one.
std::optional<crdt::ValueMap> synopsisIa(const model::Node& node, std::u16string_view text) {
  if (!node.meta || !node.meta->synopsisIA) return std::nullopt;
  std::optional<crdt::Value> parsed = parseJsonValue(*node.meta->synopsisIA);
  if (!parsed || !parsed->isMap()) return std::nullopt;
  const crdt::ValueMap& stored = parsed->asMap();
  // The pointers returned lead into `parsed`, which lives until the function ends.
  auto get = [&](const char* key) -> const crdt::Value* {
    auto it = stored.find(key);
    return it == stored.end() ? nullptr : &it->second;
  };
  const crdt::Value* flag = get("genere_par_ia");
  const crdt::Value* systeme = get("systeme");
  const crdt::Value* fournisseur = get("fournisseur");
  // The flag must be a true boolean and both names must be strings, or the whole record is
  // refused. The fields read further down are optional and fall back to an empty string or 0.
  if (!flag || !flag->isBool() || !flag->asBool() || !systeme || !systeme->isString() ||
      !fournisseur || !fournisseur->isString()) {
    return std::nullopt;
  }
  crdt::ValueMap ia;
  ia["genere_par_ia"] = true;
  ia["systeme"] = *systeme;
  ia["fournisseur"] = *fournisseur;
  const crdt::Value* modele = get("modele");
  const crdt::Value* generation = get("generation");
  const crdt::Value* at = get("at");
  ia["modele"] = modele && modele->isString() ? *modele : crdt::Value("");
  ia["generation"] = generation && generation->isString() ? *generation : crdt::Value("");
  ia["at"] = at && at->isNumber() ? *at : crdt::Value(0);
  // Compares the stored text with the present one after runs of blanks are folded, so a change of
  // spacing alone is no retouch. Without a stored text the key is left out, which differs from
  // false.
  if (const crdt::Value* texte = get("texte"); texte && texte->isString()) {
    auto collapse = [](std::u16string_view s) {
      std::u16string out;
      bool space = false;
      for (char16_t c : s) {
        bool ws = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xA0 || c == 0x2005;
        if (ws) {
          // Blanks before the first character never set the flag, and trailing ones are never
          // written, because a space goes out only ahead of a following character: "  a  b "
          // becomes "a b".
          space = !out.empty();
        } else {
          if (space) out += u' ';
          space = false;
          out += c;
        }
      }
      return out;
    };
    ia["retouche"] = collapse(u16(texte->asString())) != collapse(text);
  }
  return ia;
}

// Holds references only and gathers the result in `out`, so one instance serves one walk while its
// arguments are alive.
struct Walker {
  const model::Project& project;
  const Preset& preset;
  const CompileOptions& options;
  std::vector<Block> out;

  // Climbs the parents because a unit may be a folder, and then every scene below it is wanted.
  // Without a set everything is.
  bool inUnits(const model::Node& doc) const {
    if (!options.units) return true;
    for (const model::Node* n = &doc; n; n = n->parent ? project.node(*n->parent) : nullptr) {
      if (options.units->count(n->id)) return true;
    }
    return false;
  }

  void doc(const model::Node& node, int depth) {
    if (preset.includeTitles) {
      std::string title = presentedTitle(node, depth);
      if (!title.empty()) out.push_back(heading(std::min(depth, 6), title, node));
    }
    // Stands after the heading on purpose: scenes outside the wanted units still give their
    // headings, which the chapter preview needs for its numbering, and only their text is spared.
    if (!inUnits(node)) return;
    if (options.synopsis && node.meta && node.meta->synopsis) {
      std::string synopsis = trim(*node.meta->synopsis);
      if (!synopsis.empty()) {
        Block b;
        b.text = u16(synopsis);
        // The role is what keeps this paragraph out of the word counts and out of the test for
        // plain text.
        b.role = "synopsis";
        b.ia = synopsisIa(node, b.text);
        b.source = node.id;
        out.push_back(std::move(b));
      }
    }
    std::u16string text = outgoingText(node, options.keepAnnotations);
    // Only a truly empty text is dropped; one made of blanks still gives a paragraph, which
    // exportIssues does not take for prose.
    if (!text.empty()) {
      Block b;
      b.text = std::move(text);
      b.source = node.id;
      out.push_back(std::move(b));
    }
  }

  // Writes the children of `node` but not its own title, which is the caller's task; the scope's
  // title therefore never appears.
  void folder(const model::Node& node, int depth) {
    bool previousWasDoc = false;
    for (const model::Node* child : compiledChildren(project, node, preset.respectCompile)) {
      if (child->isDoc()) {
        // An empty scene between two others leaves one break, not two.
        bool afterBreak = !out.empty() && out.back().kind == BlockKind::kSeparator;
        // Only neighbouring docs of one folder are parted. With scenes A, B, C where B is empty
        // and untitled, the break goes out before B, is found still last before C, and the result
        // is A, break, C.
        if (previousWasDoc && !preset.sceneSeparator.empty() && !afterBreak) {
          Block sep;
          sep.kind = BlockKind::kSeparator;
          sep.text = u16(preset.sceneSeparator);
          sep.source = child->id;
          out.push_back(std::move(sep));
        }
        doc(*child, depth);
        previousWasDoc = true;
      } else {
        if (preset.includeTitles) {
          std::string title = presentedTitle(*child, depth);
          if (!title.empty()) out.push_back(heading(std::min(depth, 6), title, *child));
        }
        folder(*child, depth + 1);
        // After a subfolder the next scene gets no separator.
        previousWasDoc = false;
      }
    }
  }
};

const model::Node* scopeNode(const model::Project& project,
                             const std::optional<std::string>& from) {
  const model::Node* node = project.node(from.value_or(project.rootId));
  return node && node->isFolder() ? node : nullptr;
}

void treeOrder(const model::Project& project, const model::Node& node,
               std::vector<const model::Node*>& out) {
  out.push_back(&node);
  for (const std::string& id : node.children) {
    if (const model::Node* child = project.node(id)) treeOrder(project, *child, out);
  }
}

// Starts from orderedChildren rather than compiledChildren, because nodes with only a synopsis,
// which the book leaves out, are what a plan is made of. Docs excluded from compiling are skipped
// whatever the preset says.
void outline(const model::Project& project, const model::Node& folder, int depth,
             std::vector<Block>& out) {
  for (const model::Node* child : orderedChildren(project, folder)) {
    if (child->isDoc() && child->meta && child->meta->includeInCompile == false) continue;
    std::string synopsis = child->meta && child->meta->synopsis ? trim(*child->meta->synopsis) : "";
    // For a folder this skips everything below it as well.
    if (synopsis.empty() && roleOf(*child) == "snapshot-holder") continue;
    std::string title = presentedTitle(*child, depth);
    if (!title.empty()) out.push_back(heading(std::min(depth, 6), title, *child));
    if (!synopsis.empty()) {
      Block b;
      b.text = u16(synopsis);
      b.role = "synopsis";
      b.ia = synopsisIa(*child, b.text);
      b.source = child->id;
      out.push_back(std::move(b));
    }
    if (child->isFolder()) outline(project, *child, depth + 1, out);
  }
}

}  // namespace

std::vector<Block> compileBlocks(const model::Project& project, const Preset& preset,
                                 const CompileOptions& options) {
  const model::Node* scope = scopeNode(project, options.from);
  if (!scope) return {};
  Walker walker{project, preset, options, {}};
  walker.folder(*scope, 1);
  // A member is not moved implicitly on return; without std::move the whole list would be copied.
  return std::move(walker.out);
}

std::vector<Block> compileSelection(const model::Project& project,
                                    const std::vector<std::string>& ids, const Preset& preset,
                                    const CompileOptions& options) {
  // The result follows the tree, first the root and then the inbox, so neither the order of `ids`
  // nor duplicates in it have any effect.
  std::unordered_set<std::string> wanted(ids.begin(), ids.end());
  std::vector<const model::Node*> order;
  for (const std::string& root : {project.rootId, project.inboxId}) {
    if (const model::Node* node = project.node(root)) treeOrder(project, *node, order);
  }
  std::vector<const model::Node*> picked;
  for (const model::Node* node : order) {
    if (!wanted.count(node->id)) continue;
    // A node with a selected ancestor is left out, since that ancestor brings it along; otherwise
    // its text would be printed twice.
    bool inside = false;
    for (const model::Node* p = node->parent ? project.node(*node->parent) : nullptr; p && !inside;
         p = p->parent ? project.node(*p->parent) : nullptr) {
      inside = wanted.count(p->id) > 0;
    }
    if (!inside) picked.push_back(node);
  }
  if (picked.empty()) return {};
  // The smallest depth picked becomes level 1. Docs at depths 2 and 3 give m = 2 and the levels 2
  // - 2 + 1 = 1 and 3 - 2 + 1 = 2.
  int m = depthOf(project, *picked.front());
  for (const model::Node* node : picked) m = std::min(m, depthOf(project, *node));
  std::vector<Block> out;
  for (const model::Node* node : picked) {
    int depth = depthOf(project, *node);
    // A doc picked by itself is not passed through the compile filter, so it goes out even if it
    // is excluded from compiling. No separator is put between picked docs.
    if (node->isDoc()) {
      if (preset.includeTitles && !node->title.empty()) {
        out.push_back(heading(std::max(1, depth - m + 1), trim(node->title), *node));
      }
      std::u16string text = outgoingText(*node, options.keepAnnotations);
      if (!text.empty()) {
        Block b;
        b.text = std::move(text);
        b.source = node->id;
        out.push_back(std::move(b));
      }
      continue;
    }
    Preset all = preset;
    all.respectCompile = preset.respectCompile;
    CompileOptions inner = options;
    inner.from = node->id;
    // The picked folder is the limit here; an inherited set of units could empty it.
    inner.units.reset();
    for (Block b : compileBlocks(project, all, inner)) {
      if (b.kind == BlockKind::kHeading) {
        // The folder's own title is not printed, so its children take the level it would have had.
        // For a folder at depth 3 with m = 2, an inner level 1 becomes 1 + 3 - 2 = 2.
        b.level = std::clamp(b.level + depth - m, 1, 6);
        if (const model::Node* source = project.node(b.source)) {
          std::string role = roleOf(*source);
          if (isFrontOrBack(role)) b.role = role;
        }
      }
      out.push_back(std::move(b));
    }
  }
  return out;
}

std::vector<Block> compileOutline(const model::Project& project, std::optional<std::string> from) {
  const model::Node* scope = scopeNode(project, from);
  if (!scope) return {};
  std::vector<Block> out;
  if (scope->meta && scope->meta->synopsis) {
    std::u16string own = model::stripNotes(u16(*scope->meta->synopsis));
    std::size_t start = 0;
    // Cut at blank lines into paragraphs.
    std::u16string current;
    auto flush = [&] {
      std::string t = trim(u8(current));
      if (!t.empty()) {
        Block b;
        b.text = u16(t);
        b.role = "synopsis";
        b.source = scope->id;
        out.push_back(std::move(b));
      }
      current.clear();
    };
    // The bound is inclusive so that a text ending in a newline yields one last empty line.
    // "a\nb\n\nc" gives the lines a, b, an empty one and c, hence the paragraphs "a\nb" and "c".
    while (start <= own.size()) {
      std::size_t end = own.find(u'\n', start);
      if (end == std::u16string::npos) end = own.size();
      std::u16string_view line(own.data() + start, end - start);
      if (isBlank(line)) {
        flush();
      } else {
        if (!current.empty()) current += u'\n';
        current += line;
      }
      start = end + 1;
    }
    // Writes the paragraph still pending when the text does not end in a blank line; if nothing is
    // pending, it adds nothing.
    flush();
  }
  outline(project, *scope, 1, out);
  return out;
}

// ---- Identity.

std::string projectLanguage(const model::Project& project) {
  const model::Node* root = project.node(project.rootId);
  std::optional<std::string_view> declared;
  if (root && root->meta && root->meta->language) declared = *root->meta->language;
  // A recognised declared language wins and no scene is read. Otherwise the docs under the root,
  // inbox not included, are handed over for a decision, with "en" as the last argument.
  if (declared && model::isBookLanguage(*declared)) return std::string(*declared);
  std::vector<std::u16string_view> contents;
  std::vector<const model::Node*> order;
  if (root) treeOrder(project, *root, order);
  for (const model::Node* node : order) {
    if (node->isDoc()) contents.push_back(node->content);
  }
  return model::bookLanguage(declared, contents, "en");
}

// The caller's title comes first, then the root's, then a fixed word. A root titled "Manuscript"
// counts as untitled.
BookIdentity bookIdentity(const model::Project& project, std::string_view callerTitle,
                          std::optional<std::string_view> language) {
  BookIdentity identity;
  const model::Node* root = project.node(project.rootId);
  std::string own = root ? trim(root->title) : "";
  if (!isBlank(callerTitle)) {
    identity.title = trim(callerTitle);
  } else if (!own.empty() && own != "Manuscript") {
    identity.title = own;
  } else {
    identity.title = "Untitled";
  }
  if (root && root->meta && root->meta->author) identity.author = *root->meta->author;
  identity.language = language ? std::string(*language) : projectLanguage(project);
  // The slug alone would give every "Untitled" book (and every title that slugs
  // alike) one identifier: a tag of the box's own root id keeps them apart.
  std::uint32_t hash = 0x811C9DC5u;
  // Reading the bytes as unsigned keeps those above 0x7F from being sign-extended, and the product
  // wraps modulo 2^32 by definition. The same root id always gives the same tag.
  for (unsigned char c : project.rootId) hash = (hash ^ c) * 0x01000193u;
  // Eight hexadecimal digits and the closing null.
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", hash);
  identity.identifier = "urn:tavlo:" + slugOf(identity.title) + "-" + tag;
  return identity;
}

// ---- Footnotes and issues.

namespace {
// Parts the joined paragraphs in gatherFootnotes and is searched for again afterwards. It must
// come through extractFootnotes unchanged: one lost mark would shift every later text onto the
// wrong block.
constexpr std::u16string_view kCut = u"\n\uE000\uE001\uE000\n";

// Adds the references whose id has a number and ignores the others. A note cited twice is entered
// once.
void collectRefs(std::u16string_view text, const std::map<std::string, int>& appels,
                 ChapterNotes& notes) {
  for (std::size_t at = text.find(u"[^"); at != std::u16string_view::npos;
       at = text.find(u"[^", at + 2)) {
    std::size_t close = text.find(u']', at + 2);
    // No closing bracket after this point means none for any later reference either, so the scan
    // can end.
    if (close == std::u16string_view::npos) return;
    std::string id = u8(text.substr(at + 2, close - at - 2));
    auto it = appels.find(id);
    if (it != appels.end()) notes.appels.emplace(id, it->second);
  }
}
// The search resumes behind the inserted text, so a replacement that contains `from` does not
// loop. `from` must not be empty.
void replaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  for (std::size_t at = text.find(from); at != std::u16string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

// Scenes number their notes on their own ("[^1]" in each), but a book's
// notes are read over all of them at once: a note id that a later text
// defines again is renamed there, references and definition together, to an
// id no text uses, so that each reference keeps its own scene's note.
void internal::renumberRepeatedNotes(const std::vector<std::u16string*>& texts) {
  // Filled from all the texts before any renaming, so a new id cannot collide with one that
  // appears only further on.
  std::set<std::u16string> used;
  std::vector<std::pair<std::u16string*, std::vector<std::u16string>>> defining;  // its note ids
  for (std::u16string* text : texts) {
    if (text->find(u"[^") == std::u16string::npos) continue;
    model::FootnoteExtraction own = model::extractFootnotes(*text);
    std::vector<std::u16string> ids;
    for (const model::Footnote& note : own.notes) {
      used.insert(note.id);
      if (note.kind == model::FootnoteKind::kNote) ids.push_back(note.id);
    }
    // References without a definition and definitions without a reference count as taken too; a
    // new id equal to one of them would tie it to a foreign note.
    used.insert(own.danglingRefs.begin(), own.danglingRefs.end());
    used.insert(own.orphanDefs.begin(), own.orphanDefs.end());
    if (!ids.empty()) defining.emplace_back(text, std::move(ids));
  }
  std::set<std::u16string> defined;
  int next = 1;
  for (auto& [text, ids] : defining) {
    std::vector<std::pair<std::u16string, std::u16string>> renames;
    for (const std::u16string& id : ids) {
      // The first text to define an id keeps it; only later ones are renamed.
      if (defined.insert(id).second) continue;
      std::u16string fresh;
      // `next` is shared by all the texts and never goes back. If two scenes both define 1 and 2,
      // the second tries 1 and 2, finds them taken, and gets 3 for its 1 and 4 for its 2.
      do fresh = u16(std::to_string(next++));
      while (used.contains(fresh));
      used.insert(fresh);
      defined.insert(fresh);
      renames.emplace_back(id, fresh);
    }
    // Through a placeholder, so that "1" -> "2" and "2" -> "3" do not meet.
    for (std::size_t i = 0; i < renames.size(); ++i)
      replaceAll(*text, u"[^" + renames[i].first + u"]",
                 u"[^\uE002" + u16(std::to_string(i)) + u"]");
    for (std::size_t i = 0; i < renames.size(); ++i)
      replaceAll(*text, u"[^\uE002" + u16(std::to_string(i)) + u"]",
                 u"[^" + renames[i].second + u"]");
  }
}

GatheredFootnotes gatherFootnotes(std::vector<std::vector<Block>> chapters) {
  GatheredFootnotes out;
  bool any = false;
  for (const auto& blocks : chapters) {
    for (const Block& b : blocks) {
      any = any || (b.kind == BlockKind::kParagraph && b.text.find(u"[^") != std::u16string::npos);
    }
  }
  // Without any footnote mark the chapters go back untouched, blank paragraphs included, and
  // `appels` stays empty, which tells attachNotes to skip the lists.
  if (!any) {
    out.chapters = std::move(chapters);
    return out;
  }
  // Pointers into the blocks themselves, so the renaming happens in place; no list may grow or
  // shrink until it is done.
  std::vector<std::u16string*> texts;
  for (auto& blocks : chapters) {
    for (Block& b : blocks) {
      if (b.kind == BlockKind::kParagraph) texts.push_back(&b.text);
    }
  }
  // Must precede the join: in one long text, two scenes that both define "1" would share a single
  // note.
  internal::renumberRepeatedNotes(texts);
  std::u16string joined;
  bool first = true;
  for (const auto& blocks : chapters) {
    for (const Block& b : blocks) {
      if (b.kind != BlockKind::kParagraph) continue;
      if (!first) joined += kCut;
      joined += b.text;
      first = false;
    }
  }
  model::FootnoteExtraction extraction = model::extractFootnotes(joined);
  for (const model::Footnote& note : extraction.notes) {
    if (note.kind != model::FootnoteKind::kNote) continue;
    out.textes.push_back(note.text);
    // Taken after the push, so the number is the note's position counted from 1.
    out.appels.emplace(u8(note.id), int(out.textes.size()));
  }
  std::u16string_view body = extraction.body;
  std::size_t at = 0;
  for (auto& blocks : chapters) {
    std::vector<Block> kept;
    for (Block& b : blocks) {
      // Has to visit the same paragraphs in the same order as the join above, since the pieces are
      // told apart by position alone.
      if (b.kind == BlockKind::kParagraph) {
        std::size_t end = body.find(kCut, at);
        if (end == std::u16string_view::npos) end = body.size();
        std::u16string_view piece = body.substr(at, end - at);
        // Definitions removed from the end leave their blank lines behind.
        while (!piece.empty() && (piece.back() == u'\n' || piece.back() == u' '))
          piece.remove_suffix(1);
        b.text = std::u16string(piece);
        // Steps over the mark of five units. For "ab", mark, "cd" the first end is 2 and the next
        // start 7; the last piece has no mark behind it, and min keeps the start at the body's
        // size of 9.
        at = std::min(body.size(), end + kCut.size());
        // A paragraph that held nothing but definitions disappears here.
        if (isBlank(std::u16string_view(b.text))) continue;
      }
      kept.push_back(std::move(b));
    }
    // Pushed even when nothing was kept, so that the lists still match the chapters by index.
    out.chapters.push_back(std::move(kept));
  }
  return out;
}

// Expects blocks that have been through gatherFootnotes, because the numbers are looked up by the
// renamed ids. Numbers are those of the whole gathering: a chapter citing notes 4 and 6 lists just
// these, and a note cited in two chapters appears in both.
ChapterNotes internal::chapterNotes(const std::vector<Block>& blocks,
                                    const GatheredFootnotes& gathered) {
  ChapterNotes notes;
  for (const Block& b : blocks) {
    if (b.kind == BlockKind::kParagraph) collectRefs(b.text, gathered.appels, notes);
  }
  // Sorted by number because ids are text, where "10" comes before "2".
  std::vector<std::pair<int, std::string>> byNumber;
  for (const auto& [id, n] : notes.appels) byNumber.emplace_back(n, id);
  std::sort(byNumber.begin(), byNumber.end());
  for (const auto& [n, id] : byNumber) {
    notes.numbers.push_back(n);
    notes.textes.push_back(gathered.textes[std::size_t(n - 1)]);
  }
  return notes;
}

std::vector<ExportIssue> exportIssues(const std::vector<Block>& blocks) {
  // Reported alone: with no blocks, the other findings would add nothing.
  if (blocks.empty()) return {{"empty_export", ""}};
  std::vector<ExportIssue> issues;
  bool prose = std::any_of(blocks.begin(), blocks.end(), [](const Block& b) {
    return b.kind == BlockKind::kParagraph && !isBlank(std::u16string_view(b.text));
  });
  if (!prose) issues.push_back({"no_prose", ""});
  struct Open {
    int level;
    std::string title;
    bool hasText;
  };
  // The sections open at the current block, outermost first. Levels rise strictly along it, since
  // pop closes everything at or below a new heading's level before it is pushed.
  std::vector<Open> stack;
  auto pop = [&](int level) {
    while (!stack.empty() && stack.back().level >= level) {
      if (!stack.back().hasText) issues.push_back({"empty_section", stack.back().title});
      stack.pop_back();
    }
  };
  for (const Block& b : blocks) {
    if (b.kind == BlockKind::kHeading) {
      pop(b.level);
      std::string title = u8(b.text);
      // Possible below depth 1, where titles are not trimmed. The section is still opened, so it
      // can be reported as empty as well.
      if (isBlank(title)) issues.push_back({"untitled_section", ""});
      stack.push_back({b.level, trim(title), false});
    } else if (b.kind == BlockKind::kParagraph && !isBlank(std::u16string_view(b.text))) {
      // Text counts for every open section, so a parent is not empty when a child has prose. For
      // H1 A, H2 B, H2 C, paragraph, only B is reported.
      for (Open& open : stack) open.hasText = true;
    }
  }
  // Heading levels start at 1, so 0 closes all that is left, innermost first.
  pop(0);
  return issues;
}

}  // namespace velisk::exporter
