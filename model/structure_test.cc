/*
 * Exercises the structural edits of ProjectModel through its public calls: each test builds a
 * small tree, applies an edit, then reads back the children, texts and error messages. The fixture
 * gives each test a fresh model with one chapter, with a counter and a fixed clock in place of
 * outside input. Some checks look at the underlying tree as well as the view, because absorbed and
 * purged nodes vanish from the view while remaining in the tree.
 */
#include <gtest/gtest.h>

#include "model/project_model.h"

namespace velisk::model {
namespace {

class Structure : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda holds the counter by shared pointer, so it outlives SetUp. Successive values and
    // a clock fixed at 42 make runs repeatable.
    auto counter = std::make_shared<std::uint64_t>(0x99);
    model_ = ProjectModel::create({[counter] { return ++*counter; }, [] { return 42.0; }});
    chapter_ = *model_->addFolder(model_->rootId(), "Chapter 1");
  }
  // An empty parent stands for the fixture's chapter. The result is dereferenced without a check,
  // so use this only where adding must succeed.
  std::string scene(const std::string& title, std::u16string_view text = u"",
                    const std::string& parent = "") {
    return *model_->addDoc(parent.empty() ? chapter_ : parent, title, text);
  }
  const Node* node(const std::string& id) { return model_->toProject()->node(id); }
  std::vector<std::string> children(const std::string& id) { return node(id)->children; }

  std::unique_ptr<ProjectModel> model_;
  std::string chapter_;
};

TEST_F(Structure, SplitAtTheEndsAndInTheMiddle) {
  std::string a = scene("Scene 1", u"Hello world");
  struct Case {
    std::uint32_t at;
    std::u16string head, tail;
  };
  // The offset 99 lies past the 11 units of the text and is clamped to 11, so the new doc is
  // empty.
  for (const Case& c : {Case{5, u"Hello", u" world"}, Case{0, u"", u"Hello world"},
                        Case{99, u"Hello world", u""}}) {
    // Each round cuts this doc, so its text is put back first.
    ASSERT_TRUE(model_->setContent(a, u"Hello world").isOk());
    auto b = model_->splitDoc(a, c.at);
    ASSERT_TRUE(b.isOk());
    EXPECT_EQ(model_->text(a), c.head);
    EXPECT_EQ(model_->text(*b), c.tail);
    const Node* created = node(*b);
    EXPECT_EQ(created->title, "");
    EXPECT_FALSE(created->meta.has_value());
    EXPECT_EQ(children(chapter_)[1], *b);  // right after the split scene
    // Clears the new doc away so that index 1 is again the place for the next one.
    ASSERT_TRUE(model_->trash(*b).isOk());
  }
  EXPECT_EQ(model_->splitDoc(model_->rootId(), 0).status().message(),
            "cannot split: " + model_->rootId());
}

TEST_F(Structure, MergeAppendsTitleAndTextAndAbsorbs) {
  std::string a = scene("A", u"one");
  std::string b = scene("B", u"two");
  // Taken on the doc about to be absorbed, to show further down that its snapshot passes to the
  // absorbing doc.
  ASSERT_TRUE(model_->snapshotDoc(b, "kept", 1).isOk());
  ASSERT_TRUE(model_->mergeDocs(a, b, u"\n\n").isOk());
  EXPECT_EQ(model_->text(a), u"one\n\nB\ntwo");
  EXPECT_EQ(node(b), nullptr);
  EXPECT_EQ(children(chapter_), std::vector<std::string>{a});
  crdt::TreeId bId = *crdt::parseOpId(b);
  // The view no longer knows the node, so its place and mark are read from the tree.
  EXPECT_EQ(*model_->tree().parent(bId), crdt::parseOpId(model_->trashId()));
  EXPECT_EQ(model_->tree().data(bId).get("absorbedInto"), crdt::Value(a));
  EXPECT_EQ(model_->docSnapshots(a).size(), 1u);
  ASSERT_TRUE(model_->undo());  // the whole merge is one step
  EXPECT_EQ(model_->text(a), u"one");
  EXPECT_NE(node(b), nullptr);
  EXPECT_EQ(model_->mergeDocs(a, a).message(), "cannot merge a doc with itself: " + a);
}

TEST_F(Structure, InsertAtAWordBoundary) {
  struct Case {
    std::u16string text, inserted;
    std::uint32_t at;
    std::u16string result;
    std::uint32_t caret;
  };
  // The cases are mid-word, next to a space, past the end, and an empty note. In the last, 2 falls
  // inside "hello", so the point goes back to 0 and stays there as the caret, with no text added.
  const Case cases[] = {
      {u"hello world", u"idea", 8, u"hello idea world", 11},
      {u"hello world", u"idea", 5, u"hello idea world", 10},
      {u"hello", u"idea", 99, u"hello idea", 10},
      {u"hello", u"", 2, u"hello", 0},
  };
  for (const Case& c : cases) {
    std::string into = scene("", c.text);
    std::string note = *model_->addDoc(model_->inboxId(), "", c.inserted);
    auto caret = model_->insertDocAt(into, note, c.at);
    ASSERT_TRUE(caret.isOk());
    EXPECT_EQ(model_->text(into), c.result);
    EXPECT_EQ(*caret, c.caret);
    // The note is gone from the view even when it was empty and nothing was inserted.
    EXPECT_EQ(node(note), nullptr);
  }
}

TEST_F(Structure, CutAndJoinAChapter) {
  std::vector<std::string> scenes;
  for (int i = 1; i <= 4; ++i) scenes.push_back(scene("Scene " + std::to_string(i)));
  // Stands after the chapter under the root, so the check on the root's children proves that the
  // cut puts the new chapter right after the old one and not at the end.
  std::string loose = scene("loose", u"", model_->rootId());
  // Refused because it is the first child; the loose scene is refused because its parent is a
  // root.
  EXPECT_FALSE(model_->peutCouperChapitre(scenes[0]));
  EXPECT_FALSE(model_->peutCouperChapitre(loose));
  ASSERT_TRUE(model_->peutCouperChapitre(scenes[2]));

  auto cut = model_->couperChapitre(scenes[2]);
  ASSERT_TRUE(cut.isOk() && cut->has_value());
  std::string next = **cut;
  EXPECT_EQ(children(chapter_), (std::vector<std::string>{scenes[0], scenes[1]}));
  EXPECT_EQ(children(next), (std::vector<std::string>{scenes[2], scenes[3]}));
  EXPECT_EQ(children(model_->rootId()), (std::vector<std::string>{chapter_, next, loose}));

  ASSERT_TRUE(model_->recollerChapitre(next).isOk());
  // Joining restores the original order because the children are appended in sequence.
  EXPECT_EQ(children(chapter_), scenes);
  EXPECT_EQ(node(next), nullptr);
  // The chapter is the first child of the root, so it has no neighbour before it.
  EXPECT_EQ(model_->recollerChapitre(chapter_).message(),
            "no previous chapter to join: " + chapter_);
}

TEST_F(Structure, MovesRefuseRootsAndCycles) {
  std::string inner = *model_->addFolder(chapter_, "inner");
  std::string s = scene("s", u"", inner);
  EXPECT_EQ(model_->move(model_->rootId(), chapter_).message(),
            "cannot move a root: " + model_->rootId());
  // A folder cannot go inside its own descendant.
  EXPECT_FALSE(model_->move(chapter_, inner).isOk());
  ASSERT_TRUE(model_->move(s, chapter_, 0).isOk());
  EXPECT_EQ(children(chapter_), (std::vector<std::string>{s, inner}));
  // Without s the list is just [inner], so index 1 means after inner.
  ASSERT_TRUE(model_->move(s, chapter_, 1).isOk());  // counted without the moved node
  EXPECT_EQ(children(chapter_), (std::vector<std::string>{inner, s}));
}

TEST_F(Structure, PurgeOnlyInsideTheTrash) {
  std::string s = scene("s");
  EXPECT_EQ(model_->purgeNode(s).message(), "cannot purge outside the trash: " + s);
  ASSERT_TRUE(model_->trash(s).isOk());
  ASSERT_TRUE(model_->purgeNode(s).isOk());
  EXPECT_EQ(node(s), nullptr);
  // Purging hides the node but does not delete it from the tree.
  EXPECT_TRUE(model_->tree().contains(*crdt::parseOpId(s)));
}

TEST_F(Structure, DuplicateAndCapture) {
  std::string s = scene("Opening", u"Text.");
  MetaPatch patch;
  patch.status = std::optional<std::string>("draft");
  ASSERT_TRUE(model_->setMeta(s, patch).isOk());
  ASSERT_TRUE(model_->setGoal(s, 500).isOk());
  auto copy = model_->duplicateDoc(s);
  ASSERT_TRUE(copy.isOk());
  EXPECT_EQ(children(chapter_), (std::vector<std::string>{s, *copy}));
  EXPECT_EQ(node(*copy)->content, u"Text.");
  EXPECT_EQ(node(*copy)->meta->status, "draft");
  EXPECT_EQ(node(*copy)->goal, 500);
  EXPECT_EQ(model_->duplicateDoc(chapter_).status().message(), "not a doc: " + chapter_);

  // No time is passed, so the stamp comes from the fixture's clock, 42.
  auto note = model_->capture(u"an idea");
  ASSERT_TRUE(note.isOk());
  EXPECT_EQ(node(*note)->parent, model_->inboxId());
  EXPECT_EQ(node(*note)->meta->capturedAt, 42.0);
}

TEST_F(Structure, RestoringEverythingTrashesThePresentAndRecreatesThePast) {
  std::string s = scene("Past scene", u"then");
  std::string cp = *model_->markCheckpoint("v1", 1);
  ASSERT_TRUE(model_->setContent(s, u"now").isOk());
  // Created after the checkpoint, so it belongs only to the present and must not appear in the
  // rebuilt chapter.
  std::string added = scene("Added later");

  ASSERT_TRUE(model_->restoreCheckpointFull(cp, 9).isOk());
  ProjectPtr view = model_->toProject();
  const auto& top = view->node(view->rootId)->children;
  // One child only: the old chapter has left the root and its rebuilt copy has taken its place.
  ASSERT_EQ(top.size(), 1u);
  EXPECT_NE(top[0], chapter_);  // recreated with a new id
  const Node* recreated = view->node(view->node(top[0])->children.at(0));
  EXPECT_EQ(recreated->title, "Past scene");
  EXPECT_EQ(recreated->content, u"then");
  EXPECT_EQ(view->node(chapter_)->parent, view->trashId);
  // Still visible, because it went to the trash inside its chapter.
  EXPECT_NE(view->node(added), nullptr);
  EXPECT_EQ(model_->listCheckpoints().back().label, "before-restore:9");
}

TEST_F(Structure, RestoringTextFromBeforeAMergeBringsTheAbsorbedSceneBack) {
  std::string a = scene("A", u"one");
  std::string b = scene("B", u"two");
  // A third scene makes the position count: b has to return between a and c, which appending it to
  // the chapter would not achieve.
  std::string c = scene("C", u"three");
  std::string cp = *model_->markCheckpoint("before merging", 1);
  ASSERT_TRUE(model_->mergeDocs(a, b, u"\n\n").isOk());
  ASSERT_EQ(node(b), nullptr);

  ASSERT_TRUE(model_->restoreCheckpoint(cp, 9).isOk());
  EXPECT_EQ(children(chapter_), (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(model_->text(a), u"one");
  ASSERT_NE(node(b), nullptr);
  EXPECT_EQ(node(b)->content, u"two");
  // The mark must be cleared too, not just the position restored.
  EXPECT_FALSE(model_->tree().data(*crdt::parseOpId(b)).get("absorbedInto").has_value());
}

TEST_F(Structure, ADocIsNeverAParent) {
  std::string a = scene("A", u"one");
  std::string b = scene("B", u"two");
  EXPECT_EQ(model_->move(b, a).message(), "not a folder: " + a);
  EXPECT_EQ(model_->addDoc(a, "child").status().message(), "not a folder: " + a);
  EXPECT_FALSE(model_->addFolder(a, "part").isOk());
  // The refused calls must leave no trace, so the chapter still holds exactly the two scenes.
  EXPECT_EQ(children(chapter_), (std::vector<std::string>{a, b}));
  EXPECT_TRUE(model_->move(b, model_->inboxId()).isOk());
}

TEST_F(Structure, SplitInsideASurrogatePairKeepsThePairWhole) {
  std::string a = scene("A", u"ab\U0001F600cd");  // the emoji is units 2 and 3
  // Offset 3 falls between the two halves of the emoji and moves back to 2, so the whole pair goes
  // to the new doc.
  auto b = model_->splitDoc(a, 3);
  ASSERT_TRUE(b.isOk());
  EXPECT_EQ(model_->text(a), u"ab");
  EXPECT_EQ(model_->text(*b), u"\U0001F600cd");
}

TEST_F(Structure, EditsAreRefusedWhileAPastVersionIsShown) {
  std::string s = scene("s", u"text");
  std::string cp = *model_->markCheckpoint("v1", 1);
  ASSERT_TRUE(model_->checkoutCheckpoint(cp).isOk());
  EXPECT_FALSE(model_->addDoc(chapter_).isOk());
  EXPECT_FALSE(model_->trash(s).isOk());
  EXPECT_FALSE(model_->splitDoc(s, 1).isOk());
  EXPECT_FALSE(model_->setContent(s, u"x").isOk());
  // Counted in the document itself, to show that the refused checkpoint wrote no entry.
  std::size_t listed = model_->doc().list("checkpoints").length();
  EXPECT_FALSE(model_->markCheckpoint("from the past", 2).isOk());
  EXPECT_EQ(model_->doc().list("checkpoints").length(), listed);
  // Returning to the latest version makes the same call succeed that was refused above.
  model_->checkoutToLatest();
  EXPECT_TRUE(model_->trash(s).isOk());
}

}  // namespace
}  // namespace velisk::model
