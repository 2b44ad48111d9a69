/*
 * Checks default titles, the box mode, scene numbers and the untouched-seed test. The first two
 * work on Project values, where each edit returns a new project that replaces the old one. The
 * last one goes through a live ProjectModel, whose view is taken again after the edit.
 */
#include "model/vocabulary.h"

#include <gtest/gtest.h>

#include "model/project_ops.h"

namespace velisk::model {
namespace {

TEST(Vocabulary, DefaultTitleSkipsTitlesTakenAnywhere) {
  Project p = emptyProject("r", "i", "t");
  p = *withFolder(p, "r", {"c1", "Chapter 1"});
  p = *withDoc(p, "c1", {"a", "Scene 1"});
  p = *withDoc(p, "c1", {"b", "Scene 2"});
  // Scene 3 sits outside c1, yet the next scene in c1 must be 4: taking only c1 into account would
  // give 3 and repeat a title.
  p = *withDoc(p, "i", {"n", "Scene 3"});
  i18n::Catalogue english;
  EXPECT_EQ(defaultTitle(p, "c1", NodeKind::kDoc, BoxMode::kNovel, english), "Scene 4");
  EXPECT_EQ(defaultTitle(p, "r", NodeKind::kFolder, BoxMode::kNovel, english), "Chapter 2");
  EXPECT_EQ(defaultTitle(p, "r", NodeKind::kFolder, BoxMode::kScript, english), "Sequence 2");
}

TEST(Vocabulary, ModeComesFromTheBookThenTheStoredAnswer) {
  Project p = emptyProject("r", "i", "t");
  EXPECT_EQ(boxMode(p, std::nullopt), BoxMode::kNovel);
  EXPECT_EQ(boxMode(p, "daily"), BoxMode::kDaily);
  MetaPatch script;
  script.mode = std::optional<std::string>("script");
  // The mode set on the root wins over the stored answer "daily", which counts only when the
  // project has none.
  EXPECT_EQ(boxMode(*withMeta(p, "r", script), "daily"), BoxMode::kScript);
}

TEST(Vocabulary, SceneNumbers) {
  struct Case {
    std::vector<std::string> others;
    std::size_t position;
    std::string number;
  };
  const Case cases[] = {
      {{}, 0, "1"},
      {{"1", "2"}, 0, "A1"},
      {{"1", "2"}, 2, "3"},
      {{"12", "13"}, 1, "12A"},
      {{"12A", "13"}, 1, "12B"},
      {{"12", "12A"}, 1, "12AA"},
      {{"12", "12B", "13"}, 1, "12A"},
      {{"4Z", "5"}, 1, "4ZA"},
  };
  // position is the index in others where the new scene goes, so {"12", "13"} at 1 asks for a
  // number between them.
  for (const Case& c : cases) {
    EXPECT_EQ(sceneNumberFor(c.others, c.position), c.number) << c.position;
  }
}

TEST(Vocabulary, SeedIsRecognisedInEveryLanguageOnlyWhileUntouched) {
  auto model = ProjectModel::create();
  ASSERT_TRUE(seedNewBox(*model, i18n::Catalogue(i18n::Language::kFr)).isOk());
  ProjectPtr seeded = model->toProject();
  EXPECT_TRUE(isSeedOnly(*seeded));
  const Node* chapter = seeded->node(seeded->node(seeded->rootId)->children[0]);
  ASSERT_TRUE(model->setContent(chapter->children[0], u"Il était une fois").isOk());
  EXPECT_FALSE(isSeedOnly(*model->toProject()));
}

}  // namespace
}  // namespace velisk::model
