/*
 * Covers which folder the board opens on, what its cards hold, and how the stored choice of fields
 * is read, toggled and written. The fixture builds a small tree in a real project model. Its card
 * tests edit that model and then ask for the cards again, which takes a new Project view and
 * updates the figures, so each expectation sees the edits made before it. The label and field
 * tests need no project and call the functions directly.
 */
#include "board/board.h"

#include <gtest/gtest.h>

#include "model/project_model.h"
#include "model/synopsis.h"

namespace velisk::board {
namespace {

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = model::ProjectModel::create();
    chapter_ = *model_->addFolder(model_->rootId(), "One");
    // The empty title makes the card fall back on the text's first line, "Rain on the pier.". The
    // text counts 6 words, and the doc in the nested folder 3.
    scene_ = *model_->addDoc(chapter_, "", u"Rain on the pier.\nShe waits.");
    part_ = *model_->addFolder(chapter_, "Part");
    inner_ = *model_->addDoc(part_, "Deep", u"three more words");
  }
  model::ProjectPtr project() { return model_->toProject(); }
  std::vector<Card> cards(const std::string& folder) {
    model::ProjectPtr p = project();
    // The figures are updated from the same view that the cards are read from, so both describe
    // one state of the model.
    return cardsOf(*p, *builder_.update(p), folder);
  }

  std::unique_ptr<model::ProjectModel> model_;
  store::DerivedViewBuilder builder_;
  std::string chapter_, scene_, part_, inner_;
};

TEST_F(BoardTest, TheBoardFolderFollowsTheLastCardThenTheSelection) {
  struct Case {
    const char* what;
    std::optional<std::string> selected;
    std::optional<LastCard> last;
    std::string expected;
  };
  // The last four cases give a last card: it decides only while it is still selected and its
  // folder is still a folder. Otherwise the selection alone answers, as in the first four.
  const Case cases[] = {
      {"nothing selected", std::nullopt, std::nullopt, model_->rootId()},
      {"an unknown node", "99@99", std::nullopt, model_->rootId()},
      {"a folder", part_, std::nullopt, part_},
      {"a scene: its parent", inner_, std::nullopt, part_},
      {"the last card, still selected", part_, LastCard{part_, chapter_}, chapter_},
      {"the last card, no longer selected", inner_, LastCard{part_, chapter_}, part_},
      {"the last card's folder gone", scene_, LastCard{scene_, "99@99"}, chapter_},
      {"the last card's folder now a scene", part_, LastCard{part_, inner_}, part_},
  };
  model::ProjectPtr p = project();
  for (const Case& c : cases) EXPECT_EQ(boardFolder(*p, c.selected, c.last), c.expected) << c.what;
}

TEST_F(BoardTest, CardsCarryTheirFieldsAndTheSynopsisState) {
  model::MetaPatch patch;
  patch.status = std::optional<std::string>("draft");
  patch.label = std::optional<std::string>("prune");
  ASSERT_TRUE(model_->setMeta(scene_, patch).isOk());
  ASSERT_TRUE(model::setSynopsis(*model_, scene_, "She waits.").isOk());

  std::vector<Card> shown = cards(chapter_);
  ASSERT_EQ(shown.size(), 2u);
  // Values follow the order of Card's members; the colour is the light one of the tone "prune".
  EXPECT_EQ(shown[0], (Card{scene_, false, "Rain on the pier.", "She waits.", "a_jour", "prune",
                            "#7a5670", "draft", 6}));
  EXPECT_EQ(shown[1], (Card{part_, true, "Part", "", "aucun", "", "", "", 3}));

  // Two more words take the scene from 6 to 8, and the edit alone turns the synopsis state to
  // "change". Confirming brings it back without touching the synopsis.
  ASSERT_TRUE(model_->appendText(scene_, u" Then rain.").isOk());
  EXPECT_EQ(cards(chapter_)[0].state, "change");
  EXPECT_EQ(cards(chapter_)[0].words, 8);
  ASSERT_TRUE(model::confirmSynopsis(*model_, scene_).isOk());
  EXPECT_EQ(cards(chapter_)[0].state, "a_jour");

  EXPECT_TRUE(cards(scene_).empty());
  EXPECT_TRUE(cards("99@99").empty());
  // The root's first card is the chapter: 8 words in the scene plus 3 in the nested folder.
  EXPECT_EQ(cards(model_->rootId()).at(0).words, 11);
}

TEST(LabelColour, TonesWearTheirLightColourAndOtherLabelsStandAsTheyAre) {
  EXPECT_EQ(labelColour("sauge"), "#5f8271");
  EXPECT_EQ(labelColour("encre-claire"), "#6f6a5e");
  EXPECT_EQ(labelColour("#A0b"), "#A0b");
}

TEST(CardFields, StoredListsReadWithTitleFirstAndDefaultsOtherwise) {
  using Fields = std::vector<std::string>;
  const Fields byDefault{"title", "synopsis", "words"};
  // Covers an absent value, text that does not parse, JSON that is not a list, and lists with no
  // known field; then a missing "title" put first, and a repeated "status" kept once.
  const std::pair<std::optional<std::string>, Fields> cases[] = {
      {std::nullopt, byDefault},
      {"not json", byDefault},
      {R"({"title":1})", byDefault},
      {R"(["colour", 3])", byDefault},
      {R"([])", byDefault},
      {R"(["label"])", {"title", "label"}},
      {R"(["status", "title", "nope", "status", "words"])", {"title", "status", "words"}},
  };
  for (const auto& [stored, expected] : cases) {
    EXPECT_EQ(readCardFields(stored), expected) << stored.value_or("(absent)");
  }
}

TEST(CardFields, ToggleAddsAtTheEndOrRemovesAndTheDefaultIsNotStored) {
  using Fields = std::vector<std::string>;
  Fields fields = readCardFields(std::nullopt);
  EXPECT_EQ(toggleCardField(fields, "title"), fields);
  EXPECT_EQ(toggleCardField(fields, "colour"), fields);
  // Removing "synopsis" and adding it back after "label" moves it from second place to last.
  fields = toggleCardField(fields, "synopsis");
  fields = toggleCardField(fields, "label");
  fields = toggleCardField(fields, "synopsis");
  EXPECT_EQ(fields, (Fields{"title", "words", "label", "synopsis"}));
  EXPECT_EQ(writeCardFields(fields), R"(["title","words","label","synopsis"])");
  EXPECT_EQ(readCardFields(writeCardFields(fields)), fields);
  EXPECT_EQ(writeCardFields({"title", "synopsis", "words"}), std::nullopt);
}

}  // namespace
}  // namespace velisk::board
