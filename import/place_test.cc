// Placing an import into a box: the checkpoint before it, the seed chapter
// trashed, the mode guessed, one undo step, the duplicate check.
#include "import/place.h"

#include <gtest/gtest.h>

#include "i18n/catalogue.h"
#include "model/markup.h"
#include "model/vocabulary.h"

namespace velisk::import {
namespace {

// Runs small texts through the steps of a real import (textSource, buildImportTree, placeImport)
// and reads the resulting project back from the model. The place helper does this on the model in
// a Placed, which also keeps the outcome and the progress calls. A test sets up the box first,
// seeded or written, then calls place, then checks titles, metadata and counts.
std::vector<std::string> titlesUnder(const model::Project& p, const std::string& id) {
  std::vector<std::string> out;
  for (const std::string& child : p.node(id)->children) out.push_back(p.node(child)->title);
  return out;
}

struct Placed {
  std::unique_ptr<model::ProjectModel> model = model::ProjectModel::create();
  // Starts as an error and is overwritten by place.
  Result<PlaceOutcome> outcome = Status::invalidArgument("not placed");
  std::vector<std::size_t> progress;
};

// A failed ASSERT here returns from this helper, not from the test that called it.
void place(Placed& p, const std::string& name, const std::string& text) {
  ReadContext context;
  ImportSource source = textSource(name, text, "", context);
  auto built = buildImportTree(source);
  ASSERT_TRUE(built.isOk());
  p.outcome = placeImport(
      *p.model, source, *built, [&](std::size_t done, std::size_t) { p.progress.push_back(done); },
      1000);
  ASSERT_TRUE(p.outcome.isOk()) << p.outcome.status().toString();
}

TEST(Place, ReplacesTheSeedAndUndoesInOneStep) {
  Placed p;
  // Seeded in French so that the trashed "Chapitre 1" cannot be mistaken for the imported "Chapter
  // 1".
  i18n::Catalogue french(i18n::Language::kFr);
  ASSERT_TRUE(model::seedNewBox(*p.model, french).isOk());
  place(p, "Book", "Chapter 1\n\nOne.\n\nChapter 2\n\nTwo words.\n");
  model::ProjectPtr after = p.model->toProject();
  EXPECT_TRUE(p.outcome->seedTrashed);
  EXPECT_EQ(p.outcome->modeSet, "novel");
  EXPECT_EQ(p.outcome->docs, 2);
  // "One." and "Two words."; the chapter lines became titles and are not counted.
  EXPECT_EQ(p.outcome->wordsWritten, 3);
  // One call for each of the two docs; the import folder is not counted.
  EXPECT_EQ(p.progress, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(titlesUnder(*after, after->rootId), std::vector<std::string>{"Book"});
  EXPECT_EQ(titlesUnder(*after, p.outcome->folderId),
            (std::vector<std::string>{"Chapter 1", "Chapter 2"}));
  EXPECT_EQ(titlesUnder(*after, after->trashId), std::vector<std::string>{"Chapitre 1"});
  const auto& checkpoints = p.model->listCheckpoints();
  ASSERT_FALSE(checkpoints.empty());
  EXPECT_EQ(checkpoints.back().label, "before import");
  EXPECT_TRUE(checkpoints.back().automatic);

  ASSERT_TRUE(p.model->undo());
  model::ProjectPtr undone = p.model->toProject();
  // One undo takes back the copy alone, as it was the last commit. The seed was trashed in an
  // earlier step, so the root is now empty.
  EXPECT_TRUE(titlesUnder(*undone, undone->rootId).empty());
  EXPECT_EQ(undone->node(p.outcome->folderId), nullptr);
}

TEST(Place, LeavesAWrittenBoxAlone) {
  Placed p;
  std::string chapter = *p.model->addFolder(p.model->rootId(), "Chapter 1");
  // The text makes the box neither seed-only nor blank, so nothing is trashed and no mode is
  // guessed, though none was set.
  ASSERT_TRUE(p.model->addDoc(chapter, "Scene 1", u"Already written.").isOk());
  place(p, "Notes", "Plain notes.");
  model::ProjectPtr after = p.model->toProject();
  EXPECT_FALSE(p.outcome->seedTrashed);
  EXPECT_TRUE(p.outcome->modeSet.empty());
  EXPECT_EQ(titlesUnder(*after, after->rootId), (std::vector<std::string>{"Chapter 1", "Notes"}));
  EXPECT_TRUE(isDuplicateImport(*after, "Notes"));
  EXPECT_TRUE(isDuplicateImport(*after, "Chapter 1"));
  EXPECT_FALSE(isDuplicateImport(*after, "notes"));
  EXPECT_FALSE(isDuplicateImport(*after, ""));
}

TEST(Place, NormalisesNamesForTheDuplicateCheck) {
  Placed p;
  ASSERT_TRUE(p.model->addFolder(p.model->rootId(), "Caf\xC3\xA9").isOk());
  // The folder has é as one code point, the name asked for has e plus a combining accent; both
  // normalise to the same form.
  EXPECT_TRUE(isDuplicateImport(*p.model->toProject(), "Cafe\xCC\x81"));
}

TEST(Place, GuessesTheCategory) {
  std::vector<MarkdownFile> journal = {{"monday.md", "a few words"}, {"tuesday.md", "more"}};
  std::vector<MarkdownFile> book = {{"Chapter 1.md", "a"}, {"02 - Storm.md", "b"}};
  // Two files with 4 words, far under 3000, and no chapter-like name.
  EXPECT_EQ(importedCategory(false, &journal), "daily");
  // Even shorter, but both names are chapter-like, one by its word and one by its number: 2 * 2 is
  // not under 2.
  EXPECT_EQ(importedCategory(false, &book), "novel");
  EXPECT_EQ(importedCategory(true, nullptr), "script");
  EXPECT_EQ(importedCategory(false, nullptr), "novel");
}

TEST(Place, KeepsScreenplayScenesWithTheirNumbers) {
  Placed p;
  place(p, "Play",
        "INT. KITCHEN - DAY #4#\n\n= A synopsis.\nHello.\n\nEXT. YARD - NIGHT\n\nBye.\n");
  EXPECT_TRUE(p.outcome->screenplay);
  EXPECT_EQ(p.outcome->modeSet, "script");
  model::ProjectPtr after = p.model->toProject();
  const model::Node* folder = after->node(p.outcome->folderId);
  ASSERT_EQ(folder->children.size(), 2u);
  const model::Node* first = after->node(folder->children[0]);
  ASSERT_TRUE(first->meta);
  // The number between the # signs and the "=" line go into the scene's metadata.
  EXPECT_EQ(first->meta->sceneNumber, "4");
  EXPECT_EQ(first->meta->synopsis, "A synopsis.");
}

TEST(Place, ComesBackAsPlainTextWhenNotAScreenplay) {
  Placed p;
  i18n::Catalogue english;
  ASSERT_TRUE(model::seedNewBox(*p.model, english).isOk());
  // Two scene headings are enough for this to be taken as a screenplay first.
  std::string raw = "INT. KITCHEN - DAY\n\nHello.\n\nEXT. YARD - NIGHT\n\nBye.\n";
  place(p, "Play", raw);
  ASSERT_EQ(p.outcome->modeSet, "script");
  auto doc = restoreAsPlainText(*p.model, p.outcome->folderId, raw, true);
  ASSERT_TRUE(doc.isOk()) << doc.status().toString();
  model::ProjectPtr after = p.model->toProject();
  const model::Node* folder = after->node(p.outcome->folderId);
  // Both scenes were trashed and a single doc stands directly in the folder, without a wrapper.
  ASSERT_EQ(folder->children.size(), 1u);
  EXPECT_EQ(folder->children[0], *doc);
  // No chapter headings are found, so the text has to come back byte for byte.
  EXPECT_EQ(model::utf16ToUtf8(after->node(*doc)->content), raw);
  EXPECT_EQ(after->node(after->rootId)->meta->mode, "novel");
}

}  // namespace
}  // namespace velisk::import
