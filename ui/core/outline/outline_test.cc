/*
 * Checks the outline's rows and sequence entries against one small Manuscript, built afresh for
 * each test through the project model. A test edits the model, takes a new Project view and
 * compares what the outline gives for that view with ids remembered from the setup. The synopsis
 * tests rely on order: a synopsis is set first and the text altered afterwards, which is what
 * turns a scene to "change". The last test leaves the outline's functions aside and exercises the
 * model's move commands, reading the children lists back after each step.
 */
#include "outline/outline.h"

#include <gtest/gtest.h>

#include "model/commands.h"
#include "model/project_model.h"
#include "model/synopsis.h"
#include "store/derived_view.h"

namespace velisk::outline {
namespace {

// Two chapters: the first holds three scenes (a synopsis, a text opening on
// a heading line, nothing), the second one scene and a sub-chapter with one.
class OutlineRules : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter sits behind a shared pointer so that copies of the callback go on from the same
    // number. With the constant returned by the second callback, each run builds the same project.
    auto counter = std::make_shared<std::uint64_t>(0x77);
    model_ = model::ProjectModel::create(
        model::ModelEnv{[counter] { return ++*counter; }, [] { return 1.7e12; }});
    const std::string root = model_->rootId();
    chapter1_ = *model_->addFolder(root, "One");
    written_ = *model_->addDoc(chapter1_, "Harbour", u"Anna waits at the harbour. Rain.");
    heading_ = *model_->addDoc(chapter1_, "", u"# The storm\nThe boats stay in. Nobody sails.");
    empty_ = *model_->addDoc(chapter1_, "Blank", u"");
    chapter2_ = *model_->addFolder(root, "Two");
    later_ = *model_->addDoc(chapter2_, "Mill", u"The mill burns down.");
    part_ = *model_->addFolder(chapter2_, "Aside");
    deep_ = *model_->addDoc(part_, "Letter", u"A letter comes from Lyon.");
    // Both synopses are set on the text as created, so these scenes start as "a_jour". The other
    // scenes have none and start as "aucun".
    ASSERT_TRUE(model::setSynopsis(*model_, written_, "Anna waits.").isOk());
    ASSERT_TRUE(model::setSynopsis(*model_, later_, "The mill burns.").isOk());
  }

  // Takes a view of the model as it is now, so call it again after an edit instead of keeping an
  // earlier result.
  model::ProjectPtr project() { return model_->toProject(); }
  std::vector<std::string> ids(const Sequence& s) {
    std::vector<std::string> out;
    for (const SequenceEntry& e : s.entries) out.push_back(e.entry.id);
    return out;
  }
  std::vector<std::string> children(const std::string& folder) {
    return project()->node(folder)->children;
  }

  std::unique_ptr<model::ProjectModel> model_;
  std::string chapter1_, written_, heading_, empty_, chapter2_, later_, part_, deep_;
};

TEST_F(OutlineRules, EntriesCarryDepthFirstSentenceAndState) {
  // The text changes after the synopsis was set in SetUp, which makes this the one scene in state
  // "change".
  ASSERT_TRUE(model_->setContent(later_, u"The mill stands.").isOk());
  const Sequence s = sequence(*project(), std::nullopt, false);
  ASSERT_EQ(ids(s), (std::vector<std::string>{chapter1_, written_, heading_, empty_, chapter2_,
                                              later_, part_, deep_}));
  struct Case {
    // `at` is the position in the depth-first list asserted above, so adding a node to the fixture
    // shifts these numbers.
    std::size_t at;
    int depth;
    std::u16string text;
    model::SummarySource source;
    std::string state;
  };
  // The synopsis wins over the text, even at 5 where the text has moved on. Without one the first
  // sentence is used, and at 2 the heading line is passed over, giving "The boats stay in." A
  // blank scene gives an empty summary.
  const Case cases[] = {
      {1, 1, u"Anna waits.", model::SummarySource::kSynopsis, "a_jour"},
      {2, 1, u"The boats stay in.", model::SummarySource::kFirstSentence, "aucun"},
      {3, 1, u"", model::SummarySource::kEmpty, "aucun"},
      {5, 1, u"The mill burns.", model::SummarySource::kSynopsis, "change"},
      {7, 2, u"A letter comes from Lyon.", model::SummarySource::kFirstSentence, "aucun"},
  };
  for (const Case& c : cases) {
    const SequenceEntry& e = s.entries[c.at];
    EXPECT_EQ(e.entry.depth, c.depth) << c.at;
    EXPECT_EQ(e.entry.summary.text, c.text) << c.at;
    EXPECT_EQ(e.entry.summary.source, c.source) << c.at;
    EXPECT_EQ(e.state, c.state) << c.at;
  }
  EXPECT_EQ(s.entries[2].displayTitle, "The storm");  // untitled: its first line
  EXPECT_EQ(s.entries[0].state, "");
  EXPECT_EQ(s.changed, 1u);
  // The model's own list must agree with the count the sequence reports.
  EXPECT_EQ(model::changedScenes(*project()), std::vector<std::string>{later_});
}

TEST_F(OutlineRules, ChangedSinceFollowsTheTextAndItsConfirmation) {
  auto stateOf = [&](const std::string& id) {
    // A fresh sequence is computed on each call, so the lambda sees the edits made between two
    // expectations. The loop's reference to `entries` keeps the temporary Sequence alive until the
    // loop ends.
    for (const SequenceEntry& e : sequence(*project(), std::nullopt, false).entries)
      if (e.entry.id == id) return e.state;
    // An explicit std::string, because both returns must have the same type for the lambda's
    // return type to be deduced.
    return std::string("missing");
  };
  ASSERT_TRUE(model_->setContent(written_, u"Anna leaves the harbour.").isOk());
  EXPECT_EQ(stateOf(written_), "change");
  ASSERT_TRUE(model_->undo());  // the same text again: no longer changed
  EXPECT_EQ(stateOf(written_), "a_jour");
  // The same edit as before, this time settled by confirming the synopsis, which must leave its
  // wording untouched.
  ASSERT_TRUE(model_->setContent(written_, u"Anna leaves the harbour.").isOk());
  ASSERT_TRUE(model::confirmSynopsis(*model_, written_).isOk());  // "still true"
  EXPECT_EQ(stateOf(written_), "a_jour");
  EXPECT_EQ(project()->node(written_)->meta->synopsis, "Anna waits.");
  ASSERT_TRUE(model::setSynopsis(*model_, written_, " ").isOk());  // emptied: no state left
  EXPECT_EQ(stateOf(written_), "aucun");
}

TEST_F(OutlineRules, OnlyWhatChangedIsFurtherRestrictedByTheFilter) {
  // The scene needs a synopsis before its text is altered, since one without a synopsis stays
  // "aucun" whatever happens to its text.
  ASSERT_TRUE(model::setSynopsis(*model_, deep_, "A letter.").isOk());
  ASSERT_TRUE(model_->setContent(later_, u"The mill stands.").isOk());
  ASSERT_TRUE(model_->setContent(deep_, u"No letter.").isOk());
  struct Case {
    const char* what;
    SceneFilter filter;
    bool onlyChanged;
    std::vector<std::string> ids;
  };
  // The filters name scenes only; the chapters expected in the results come from the walk. In the
  // second case written_ is allowed but unchanged and later_ is changed but not allowed, so only
  // deep_ and its two folders remain. The ids in a filter need not follow the book's order.
  const Case cases[] = {
      {"changed", std::nullopt, true, {chapter2_, later_, part_, deep_}},
      {"changed in the filter",
       std::vector<std::string>{deep_, written_},
       true,
       {chapter2_, part_, deep_}},
      {"the filter alone",
       std::vector<std::string>{written_, deep_},
       false,
       {chapter1_, written_, chapter2_, part_, deep_}},
      {"nothing changed in the filter", std::vector<std::string>{written_}, true, {}},
  };
  for (const Case& c : cases) {
    const Sequence s = sequence(*project(), c.filter, c.onlyChanged);
    EXPECT_EQ(ids(s), c.ids) << c.what;
    // The count ignores the filter and the mode: it stays 2 even where no entry is shown.
    EXPECT_EQ(s.changed, 2u) << c.what;
  }
}

TEST_F(OutlineRules, ColumnRowsKeepTheFilteredScenesAndTheirFolders) {
  model::MetaPatch patch;
  patch.status = std::optional<std::string>("draft");
  patch.includeInCompile = std::optional<bool>(false);
  ASSERT_TRUE(model_->setMeta(deep_, patch).isOk());
  store::DerivedViewBuilder builder;
  // One view is held for the whole test, so the figures and the rows describe the same state of
  // the project.
  const model::ProjectPtr view = project();
  const store::DerivedViewPtr figures = builder.update(view);

  const std::vector<ColumnRow> all = columnRows(*view, *figures, std::nullopt);
  ASSERT_EQ(all.size(), 8u);
  // The heading line counts towards the second scene: "The storm" gives 2 words and the rest 6,
  // while the "#" gives none.
  EXPECT_EQ(all[0].words, 6 + 8 + 0);  // chapter One's three scenes
  EXPECT_EQ(all[4].words, 4 + 5);      // chapter Two with its sub-chapter
  EXPECT_TRUE(all[1].included);

  // A single kept scene at depth 2 brings its two folders with it, hence three rows.
  const std::vector<ColumnRow> rows = columnRows(*view, *figures, std::vector<std::string>{deep_});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, chapter2_);
  EXPECT_EQ(rows[1].id, part_);
  EXPECT_EQ(rows[1].depth, 1);
  EXPECT_EQ(rows[2].id, deep_);
  EXPECT_EQ(rows[2].status, "draft");
  EXPECT_FALSE(rows[2].included);
  EXPECT_EQ(rows[2].words, 5);
  EXPECT_EQ(rows[0].words, 4 + 5);  // the folder's whole subtree, not only what is shown
}

// Move onto and Move by as the outline asks them: every word of the moved
// scene kept, one undo step, the tree's refusals changing nothing.
TEST_F(OutlineRules, MovesKeepTheTextAndRefuseWhatTheTreeRefuses) {
  const std::u16string text = model_->text(written_);
  // Each drop is one undo step, so the two drops here are taken back by the two undos below, one
  // place at a time.
  ASSERT_TRUE(model::dropOnto(*model_, written_, chapter2_)->changed);  // a chapter: its end
  EXPECT_EQ(children(chapter2_).back(), written_);
  ASSERT_TRUE(model::dropOnto(*model_, written_, heading_)->changed);  // a scene: just before it
  EXPECT_EQ(children(chapter1_), (std::vector<std::string>{written_, heading_, empty_}));
  EXPECT_EQ(model_->text(written_), text);
  EXPECT_EQ(project()->node(written_)->meta->synopsis, "Anna waits.");
  ASSERT_TRUE(model_->undo());  // one step back: the end of chapter Two again
  EXPECT_EQ(children(chapter2_).back(), written_);
  ASSERT_TRUE(model_->undo());
  EXPECT_EQ(children(chapter1_).front(), written_);

  // The scene stays inside its chapter: at either end of the list the move changes nothing,
  // although another chapter follows.
  EXPECT_FALSE(model::moveUp(*model_, written_)->changed);  // the first of its chapter
  EXPECT_FALSE(model::moveDown(*model_, empty_)->changed);
  ASSERT_TRUE(model::moveDown(*model_, written_)->changed);
  EXPECT_EQ(children(chapter1_), (std::vector<std::string>{heading_, written_, empty_}));

  // Taken before the three refused moves and compared after them, to show that none of them
  // touched the chapter.
  const std::vector<std::string> before = children(chapter2_);
  auto into = model::dropOnto(*model_, chapter2_, part_);  // into its own sub-chapter
  // A refused move is still an ok result; the refusal shows in `changed` being false and in the
  // message key.
  ASSERT_TRUE(into.isOk());
  EXPECT_FALSE(into->changed);
  ASSERT_TRUE(into->message.has_value());
  EXPECT_EQ(into->message->key, "st_move_impossible");
  EXPECT_FALSE(model::dropOnto(*model_, later_, later_)->changed);  // onto itself
  EXPECT_FALSE(model::dropOnto(*model_, model_->rootId(), chapter1_)->changed);
  EXPECT_EQ(children(chapter2_), before);
}

}  // namespace
}  // namespace velisk::outline
