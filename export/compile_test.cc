// Compile: fixture boxes built through the model, compared with golden JSON
// (testdata/*.json; VELISK_UPDATE_GOLDEN=1 rewrites them), and the rules
// that matter one by one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "export/compile.h"
#include "model/project_model.h"

namespace velisk::exporter {
namespace {

using model::MetaPatch;
using model::ProjectModel;

// The first function returns successive multiples of an odd constant, so values don't repeat
// within one environment until 64 bits are exhausted. The counter sits behind a shared_ptr so that
// copies of the function continue one sequence. Each call to fixedEnv starts a new counter, so two
// boxes built this way draw the same values, which is what keeps the golden files stable.
model::ModelEnv fixedEnv() {
  auto counter = std::make_shared<std::uint64_t>(0);
  return model::ModelEnv{[counter] { return 0x9E3779B97F4A7C15ull * ++*counter; },
                         [] { return 1.7e12; }};
}

struct Box {
  explicit Box(model::ModelEnv env = fixedEnv()) : model(ProjectModel::create(std::move(env))) {}
  std::unique_ptr<ProjectModel> model;
  std::string root() const { return model->rootId(); }
  // Takes the value out of the result at once, as doc does, so `parent` must be an id the model
  // already holds.
  std::string folder(const std::string& parent, const std::string& title) {
    return *model->addFolder(parent, title);
  }
  std::string doc(const std::string& parent, const std::string& title, std::u16string_view text) {
    return *model->addDoc(parent, title, text);
  }
  // Returns void because ASSERT_TRUE leaves its function with a bare return. A failure ends this
  // helper only; the calling test carries on.
  void meta(const std::string& id, const MetaPatch& patch) {
    ASSERT_TRUE(model->setMeta(id, patch).isOk());
  }
  model::ProjectPtr project() { return model->toProject(); }
};

// The novel of the golden files: a prologue, a chapter with a note referenced
// twice, an excluded scene and an empty one, a chapter titled "Chapter 7", a
// part whose heading becomes the lead of its first chapter, a synopsis-only
// scene, and a front-matter dedication.
std::unique_ptr<Box> novel() {
  auto box = std::make_unique<Box>();
  Box& b = *box;
  // EXPECT rather than ASSERT, since a function that returns a pointer can't contain ASSERT's bare
  // return.
  EXPECT_TRUE(b.model->setTitle(b.root(), "  The Long Road  ").isOk());
  MetaPatch author;
  author.author = std::optional<std::string>("Ann Writer");
  b.meta(b.root(), author);
  std::string prologue = b.doc(b.root(), "Prologue", u"It began with rain.");
  (void)prologue;
  std::string arrival = b.folder(b.root(), "Arrival");
  // One definition with two references, plus a %% note to self. ChaptersOfTheNovel expects a
  // single note text from it and no trace of the %% part.
  b.doc(arrival, "At the station",
        u"She stepped down[^1] and waited.[^1]\n\n[^1]: A small town.\n%%check the date%%");
  std::string cut = b.doc(arrival, "Cut scene", u"Not for the book.");
  MetaPatch exclude;
  exclude.includeInCompile = std::optional<bool>(false);
  b.meta(cut, exclude);
  b.doc(arrival, "Empty", u"");
  // The [^c1] marker is a comment, unlike the numeric [^1] above, so its definition must not reach
  // the book's notes.
  b.doc(arrival, "The hotel", u"The room was *small*.[^c1]\n\n[^c1]: a comment");
  // This title already reads as a chapter heading: the chapter gets no label but still uses up
  // number two, so the next one is Chapter Three.
  std::string seven = b.folder(b.root(), "Chapter 7");
  b.doc(seven, "", u"Seven days later.");
  std::string part = b.folder(b.root(), "Part Two");
  std::string departure = b.folder(part, "Departure");
  b.doc(departure, "", u"They left at dawn.");
  std::string home = b.folder(part, "Home");
  std::string idea = b.doc(home, "Idea", u"");
  MetaPatch synopsis;
  synopsis.synopsis = std::optional<std::string>("Only a plan.");
  b.meta(idea, synopsis);
  b.doc(home, "Door", u"The door stood open.");
  // Added last on purpose: the front-matter role below, not the position in the tree, has to bring
  // it to the front of the book.
  std::string dedication = b.doc(b.root(), "For M.", u"To M., always.");
  MetaPatch front;
  front.role = std::optional<std::string>("front-matter");
  b.meta(dedication, front);
  return box;
}

std::string goldenPath(const std::string& name) {
  return std::string(VELISK_EXPORT_TESTDATA) + "/" + name;
}

// With the variable set to any value, even an empty one, the file is rewritten and nothing is
// compared. Otherwise a missing file is a failure of its own. The newline added on writing is
// added again on comparing, so both sides match.
void expectGolden(const std::string& name, const std::string& actual) {
  if (std::getenv("VELISK_UPDATE_GOLDEN")) {
    std::ofstream(goldenPath(name)) << actual << "\n";
    return;
  }
  std::ifstream in(goldenPath(name));
  ASSERT_TRUE(in) << "missing golden file " << name << " (run with VELISK_UPDATE_GOLDEN=1)";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(expected.str(), actual + "\n") << "golden " << name << " differs";
}

// A failed compile is recorded here and yields an empty string, so the caller needs no check of
// its own and a loop over presets continues.
std::string compiled(const model::Project& project, const CompileRequest& request) {
  Result<CompiledBook> book = compileBook(project, request);
  EXPECT_TRUE(book.isOk()) << book.status().toString();
  return book.isOk() ? compiledBookJson(*book) : "";
}

TEST(CompileGolden, NovelUnderEachPreset) {
  auto box = novel();
  auto project = box->project();
  // Every preset needs its own golden file, named after its id; adding a preset makes this test
  // fail until the files are regenerated.
  for (const Preset& preset : presets()) {
    CompileRequest request;
    request.presetId = std::string(preset.id);
    request.contact = {"ann@example.org", "", "+1 555 0100"};
    expectGolden("novel-" + request.presetId + ".json", compiled(*project, request));
  }
}

TEST(CompileGolden, FrenchChaptersToOneHundred) {
  Box b;
  MetaPatch french;
  french.language = std::optional<std::string>("fr");
  b.meta(b.root(), french);
  // Each document sits directly under the root and becomes a chapter of its own, so chapters[i]
  // carries number i + 1.
  for (int i = 1; i <= 100; ++i) b.doc(b.root(), "Jour " + std::to_string(i), u"Il pleuvait.");
  Result<CompiledBook> book = compileBook(*b.project(), CompileRequest{"book-epub"});
  ASSERT_TRUE(book.isOk());
  ASSERT_EQ(book->chapters.size(), 100u);
  EXPECT_EQ(book->chapters[0].label, "Chapitre premier");
  // Index 20 is chapter 21, with its "et un"; index 79 is chapter 80, with its plural "s"; index
  // 99 is chapter 100, where words give way to digits.
  EXPECT_EQ(book->chapters[20].label, "Chapitre vingt et un");
  EXPECT_EQ(book->chapters[79].label, "Chapitre quatre-vingts");
  EXPECT_EQ(book->chapters[99].label, "Chapitre 100");
  // The request names only a preset, so "fr" can come only from the metadata set on the root.
  EXPECT_EQ(book->identity.language, "fr");
}

TEST(Compile, ChaptersOfTheNovel) {
  auto box = novel();
  Result<CompiledBook> book = compileBook(*box->project(), CompileRequest{"book-epub"});
  ASSERT_TRUE(book.isOk());
  std::vector<std::string> titles, labels;
  for (const Chapter& c : book->chapters) {
    titles.push_back(c.title);
    // A dash stands for an absent label, which keeps the two lists aligned index by index.
    labels.push_back(c.label.value_or("-"));
  }
  // The dedication (front matter) comes first and is not counted; "Prologue"
  // is not counted; "Chapter 7" is counted without a label.
  EXPECT_EQ(titles, (std::vector<std::string>{"For M.", "Prologue", "Arrival", "Chapter 7",
                                              "Departure", "Home"}));
  // Arrival counts as one, "Chapter 7" silently as two, Departure as three and Home as four.
  EXPECT_EQ(labels, (std::vector<std::string>{"-", "-", "Chapter One", "-", "Chapter Three",
                                              "Chapter Four"}));
  EXPECT_EQ(book->chapters[4].lead, (std::vector<std::string>{"Part Two"}));
  // The note referenced twice has one number and one text.
  ASSERT_TRUE(book->chapters[2].notes);
  // The key is the note's id as written in the scene; the value is its number in the book.
  EXPECT_EQ(book->chapters[2].notes->appels.at("1"), 1);
  EXPECT_EQ(book->notes, (std::vector<std::u16string>{u"A small town."}));
  // Excluded, empty and synopsis-only scenes leave nothing behind.
  std::string json = compiledBookJson(*book);
  EXPECT_EQ(json.find("Not for the book"), std::string::npos);
  EXPECT_EQ(json.find("Only a plan"), std::string::npos);
  EXPECT_EQ(json.find("a comment"), std::string::npos);
  EXPECT_EQ(json.find("check the date"), std::string::npos);
}

TEST(Compile, EachSceneKeepsItsOwnNotesWhenScenesReuseTheirIds) {
  Box b;
  std::string one = b.folder(b.root(), "One");
  b.doc(one, "a", u"Dark.[^1]\n\n[^1]: Night fell.");
  // Reuses id 1 from the scene before and cites 2 ahead of 1, while defining them the other way
  // round. Winter must therefore come before Rain: numbers follow the references, not the
  // definitions.
  b.doc(one, "b", u"Cold.[^2] Wet.[^1]\n[^1]: Rain.\n[^2]: Winter.");
  b.doc(b.folder(b.root(), "Two"), "c", u"Again.[^1] Still.[^3]\n[^1]: Dawn.\n[^3]: Late.");
  Result<CompiledBook> book = compileBook(*b.project(), CompileRequest{"book-epub"});
  ASSERT_TRUE(book.isOk());
  EXPECT_EQ(book->notes, (std::vector<std::u16string>{u"Night fell.", u"Winter.", u"Rain.",
                                                      u"Dawn.", u"Late."}));
  ASSERT_EQ(book->chapters.size(), 2u);
  ASSERT_TRUE(book->chapters[1].notes);
  // Numbering runs on across chapters: the first one used 1 to 3, so this one starts at 4 although
  // its own ids are 1 and 3.
  EXPECT_EQ(book->chapters[1].notes->numbers, (std::vector<int>{4, 5}));
  EXPECT_EQ(book->chapters[1].notes->textes, (std::vector<std::u16string>{u"Dawn.", u"Late."}));
}

TEST(Compile, SeparatorsBetweenScenesNotAfterAFolder) {
  Box b;
  std::string chapter = b.folder(b.root(), "One");
  b.doc(chapter, "a", u"A.");
  b.doc(chapter, "b", u"B.");
  std::string sub = b.folder(chapter, "Sub");
  b.doc(sub, "c", u"C.");
  b.doc(chapter, "d", u"D.");
  std::vector<Block> blocks = compileBlocks(*b.project(), *findPreset("continuous-md"));
  // Flattens the blocks into one string, with "|" for a separator, so that order and separators
  // are checked together.
  std::u16string kinds;
  for (const Block& block : blocks)
    kinds += block.kind == BlockKind::kSeparator ? u"|" : block.text;
  // Only A and B are neighbouring scenes. The folder Sub stands between B and C, and D follows a
  // folder, so neither gap gets a separator. No folder title appears either, as this preset emits
  // none here.
  EXPECT_EQ(kinds, u"A.|B.C.D.");
}

TEST(Compile, SelectionKeepsExcludedScenesAndBookOrder) {
  Box b;
  std::string chapter = b.folder(b.root(), "One");
  std::string first = b.doc(chapter, "First", u"1.");
  std::string cut = b.doc(chapter, "Cut", u"2.");
  MetaPatch exclude;
  exclude.includeInCompile = std::optional<bool>(false);
  b.meta(cut, exclude);
  auto project = b.project();
  std::vector<Block> blocks =
      compileSelection(*project, {cut, "nope", first}, *findPreset("manuscript-md"));
  // A heading and a text for each of the two scenes. The unknown id is skipped, the excluded scene
  // is kept because it was picked by id, and the order is the book's, not that of the list.
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].text, u"First");
  EXPECT_EQ(blocks[0].level, 1);
  EXPECT_EQ(blocks[3].text, u"2.");
  // The whole-book compile does respect the exclusion, leaving the chapter heading, the heading
  // "First" and its text.
  EXPECT_TRUE(compileBlocks(*project, *findPreset("manuscript-md")).size() == 3u);
}

TEST(Compile, IdentityAndIssues) {
  Box b;
  ASSERT_TRUE(b.model->setTitle(b.root(), "Manuscript").isOk());
  b.folder(b.root(), "Empty chapter");
  b.folder(b.root(), "");
  auto project = b.project();
  Result<CompiledBook> book = compileBook(*project, CompileRequest{"manuscript-md"});
  ASSERT_TRUE(book.isOk());
  EXPECT_EQ(book->identity.title, "Untitled");
  // rfind with position 0 tests for a prefix; the rest of the identifier is generated and left
  // unchecked.
  EXPECT_EQ(book->identity.identifier.rfind("urn:tavlo:untitled-", 0), 0u);
  std::vector<std::string> codes;
  for (const ExportIssue& i : book->issues) codes.push_back(i.code + ":" + i.where);
  // The list is exact, so the folder without a title must raise no empty_section issue of its own.
  EXPECT_EQ(codes, (std::vector<std::string>{"no_prose:", "empty_section:Empty chapter"}));
  // Another box of the same title gets another identifier.
  Box other(model::ModelEnv::system());
  auto otherProject = other.project();
  EXPECT_NE(bookIdentity(*otherProject).identifier, bookIdentity(*project).identifier);
  EXPECT_EQ(exportIssues({}), (std::vector<ExportIssue>{{"empty_export", ""}}));
  EXPECT_FALSE(compileBook(*project, CompileRequest{"nope"}).isOk());
  CompileRequest bad{"manuscript-md"};
  // An unknown starting point must be reported as not found rather than fall back to the whole
  // book.
  bad.from = "missing";
  EXPECT_EQ(compileBook(*project, bad).status().code(), StatusCode::kNotFound);
}

TEST(Compile, PreviewCompilesOneChapter) {
  auto box = novel();
  auto project = box->project();
  const Preset& epub = *findPreset("book-epub");
  BookStyle style = readBookStyle(*project);
  // Index 2 is Arrival, after the dedication and the prologue. Its label still has to be "Chapter
  // One", so a preview of one chapter must number it as the full book does.
  ChapterPreview preview = previewChapter(*project, epub, style, "en", 2);
  EXPECT_EQ(preview.count, 6);
  EXPECT_EQ(preview.chapter.title, "Arrival");
  EXPECT_EQ(preview.chapter.label, "Chapter One");
  std::vector<Chapter> all = bookChapters(*project, epub, style, "en");
  EXPECT_EQ(preview.chapter.blocks.size(), all[2].blocks.size());
  // An index past the end is clamped to the last of the six chapters, 5.
  EXPECT_EQ(previewChapter(*project, epub, style, "en", 99).index, 5);
  EXPECT_EQ(chapterCount(*project, epub), 6);
}

TEST(Compile, SynopsisOnlyFolderOutlineAndHeadingMarks) {
  Box b;
  std::string plan = b.folder(b.root(), "Plans");
  std::string idea = b.doc(plan, "Idea", u"");
  MetaPatch synopsis;
  synopsis.synopsis = std::optional<std::string>("She leaves.");
  b.meta(idea, synopsis);
  std::string part = b.folder(b.root(), "Part One");
  std::string one = b.folder(part, "Arrival");
  b.doc(one, "", u"Rain.");
  b.meta(one, synopsis);
  auto project = b.project();
  const Preset& md = *findPreset("manuscript-md");
  std::vector<Block> blocks = compileBlocks(*project, md);
  std::vector<std::u16string> texts;
  for (const Block& block : blocks) texts.push_back(block.text);
  // The folder holding only a synopsis is absent.
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Part One", u"Arrival", u"Rain."}));
  // The part heading opens the chapter; the chapter's title carries its label.
  BookStyle classic = templateStyle("classic");
  std::vector<HeadingMark> marks = headingMarks(*project, md, "words-and-title", "en", blocks);
  // One mark for each heading block, none for the text. Arrival is "Chapter One" because Plans,
  // which doesn't compile, takes no number.
  EXPECT_EQ(marks, (std::vector<HeadingMark>{{true, std::nullopt}, {false, "Chapter One"}}));
  std::vector<Chapter> chapters = bookChapters(*project, md, classic, "en");
  ASSERT_EQ(chapters.size(), 1u);
  EXPECT_EQ(chapters[0].lead, (std::vector<std::string>{"Part One"}));
  // The outline: titles and synopses, never a word of the text.
  std::vector<Block> outline = compileOutline(*project);
  std::vector<std::u16string> lines;
  for (const Block& block : outline) lines.push_back(block.text);
  // Unlike the compile above, the outline keeps Plans. The untitled scene has neither title nor
  // synopsis and so adds no line.
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"Plans", u"Idea", u"She leaves.", u"Part One",
                                                u"Arrival", u"She leaves."}));
  EXPECT_EQ(outline[2].role, "synopsis");
}

TEST(Compile, SynopsesCarryTheirProvenance) {
  Box b;
  std::string chapter = b.folder(b.root(), "One");
  std::string scene = b.doc(chapter, "First", u"Text.");
  MetaPatch patch;
  patch.synopsis = std::optional<std::string>("  She  leaves\nat dawn. ");
  b.meta(scene, patch);
  MetaPatch ia;  // set after the synopsis, which clears a stale record
  // `texte` differs from the stored synopsis only in whitespace, and the record must still be
  // attached to the synopsis block.
  ia.synopsisIA = std::optional<std::string>(
      R"({"genere_par_ia":true,"systeme":"map","fournisseur":"x","texte":"She leaves at dawn."})");
  b.meta(scene, ia);
  CompileOptions options;
  // Synopses are left out by default; with this set, one goes between the scene's heading and its
  // text, at index 2.
  options.synopsis = true;
  std::vector<Block> blocks = compileBlocks(*b.project(), *findPreset("manuscript-md"), options);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[2].role, "synopsis");
  // Only the outer whitespace is trimmed; the double space and the line break inside stay.
  EXPECT_EQ(blocks[2].text, u"She  leaves\nat dawn.");
  ASSERT_TRUE(blocks[2].ia);
  // The record comes out normalised: absent fields get defaults such as 0, "" or false, and
  // `texte` is dropped.
  EXPECT_EQ(
      crdt::Value(*blocks[2].ia).toJson(),
      R"({"at":0,"fournisseur":"x","generation":"","genere_par_ia":true,"modele":"","retouche":false,"systeme":"map"})");
  EXPECT_FALSE(blocks[3].ia);
}

}  // namespace
}  // namespace velisk::exporter
