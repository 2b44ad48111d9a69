/*
 * Checks passage labels against an in-memory project with one scene. Each test sets labels by text
 * range, most then edit the scene or vary the lookup, and the passages are read back through
 * passagesOfLabel. This exercises the stored cursors, since the labels themselves are not touched
 * after an edit. The remaining tests cover refused ranges and the folding and sorting of names.
 */
#include "model/passage_labels.h"

#include <gtest/gtest.h>

namespace velisk::model {
namespace {

class PassageLabels : public ::testing::Test {
 protected:
  void SetUp() override {
    // A counter replaces randomness, so ids and entry keys are the same in every run. It is shared
    // because the model may copy the function.
    auto counter = std::make_shared<std::uint64_t>(0xabc);
    model_ = ProjectModel::create({[counter] { return ++*counter; }, [] { return 0.0; }});
    crdt::TreeRef tree = model_->tree();
    crdt::TreeId id = *tree.create(*crdt::parseOpId(model_->rootId()));
    (void)tree.data(id).set("kind", "doc");
    model_->doc().commit();
    scene_ = crdt::toString(id);
    // The scene must exist in the tree before its text can be set.
    ASSERT_TRUE(model_->setContent(scene_, u"The sea was calm that night.").isOk());
  }

  Passage only(const std::string& name) {
    auto passages = passagesOfLabel(*model_, name, {scene_});
    EXPECT_EQ(passages.size(), 1u);
    // EXPECT_EQ does not stop the test, so an empty list has to be handled here.
    return passages.empty() ? Passage{} : passages[0];
  }

  std::unique_ptr<ProjectModel> model_;
  std::string scene_;
};

TEST_F(PassageLabels, APassageFollowsItsTextThroughEdits) {
  ASSERT_TRUE(labelPassage(*model_, scene_, 4, 7, " Mer ").isOk());  // "sea"
  EXPECT_EQ(only("mer").etat, "en-place");
  ASSERT_TRUE(model_->insertText(scene_, 0, u"Then: ").isOk());
  Passage moved = only("MER");
  EXPECT_EQ(moved.etat, "en-place");
  // The six characters of "Then: " move the start from 4 to 10.
  EXPECT_EQ(moved.start, 10u);
  EXPECT_EQ(moved.texte, u"sea");
}

TEST_F(PassageLabels, EditedShortenedAndErasedPassages) {
  ASSERT_TRUE(labelPassage(*model_, scene_, 4, 12, "tide").isOk());  // "sea was "
  ASSERT_TRUE(model_->setContent(scene_, u"The sea is calm that night.").isOk());
  EXPECT_EQ(only("tide").etat, "modifie");

  // Nothing of "sea was " is left between the two cursors, so the range is empty.
  ASSERT_TRUE(model_->setContent(scene_, u"The calm night.").isOk());
  EXPECT_EQ(only("tide").etat, "efface");
}

TEST_F(PassageLabels, DeletingTheLastCharacterEndsAtItsCursor) {
  ASSERT_TRUE(labelPassage(*model_, scene_, 4, 7, "sea").isOk());
  ASSERT_TRUE(model_->setContent(scene_, u"The se was calm that night.").isOk());
  Passage p = only("sea");
  EXPECT_EQ(p.etat, "modifie");
  EXPECT_EQ(p.end, 6u);
  EXPECT_EQ(p.texte, u"se");
}

TEST_F(PassageLabels, ADocOutsideTheGivenListIsErased) {
  ASSERT_TRUE(labelPassage(*model_, scene_, 0, 3, "the").isOk());
  // The text is intact; leaving the scene out of the list is enough.
  auto passages = passagesOfLabel(*model_, "the", {});
  ASSERT_EQ(passages.size(), 1u);
  EXPECT_EQ(passages[0].etat, "efface");
  EXPECT_FALSE(passages[0].start.has_value());
}

TEST_F(PassageLabels, RefusalsNameTheRange) {
  struct Case {
    std::uint32_t start, end;
    const char* name;
    const char* message;
  };
  for (const Case& c :
       {Case{0, 3, "  ", "étiquette vide"}, Case{5, 5, "x", "plage [5, 5) hors du texte"},
        Case{0, 99, "x", "plage [0, 99) hors du texte"}}) {
    auto r = labelPassage(*model_, scene_, c.start, c.end, c.name);
    ASSERT_FALSE(r.isOk());
    EXPECT_EQ(r.status().message(), c.message);
  }
}

TEST_F(PassageLabels, NamesAreFoldedAndSortedTheFrenchWay) {
  for (const char* name : {"Été", "ete", "Zèbre", "abeille"}) {
    ASSERT_TRUE(labelPassage(*model_, scene_, 0, 3, name).isOk());
  }
  std::vector<std::string> names = labelNames(*model_);
  // "Été" and "ete" fold to the same name and count once.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "abeille");
  EXPECT_EQ(normalizeLabelName(names[1]), "ete");
  // By bytes "Zèbre" would come before "abeille"; collation puts it last.
  EXPECT_EQ(names[2], "Zèbre");
}

}  // namespace
}  // namespace velisk::model
