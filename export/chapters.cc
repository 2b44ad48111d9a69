// Chapters: the scope cut into chapter units and groups, the blocks placed in
// them, numbered and labelled; the preview of one chapter; the compiled book.
#include <algorithm>
#include <unordered_map>

#include "compile_walk.h"
#include "model/markup.h"
#include "model/titles.h"
#include "model/word_count.h"

namespace velisk::exporter {

using namespace internal;

namespace {

// Turns a folder of the project tree into the chapters of a book. Structure reads the tree alone
// and decides which nodes open a chapter; place then files each compiled block under its chapter
// by the block's source node, and fromStructure numbers and labels the result. Blocks that come
// from a selection or an outline have no such structure and are cut at level-1 headings instead.
// The public functions choose between these two paths; the preview compiles the text of one
// chapter but still numbers over the whole scope. Footnotes are attached last, once the blocks sit
// in their chapters.
struct Lead {
  const model::Node* node;
  bool titled;
};

// A node whose whole content stays in one chapter: a doc, or a folder that isPart turned down.
// `depth` is 1 for the scope's own children and must match the depth used by the block walk, since
// presentedTitle depends on it. `leads` holds the part folders met just before this unit.
struct Unit {
  const model::Node* node;
  int depth;
  bool titled;
  bool hasText;
  std::string role;
  std::vector<Lead> leads;
  bool starts;
};

// One chapter, as indices into the units in tree order. Once group() is done `units` is never
// empty, which lets the code below take its front() unchecked. `leading` marks a first group that
// no title opens.
struct Group {
  std::vector<std::size_t> units;
  bool leading = false;
};

// The units and groups of a scope: the structure of its chapters, read from
// the tree alone (no text is compiled).
class Structure {
 public:
  // walk must run before group, which reads the units it fills. Project and preset are kept by
  // reference and the units point at nodes, so both must outlive this object.
  Structure(const model::Project& project, const Preset& preset, const model::Node& scope)
      : project_(project), preset_(preset) {
    walk(scope, 1);
    group();
  }

  const std::vector<Unit>& units() const { return units_; }
  const std::vector<Group>& groups() const { return groups_; }

  // The group of the nearest of `id` and its ancestors that is a unit or a
  // lead, or -1.
  int groupOf(const std::string& id) const {
    for (const model::Node* n = project_.node(id); n;
         n = n->parent ? project_.node(*n->parent) : nullptr) {
      auto it = groupOfNode_.find(n->id);
      if (it != groupOfNode_.end()) return it->second;
      // The scope itself is looked up before the climb stops; nothing above it can be a unit or a
      // lead of this cut.
      if (n->id == scopeId_) break;
    }
    return -1;
  }

 private:
  // Asks the same question as the block walk, which writes a heading under these same two
  // conditions. If the two drift apart, place waits for headings that never come.
  bool titled(const model::Node& node, int depth) const {
    return preset_.includeTitles && !presentedTitle(node, depth).empty();
  }

  static bool docHasText(const model::Node& doc) {
    std::u16string_view content = doc.content;
    // A shortcut: content with neither marker is tested as it stands, without building the
    // stripped copy. If outgoingText starts to remove something else, its marker has to be added
    // here, or a text made only of that would pass for prose.
    if (content.find(u"%%") == std::u16string_view::npos &&
        content.find(u"[^c") == std::u16string_view::npos) {
      return !isBlank(content);
    }
    return !isBlank(std::u16string_view(outgoingText(doc, false)));
  }

  // A title alone counts as text. For a folder the first child with text settles the answer;
  // children are asked one level deeper, the depth at which they would be printed.
  bool hasText(const model::Node& node, int depth) const {
    if (titled(node, depth)) return true;
    if (node.isDoc()) return docHasText(node);
    for (const model::Node* child : compiledChildren(project_, node, preset_.respectCompile)) {
      if (hasText(*child, depth + 1)) return true;
    }
    return false;
  }

  // Decides whether a folder is a part, whose children are chapters, or a chapter itself. Its own
  // title speaks first, then any child titled like a chapter or a part; failing both, a folder
  // that holds only folders is a part. So an unlabelled folder with two plain scenes is one
  // chapter, while one with two subfolders is opened up.
  bool isPart(const model::Node& folder, const std::vector<const model::Node*>& children) const {
    // A childless folder is never a part. It follows that every lead has some unit below it to
    // claim it, and that pending_ is empty when the walk ends.
    if (children.empty() || model::isChapterTitle(std::string_view(folder.title))) return false;
    if (model::hasPartLabel(std::string_view(folder.title))) return true;
    bool allFolders = true;
    for (const model::Node* child : children) {
      allFolders = allFolders && child->isFolder();
      if (model::isChapterTitle(std::string_view(child->title))) return true;
      if (child->isFolder() && model::hasPartLabel(std::string_view(child->title))) return true;
    }
    return allFolders;
  }

  // Parts add no unit: they wait in pending_ until the next unit found below them takes them, so
  // nested parts pile up as several leads of one unit. Other nodes become one unit each and are
  // not opened further.
  void walk(const model::Node& folder, int depth) {
    if (depth == 1) scopeId_ = folder.id;
    for (const model::Node* child : compiledChildren(project_, folder, preset_.respectCompile)) {
      if (child->isFolder()) {
        std::vector<const model::Node*> grandchildren =
            compiledChildren(project_, *child, preset_.respectCompile);
        if (isPart(*child, grandchildren)) {
          pending_.push_back({child, titled(*child, depth)});
          walk(*child, depth + 1);
          continue;
        }
      }
      Unit unit{child,
                depth,
                titled(*child, depth),
                hasText(*child, depth),
                roleOf(*child),
                std::move(pending_),
                false};
      // A moved-from vector has no promised content, so it is emptied before the next part is
      // queued.
      pending_.clear();
      // An untitled unit still starts a chapter when a titled part stands before it; otherwise the
      // part's heading would land inside the previous chapter.
      unit.starts = unit.titled || std::any_of(unit.leads.begin(), unit.leads.end(),
                                               [](const Lead& l) { return l.titled; });
      units_.push_back(std::move(unit));
    }
  }

  // Untitled units join the group before them: units titled, untitled, titled give the groups {0,
  // 1} and {2}.
  void group() {
    for (std::size_t i = 0; i < units_.size(); ++i) {
      if (units_[i].starts || groups_.empty()) {
        groups_.push_back({{}, !units_[i].starts});
      }
      groups_.back().units.push_back(i);
    }
    // Untitled matter ahead of the first title is a chapter only if it holds text. Kept while
    // empty, it would take index 0 from the first real chapter.
    if (!groups_.empty() && groups_.front().leading) {
      const Group& g = groups_.front();
      bool text = std::any_of(g.units.begin(), g.units.end(),
                              [&](std::size_t u) { return units_[u].hasText; });
      if (!text) groups_.erase(groups_.begin());
    }
    // Has to follow the erase above, because the indices stored here must be those of the final
    // groups.
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      for (std::size_t u : groups_[g].units) {
        groupOfNode_[units_[u].node->id] = int(g);
        for (const Lead& lead : units_[u].leads) groupOfNode_[lead.node->id] = int(g);
      }
    }
  }

  const model::Project& project_;
  const Preset& preset_;
  std::string scopeId_;
  std::vector<Unit> units_;
  std::vector<Group> groups_;
  std::vector<Lead> pending_;
  // Holds units and leads only; a scene deeper inside a unit is found through the climb in
  // groupOf.
  std::unordered_map<std::string, int> groupOfNode_;
};

// Where each block went: per group, the indices of its lead headings, its
// title heading and its body.
struct Placement {
  struct Slot {
    std::vector<std::size_t> lead;
    std::optional<std::size_t> title;
    std::vector<std::size_t> body;
  };
  std::vector<Slot> slots;
};

// Files every block in exactly one slot, in block order. The blocks must be compiled from the same
// scope and preset as `s`, because headings are recognised by node id and by the `titled` flag of
// the group's first unit.
Placement place(const model::Project& project, const Structure& s,
                const std::vector<Block>& blocks) {
  Placement p;
  p.slots.resize(s.groups().size());
  if (p.slots.empty()) return p;
  int current = -1;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    // A separator carries the id of the scene after it, so groupOf would hand it to the next
    // chapter. It follows the current group instead.
    int g = b.kind == BlockKind::kSeparator && current >= 0 ? current : s.groupOf(b.source);
    // A block whose source belongs to no group stays with the chapter being filled, or goes to the
    // first one when nothing is placed yet.
    if (g < 0) g = current >= 0 ? current : 0;
    current = g;
    Placement::Slot& slot = p.slots[std::size_t(g)];
    const Unit& first = s.units()[s.groups()[std::size_t(g)].units.front()];
    // Leads and title are taken only at the head of a slot. Once a title or a body block is in,
    // any later heading of the group is body.
    bool fresh = slot.body.empty() && !slot.title;
    if (fresh && b.kind == BlockKind::kHeading) {
      bool isLead = std::any_of(first.leads.begin(), first.leads.end(),
                                [&](const Lead& l) { return l.node->id == b.source; });
      if (isLead) {
        slot.lead.push_back(i);
        continue;
      }
      if (b.source == first.node->id && first.titled) {
        slot.title = i;
        continue;
      }
    }
    slot.body.push_back(i);
  }
  (void)project;
  return p;
}

// A separator between the last scene of one chapter and the first of the
// next stays with the first chapter; at the end of its body it would print a
// lone break, so it goes.
void dropTrailingSeparators(std::vector<Block>& blocks) {
  while (!blocks.empty() && blocks.back().kind == BlockKind::kSeparator) blocks.pop_back();
}

std::string presentationOf(const BookStyle& style) {
  return resolveElement(style, "chapterTitle").fields.presentation.value_or("title");
}

bool looksLikeChapter(std::string_view title) {
  return model::isChapterTitle(title) || model::hasChapterLabel(title);
}

struct Numbered {
  std::vector<Chapter> chapters;
  std::vector<HeadingMark> marks;  // by block index
};

// Makes one chapter per group, in order and without skipping any, so a chapter index is also a
// group index; previewChapter relies on that. The marks run parallel to `blocks`, with a default
// mark where nothing opens.
Numbered fromStructure(const model::Project& project, const Structure& s,
                       const std::vector<Block>& blocks, std::string_view presentation,
                       std::string_view language) {
  Placement p = place(project, s, blocks);
  Numbered out;
  out.marks.resize(blocks.size());
  int counter = 0;
  for (std::size_t g = 0; g < p.slots.size(); ++g) {
    const Placement::Slot& slot = p.slots[g];
    const Unit& first = s.units()[s.groups()[g].units.front()];
    Chapter chapter;
    chapter.source = first.node->id;
    chapter.hideTitle = presentation == "none";
    for (std::size_t i : slot.lead) chapter.lead.push_back(u8(blocks[i].text));
    if (slot.title) chapter.title = u8(blocks[*slot.title].text);
    for (std::size_t i : slot.body) chapter.blocks.push_back(blocks[i]);
    dropTrailingSeparators(chapter.blocks);
    std::string title = presentedTitle(*first.node, first.depth);
    // Front and back matter, prologues and a part-labelled doc without text take no number and
    // leave the counter as it was.
    bool counts = first.titled && !isFrontOrBack(first.role) &&
                  !model::isPrologueTitle(std::string_view(title)) &&
                  !(model::hasPartLabel(std::string_view(title)) && first.node->isDoc() &&
                    isBlank(std::u16string_view(outgoingText(*first.node, false))));
    if (counts) {
      // The counter moves even when the title already reads as a chapter and so gets no label. If
      // the second of three counted titles is such a one, the labels are made from 1 and 3.
      ++counter;
      if (slot.title && !looksLikeChapter(chapter.title)) {
        chapter.label = chapterLabel(presentation, counter, language);
      }
    }
    // The group's first heading (lead, title, body in that order) opens it.
    std::optional<std::size_t> opener;
    if (!slot.lead.empty()) {
      opener = slot.lead.front();
    } else if (slot.title) {
      opener = slot.title;
    } else {
      for (std::size_t i : slot.body) {
        if (blocks[i].kind == BlockKind::kHeading) {
          opener = i;
          break;
        }
      }
    }
    if (opener) out.marks[*opener].opens = true;
    if (slot.title) out.marks[*slot.title].label = chapter.label;
    out.chapters.push_back(std::move(chapter));
  }
  return out;
}

// Ready-made blocks (selection, outline): a chapter at every level-1 heading.
Numbered fromLevelOne(const std::vector<Block>& blocks, std::string_view presentation,
                      std::string_view language) {
  Numbered out;
  out.marks.resize(blocks.size());
  // The first cut has no title and takes whatever precedes the first level-1 heading. The blocks
  // paragraph, H1, paragraph, H1 give three cuts: (none, [0]), (1, [2]) and (3, []).
  std::vector<std::pair<std::optional<std::size_t>, std::vector<std::size_t>>> cuts(1);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].kind == BlockKind::kHeading && blocks[i].level == 1) {
      cuts.push_back({i, {}});
    } else {
      cuts.back().second.push_back(i);
    }
  }
  int counter = 0;
  for (const auto& [title, body] : cuts) {
    Chapter chapter;
    chapter.hideTitle = presentation == "none";
    if (title) {
      const Block& h = blocks[*title];
      chapter.title = u8(h.text);
      chapter.source = h.source;
      // A synopsis carries a role and does not count as text here. A part-labelled heading with
      // only subheadings or synopses under it therefore gets no chapter number.
      bool plainParagraph = std::any_of(body.begin(), body.end(), [&](std::size_t i) {
        return blocks[i].kind == BlockKind::kParagraph && !blocks[i].role;
      });
      bool counts = !(h.role && isFrontOrBack(*h.role)) &&
                    !model::isPrologueTitle(std::string_view(chapter.title)) &&
                    !(model::hasPartLabel(std::string_view(chapter.title)) && !plainParagraph);
      if (counts) {
        ++counter;
        if (!looksLikeChapter(chapter.title))
          chapter.label = chapterLabel(presentation, counter, language);
      }
      out.marks[*title] = {true, chapter.label};
    }
    for (std::size_t i : body) chapter.blocks.push_back(blocks[i]);
    dropTrailingSeparators(chapter.blocks);
    // Removes the untitled first cut when it is empty, so that the first heading becomes chapter
    // 0. A cut with a title stays even without a body.
    if (chapter.title.empty() && chapter.blocks.empty()) continue;
    out.chapters.push_back(std::move(chapter));
  }
  return out;
}

// Without `from` the root is the scope. An id that gives no node and an id that gives a doc both
// yield null, so callers treat them alike.
const model::Node* scopeOf(const model::Project& project, const std::optional<std::string>& from) {
  const model::Node* node = project.node(from.value_or(project.rootId));
  return node && node->isFolder() ? node : nullptr;
}

CompileOptions compileOptions(const ChapterOptions& options) {
  CompileOptions c;
  c.from = options.from;
  c.synopsis = options.synopsis;
  c.keepAnnotations = options.keepAnnotations;
  c.units = options.units;
  return c;
}

// Numbers the chapters of `blocks`, compiled from the scope or ready-made.
Numbered numbered(const model::Project& project, const Preset& preset,
                  std::string_view presentation, std::string_view language,
                  const std::vector<Block>& blocks, const ChapterOptions& options, bool readyMade) {
  if (readyMade) return fromLevelOne(blocks, presentation, language);
  const model::Node* scope = scopeOf(project, options.from);
  if (!scope) return {};
  Structure s(project, preset, *scope);
  return fromStructure(project, s, blocks, presentation, language);
}

// Hands over all the chapters in one call, so that notes are numbered across them, then takes the
// blocks back. gatherFootnotes returns one list for each list given, in the same order, which
// keeps index i valid.
void attachNotes(std::vector<Chapter>& chapters, std::vector<std::u16string>* bookNotes) {
  std::vector<std::vector<Block>> lists;
  for (Chapter& c : chapters) lists.push_back(std::move(c.blocks));
  GatheredFootnotes gathered = gatherFootnotes(std::move(lists));
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    chapters[i].blocks = std::move(gathered.chapters[i]);
    if (!gathered.appels.empty()) chapters[i].notes = chapterNotes(chapters[i].blocks, gathered);
  }
  // Moved out only now, because chapterNotes reads these texts in the loop above.
  if (bookNotes) *bookNotes = std::move(gathered.textes);
}

// The words of a compiled scope: each scene that gave a text paragraph,
// counted as the box counts it (through `counter`, which recounts only
// changed texts).
std::int64_t sceneWords(const model::Project& project, const std::vector<Block>& blocks,
                        model::WordCounter& counter) {
  std::int64_t words = 0;
  for (const Block& b : blocks) {
    // The walk writes at most one paragraph without a role for each scene, so no scene is counted
    // twice; synopsis paragraphs have a role and are passed over. The count is taken on the node's
    // content, not on the block's text.
    if (b.kind != BlockKind::kParagraph || b.role) continue;
    model::NodePtr node = project.nodePtr(b.source);
    if (node) words += counter.sceneWordCount(node->id, node->content, node);
  }
  return words;
}

// The words of a selection: countWords over its plain paragraphs.
std::int64_t wordsOf(const std::vector<Block>& blocks) {
  std::int64_t words = 0;
  for (const Block& b : blocks) {
    if (b.kind == BlockKind::kParagraph && !b.role)
      words += model::countWords(model::stripNotes(b.text));
  }
  return words;
}

}  // namespace

// Footnotes are not gathered here: the chapters keep their marks and definitions in the text, and
// previewChapter runs attachNotes on the result itself.
std::vector<Chapter> bookChapters(const model::Project& project, const Preset& preset,
                                  const BookStyle& style, std::string_view language,
                                  const ChapterOptions& options) {
  std::vector<Block> blocks =
      options.blocks ? *options.blocks : compileBlocks(project, preset, compileOptions(options));
  return numbered(project, preset, presentationOf(style), language, blocks, options,
                  options.blocks.has_value())
      .chapters;
}

// Gives one mark per heading, in block order, with the other blocks left out: the third mark
// belongs to the third heading, whatever its level.
std::vector<HeadingMark> headingMarks(const model::Project& project, const Preset& preset,
                                      std::string_view presentation, std::string_view language,
                                      const std::vector<Block>& blocks,
                                      const ChapterOptions& options, bool selection) {
  Numbered n = numbered(project, preset, presentation, language, blocks, options, selection);
  std::vector<HeadingMark> marks;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].kind == BlockKind::kHeading) marks.push_back(n.marks[i]);
  }
  return marks;
}

// Counts from the tree without compiling a block. The preview of a scope takes its count from the
// same groups, so the two agree.
int chapterCount(const model::Project& project, const Preset& preset,
                 std::optional<std::string> from) {
  const model::Node* scope = scopeOf(project, from);
  return scope ? int(Structure(project, preset, *scope).groups().size()) : 0;
}

// A node that belongs to no chapter gives 0, the same answer as a node of the first chapter;
// callers cannot tell the two apart.
int chapterIndexOf(const model::Project& project, const Preset& preset, const std::string& node,
                   std::optional<std::string> from) {
  const model::Node* scope = scopeOf(project, from);
  if (!scope) return 0;
  return std::max(0, Structure(project, preset, *scope).groupOf(node));
}

ChapterPreview previewChapter(const model::Project& project, const Preset& preset,
                              const BookStyle& style, std::string_view language, int index,
                              const ChapterOptions& options) {
  ChapterPreview preview;
  if (options.blocks) {
    std::vector<Chapter> chapters = bookChapters(project, preset, style, language, options);
    attachNotes(chapters, nullptr);
    preview.count = int(chapters.size());
    // std::clamp needs a low bound no higher than its high one. Without chapters, count - 1 is -1,
    // hence the inner max.
    preview.index = std::clamp(index, 0, std::max(0, preview.count - 1));
    if (!chapters.empty()) preview.chapter = std::move(chapters[std::size_t(preview.index)]);
    return preview;
  }
  const model::Node* scope = scopeOf(project, options.from);
  if (!scope) return preview;
  Structure s(project, preset, *scope);
  preview.count = int(s.groups().size());
  if (preview.count == 0) return preview;
  // An index past the end shows the last chapter: 9 in a scope of 4 chapters becomes 3.
  preview.index = std::clamp(index, 0, preview.count - 1);
  // Only the shown chapter's units get their text compiled.
  ChapterOptions narrow = options;
  // Replaces any units the caller gave with a set that is present but empty. Left absent, it would
  // mean no limit and the whole scope would be compiled.
  narrow.units.emplace();
  for (std::size_t u : s.groups()[std::size_t(preview.index)].units)
    narrow.units->insert(s.units()[u].node->id);
  std::vector<Block> blocks = compileBlocks(project, preset, compileOptions(narrow));
  // Numbering runs over all the groups, and the walk writes headings even for units outside the
  // set, so the shown chapter is counted after the ones before it.
  Numbered n = fromStructure(project, s, blocks, presentationOf(style), language);
  std::vector<Chapter> one = {std::move(n.chapters[std::size_t(preview.index)])};
  attachNotes(one, nullptr);
  preview.chapter = std::move(one.front());
  return preview;
}

Result<CompiledBook> compileBook(const model::Project& project, const CompileRequest& request) {
  CompiledBook book;
  book.preset = findPreset(request.presetId);
  if (!book.preset) return Status::notFound("unknown preset: " + request.presetId);
  if (request.from && !scopeOf(project, request.from))
    return Status::notFound("unknown node: " + *request.from);
  if (request.content != "livre" && request.content != "synopsis" && request.content != "plan") {
    return Status::invalidArgument("unknown content: " + request.content);
  }
  const Preset& preset = *book.preset;
  book.style = styleForPreset(readBookStyle(project), preset);
  std::optional<std::string_view> language;
  // A view into the request's own string, valid because the request outlives this call.
  if (request.language) language = *request.language;
  book.identity = bookIdentity(project, request.title, language);
  ChapterOptions options;
  options.from = request.from;
  options.keepAnnotations = request.keepAnnotations;
  options.synopsis = request.content == "synopsis";
  // A selection comes before `content`: with ids given, neither `content` nor `from` shapes the
  // blocks, though both were checked above.
  bool readyMade = !request.selection.empty() || request.content == "plan";
  if (!request.selection.empty()) {
    CompileOptions c;
    c.keepAnnotations = request.keepAnnotations;
    book.blocks = compileSelection(project, request.selection, preset, c);
  } else if (request.content == "plan") {
    book.blocks = compileOutline(project, request.from);
  } else {
    book.blocks = compileBlocks(project, preset, compileOptions(options));
  }
  // The chapters receive copies of the blocks. attachNotes can thus take definitions out of them
  // while book.blocks keeps the full text, from which issues and words are read below.
  book.chapters = numbered(project, preset, presentationOf(book.style), book.identity.language,
                           book.blocks, options, readyMade)
                      .chapters;
  attachNotes(book.chapters, &book.notes);
  book.issues = exportIssues(book.blocks);
  // wordsOf looks at paragraphs without a role, so a plan, made of headings and synopses, comes to
  // 0 words.
  if (readyMade) {
    book.words = wordsOf(book.blocks);
  } else {
    model::WordCounter local;
    book.words = sceneWords(project, book.blocks, request.words ? *request.words : local);
  }
  // Comes after the count because the title page takes the number of words.
  if (preset.titlePage)
    book.titlePage = titlePageBlocks(book.identity, book.words, request.contact);
  return book;
}

}  // namespace velisk::exporter
