/*
 * Runs the commands against a real ProjectModel filled with a small book, and checks both the
 * outcome they return and the tree they leave behind. The fixture builds the book before each
 * test, and table tests call SetUp again for each case so that one case does not see the edits of
 * another. Within the other tests the steps build on each other: titles, positions and undo
 * results depend on what ran before them, so the order of the calls matters.
 */
#include "model/commands.h"

#include <gtest/gtest.h>

#include <functional>

namespace velisk::model {
namespace {

// The counter is held by a shared pointer, so copies of the environment go on counting together.
// With a fixed clock as well, each run sees the same values.
ModelEnv fixedEnv() {
  auto counter = std::make_shared<std::uint64_t>(0x4321);
  return ModelEnv{[counter] { return ++*counter; }, [] { return 1.7e12; }};
}

// A book: Chapter 1 {Scene 1, Scene 2}, Chapter 2 {Scene 3}, and one note.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = ProjectModel::create(fixedEnv());
    chapter1_ = *model_->addFolder(root(), "Chapter 1");
    scene1_ = *model_->addDoc(chapter1_, "Scene 1", u"one");
    scene2_ = *model_->addDoc(chapter1_, "Scene 2", u"two");
    chapter2_ = *model_->addFolder(root(), "Chapter 2");
    // Scene 3 is left without text and the note without a title; later tests rely on both chapters
    // having different numbers of scenes.
    scene3_ = *model_->addDoc(chapter2_, "Scene 3");
    note_ = *model_->addDoc(model_->inboxId(), "", u"idea");
  }

  const std::string& root() const { return model_->rootId(); }
  // Dereferences unchecked, so it is for nodes that exist. Tests that expect a node to be gone ask
  // the project itself and compare with nullptr.
  const Node& node(const std::string& id) { return *model_->toProject()->node(id); }
  const std::vector<std::string>& children(const std::string& id) { return node(id).children; }
  // Sets the mode on the root's own meta. The other way into script mode is the stored category of
  // the wording, which the numbering test uses.
  void setScript() {
    MetaPatch script;
    script.mode = std::optional<std::string>("script");
    ASSERT_TRUE(model_->setMeta(root(), script).isOk());
  }
  // Passing nullopt clears the number: the outer optional is still set, so the patch changes the
  // field.
  void number(const std::string& id, std::optional<std::string> value) {
    MetaPatch patch;
    patch.sceneNumber = std::optional<std::string>(value);
    ASSERT_TRUE(model_->setMeta(id, patch).isOk());
  }
  std::optional<std::string> numberOf(const std::string& id) {
    const Node& n = node(id);
    return n.meta ? n.meta->sceneNumber : std::nullopt;
  }

  std::unique_ptr<ProjectModel> model_;
  Wording wording_;
  std::string chapter1_, scene1_, scene2_, chapter2_, scene3_, note_;
};

// Chapter 1 has two scenes, so its end is index 2, and the place after Scene 1 is index 1. The
// root has two chapters, so its end is 2 as well; a selected note must lead there and not into the
// Inbox.
TEST_F(Commands, NewScenePlacementFollowsTheSelection) {
  struct Case {
    const char* name;
    std::optional<std::string> selection;
    std::string parent;
    std::size_t index;
    std::string title;
  };
  // Scene 1 to 3 are taken anywhere in the box, so the numbering goes on.
  const Case cases[] = {
      {"folder", chapter1_, chapter1_, 2, "Scene 4"},
      {"doc", scene1_, chapter1_, 1, "Scene 4"},
      {"nothing", std::nullopt, root(), 2, "Scene 4"},
      {"inbox note", note_, root(), 2, "Scene 4"},
  };
  for (const Case& c : cases) {
    // A fresh book for each case, or the scene added by the one before would shift the titles and
    // indexes.
    SetUp();
    auto outcome = newScene(*model_, wording_, c.selection);
    ASSERT_TRUE(outcome.isOk()) << c.name << ": " << outcome.status().toString();
    const std::string& id = *outcome->select;
    EXPECT_EQ(children(c.parent).at(c.index), id) << c.name;
    EXPECT_EQ(node(id).title, c.title) << c.name;
    EXPECT_EQ(outcome->cursor, (Caret{id, 0})) << c.name;
    EXPECT_TRUE(outcome->changed);
  }
}

TEST_F(Commands, DefaultTitlesSkipTitlesTakenElsewhere) {
  // Chapter 2 holds one scene: its next is "Scene 2", taken, then "Scene 3", taken.
  auto scene = sceneAtEnd(*model_, wording_, chapter2_);
  ASSERT_TRUE(scene.isOk());
  EXPECT_EQ(node(*scene->select).title, "Scene 4");
  EXPECT_EQ(children(chapter2_).back(), *scene->select);

  // Builds on the scene just added: Scene 1 to 4 are now taken, so the first scene of the new
  // chapter becomes Scene 5.
  auto chapter = newChapter(*model_, wording_);
  ASSERT_TRUE(chapter.isOk());
  const Node& folder = node(*chapter->select);
  EXPECT_EQ(folder.title, "Chapter 3");
  EXPECT_EQ(children(root()).back(), folder.id);
  ASSERT_EQ(folder.children.size(), 1u);
  EXPECT_EQ(node(folder.children[0]).title, "Scene 5");

  auto nested = nest(*model_, wording_, chapter1_, /*selectScene=*/true);
  ASSERT_TRUE(nested.isOk());
  // With selectScene the outcome names the scene, so the new folder is reached through the scene's
  // parent.
  const Node& inner = node(node(*nested->select).parent.value());
  EXPECT_EQ(inner.title, "Chapter 4");  // Chapter 1 to 3 are taken
  EXPECT_EQ(inner.parent, chapter1_);
  // The parent must be a folder; a scene is refused with an error and nothing is added.
  EXPECT_EQ(nest(*model_, wording_, scene1_).status().message(), "not a folder: " + scene1_);
}

TEST_F(Commands, ScriptModeNumbersNewScenes) {
  setScript();
  number(scene1_, "12A");
  number(scene2_, "13");
  number(scene3_, "14");
  // The new scene stands between 12A and 13, so it takes the next letter after 12A.
  auto between = newScene(*model_, wording_, scene1_);
  ASSERT_TRUE(between.isOk());
  EXPECT_EQ(numberOf(*between->select), "12B");
  auto last = newScene(*model_, wording_, std::nullopt);
  // At the end of the Manuscript the others are 12A, 12B, 13 and 14, and the count goes on from
  // the last. The scene added before took the title Scene 4, hence Scene 5 below.
  EXPECT_EQ(numberOf(*last->select), "15");
  EXPECT_EQ(node(*last->select).title, "Scene 5");

  // One gap in the numbers is enough to stop the numbering of new scenes.
  number(scene3_, std::nullopt);
  auto unnumbered = newScene(*model_, wording_, std::nullopt);
  EXPECT_EQ(numberOf(*unnumbered->select), std::nullopt);
}

// All the scenes are numbered here, so only the mode can be what holds the number back.
TEST_F(Commands, NewScenesAreNotNumberedOutsideScriptMode) {
  number(scene1_, "1");
  number(scene2_, "2");
  number(scene3_, "3");
  auto scene = newScene(*model_, wording_, std::nullopt);
  EXPECT_EQ(numberOf(*scene->select), std::nullopt);
}

TEST_F(Commands, NumberScenesOnlyInScriptModeAndAsOneStep) {
  // This book could be numbered but for its mode, and the command must refuse it just as the query
  // does.
  EXPECT_FALSE(canNumberScenes(*model_->toProject(), BoxMode::kNovel));
  EXPECT_FALSE(numberScenes(*model_, wording_).isOk());
  // The root has no mode of its own here, so the stored category decides.
  wording_.storedCategory = "script";
  auto numbered = numberScenes(*model_, wording_);
  ASSERT_TRUE(numbered.isOk()) << numbered.status().toString();
  EXPECT_EQ(numbered->message->key, "st_scenes_numbered");
  EXPECT_EQ(numberOf(scene1_), "1");
  EXPECT_EQ(numberOf(scene2_), "2");
  EXPECT_EQ(numberOf(scene3_), "3");
  // The note lies in the Inbox and is not a scene of the Manuscript.
  EXPECT_EQ(numberOf(note_), std::nullopt);
  EXPECT_FALSE(numberScenes(*model_, wording_).isOk());  // already numbered
  // One undo has to clear the first and the last number alike, which shows that they were set as
  // one step.
  ASSERT_TRUE(model_->undo());
  EXPECT_EQ(numberOf(scene1_), std::nullopt);
  EXPECT_EQ(numberOf(scene3_), std::nullopt);
}

TEST_F(Commands, TrashAndRestore) {
  struct Case {
    const char* name;
    std::function<Result<CommandOutcome>()> run;
    std::string error;  // empty: succeeds
  };
  std::string trash = model_->trashId();
  // Goes through the model directly, so that the table below starts with a node already in the
  // trash.
  ASSERT_TRUE(model_->trash(scene3_).isOk());
  const Case cases[] = {
      {"root", [&] { return trashNode(*model_, root(), std::nullopt); },
       "cannot trash a root: " + root()},
      {"already trashed", [&] { return trashNode(*model_, scene3_, std::nullopt); },
       "already in the trash: " + scene3_},
      {"restore outside", [&] { return restoreNode(*model_, scene1_); },
       "not in the trash: " + scene1_},
  };
  // The refused commands leave the tree as it was, so the checks after the loop can build on it.
  for (const Case& c : cases) EXPECT_EQ(c.run().status().message(), c.error) << c.name;

  auto trashed = trashNode(*model_, chapter1_, scene2_);
  ASSERT_TRUE(trashed.isOk());
  EXPECT_EQ(trashed->message->key, "st_trashed");
  EXPECT_TRUE(trashed->clearSelection);  // the selection was inside it
  EXPECT_EQ(children(trash).back(), chapter1_);
  // The selected scene is not inside the note, so trashing the note leaves the selection alone.
  EXPECT_FALSE(trashNode(*model_, note_, scene1_)->clearSelection);

  auto folder = restoreNode(*model_, chapter1_);
  ASSERT_TRUE(folder.isOk());
  EXPECT_EQ(folder->message->key, "st_untrashed");
  // Chapter 1 had been the first child of the root and returns there, ahead of Chapter 2.
  EXPECT_EQ(children(root()).front(), chapter1_);  // back where it stood
  // Its chapter is in the trash too: the scene goes to the end of the inbox.
  ASSERT_TRUE(trashNode(*model_, chapter2_, std::nullopt).isOk());
  // Scene 3 went to the trash on its own, before its chapter did. Its remembered parent now lies
  // in the trash and cannot take it back.
  auto doc = restoreNode(*model_, scene3_);
  ASSERT_TRUE(doc.isOk());
  EXPECT_EQ(children(model_->inboxId()).back(), scene3_);
}

TEST_F(Commands, RestoreGoesBackWhereItStood) {
  // A scene goes back into its chapter at its place, a chapter into the book at its place.
  ASSERT_TRUE(trashNode(*model_, scene1_, std::nullopt).isOk());
  ASSERT_TRUE(trashNode(*model_, chapter1_, std::nullopt).isOk());
  ASSERT_TRUE(restoreNode(*model_, chapter1_).isOk());
  EXPECT_EQ(children(root()), (std::vector<std::string>{chapter1_, chapter2_}));
  // Its chapter is out of the trash again, so the remembered parent counts and the scene returns
  // to index 0, before Scene 2.
  auto restored = restoreNode(*model_, scene1_);
  ASSERT_TRUE(restored.isOk());
  EXPECT_EQ(restored->select, scene1_);
  EXPECT_EQ(children(chapter1_), (std::vector<std::string>{scene1_, scene2_}));
  // Its place is forgotten once restored: dropped into the trash by hand, it goes to the inbox.
  ASSERT_TRUE(model_->move(scene1_, model_->trashId()).isOk());
  ASSERT_TRUE(restoreNode(*model_, scene1_).isOk());
  EXPECT_EQ(children(model_->inboxId()).back(), scene1_);
  // A chapter gone meanwhile: the scene goes to the end of the inbox.
  ASSERT_TRUE(trashNode(*model_, scene3_, std::nullopt).isOk());
  ASSERT_TRUE(trashNode(*model_, chapter2_, std::nullopt).isOk());
  // Purging removes the chapter for good, so the remembered parent no longer resolves to a node.
  ASSERT_TRUE(model_->purgeNode(chapter2_).isOk());
  ASSERT_TRUE(restoreNode(*model_, scene3_).isOk());
  EXPECT_EQ(children(model_->inboxId()).back(), scene3_);
}

TEST_F(Commands, DropOnto) {
  struct Case {
    const char* name;
    std::string id, target;
    std::string parent;  // where it lands; empty: nothing moved
    std::size_t index;
    const char* message;  // nullptr: none
  };
  // The index is where the node ends up. Scene 1 dropped onto Chapter 2 follows Scene 3 and gets
  // 1; dropped onto Scene 3 it comes before it and gets 0. The note dropped onto the root follows
  // the two chapters and gets 2. Refused moves are successful results with a message and no
  // change.
  const Case cases[] = {
      {"onto a folder: its end", scene1_, chapter2_, chapter2_, 1, nullptr},
      {"onto a doc below: just before it", scene1_, scene3_, chapter2_, 0, nullptr},
      {"onto a doc above in the same parent", scene2_, scene1_, chapter1_, 0, nullptr},
      {"onto itself", scene1_, scene1_, "", 0, nullptr},
      {"a root", root(), chapter1_, "", 0, "st_move_impossible"},
      {"a chapter onto its own scene", chapter1_, scene2_, "", 0, "st_move_impossible"},
      {"a note onto the manuscript", note_, root(), root(), 2, nullptr},
  };
  for (const Case& c : cases) {
    SetUp();
    auto outcome = dropOnto(*model_, c.id, c.target);
    ASSERT_TRUE(outcome.isOk()) << c.name << ": " << outcome.status().toString();
    // An empty parent in the table marks the cases in which nothing may move.
    EXPECT_EQ(outcome->changed, !c.parent.empty()) << c.name;
    std::string message = outcome->message ? outcome->message->key : "";
    EXPECT_EQ(message, c.message ? c.message : "") << c.name;
    if (!c.parent.empty()) {
      EXPECT_EQ(children(c.parent).at(c.index), c.id) << c.name;
    }
  }
  // The last case moves only the note, so Chapter 1 must still hold its two scenes in order.
  EXPECT_EQ(children(chapter1_), (std::vector<std::string>{scene1_, scene2_}));
  // An id that belongs to no node is a real error, unlike a move that the tree refuses.
  EXPECT_EQ(dropOnto(*model_, "0@0", scene1_).status().code(), StatusCode::kNotFound);
}

TEST_F(Commands, MoveUpDownAndMoveTo) {
  // Moves past either end, and moves of a root, succeed without changing anything.
  EXPECT_FALSE(moveUp(*model_, scene1_)->changed);  // already first
  EXPECT_FALSE(moveDown(*model_, scene2_)->changed);
  EXPECT_FALSE(moveUp(*model_, root())->changed);
  // With two siblings, one step down and one step up must lead back to the first order, which
  // checks the index used in each direction.
  ASSERT_TRUE(moveDown(*model_, scene1_)->changed);
  EXPECT_EQ(children(chapter1_), (std::vector<std::string>{scene2_, scene1_}));
  ASSERT_TRUE(moveUp(*model_, scene1_)->changed);
  EXPECT_EQ(children(chapter1_), (std::vector<std::string>{scene1_, scene2_}));

  EXPECT_EQ(moveTo(*model_, scene1_, chapter2_)->message->key, "st_moved");
  EXPECT_EQ(children(chapter2_).back(), scene1_);
  // The target is a scene, so the writer gets a message and Scene 2 stays where it is.
  EXPECT_EQ(moveTo(*model_, scene2_, scene3_)->message->key, "st_move_impossible");
  // Here the target is a folder, so the refusal comes from the tree itself.
  auto intoItself = moveTo(*model_, chapter1_, chapter1_);
  EXPECT_EQ(intoItself->message->key, "st_move_impossible");
  EXPECT_FALSE(intoItself->changed);
}

TEST_F(Commands, MergeWithNextSkipsFolders) {
  std::string sub = *model_->addFolder(chapter1_, "Part");
  std::string after = *model_->addDoc(chapter1_, "B", u"three");
  ASSERT_TRUE(model_->move(sub, chapter1_, 1).isOk());  // Scene 1, Part, Scene 2, B
  // Leaves Scene 1, Part, B in the chapter, so that a folder stands directly between the two
  // scenes.
  ASSERT_TRUE(model_->move(scene2_, model_->inboxId()).isOk());

  EXPECT_EQ(nextSceneOf(*model_->toProject(), scene1_), after);
  auto merged = mergeWithNext(*model_, scene1_);
  ASSERT_TRUE(merged.isOk()) << merged.status().toString();
  EXPECT_EQ(merged->message->key, "st_scenes_merged");
  // The merged scene had a title, which is kept as a line above its text, after the blank line.
  EXPECT_EQ(node(scene1_).content, u"one\n\nB\nthree");
  EXPECT_EQ(model_->toProject()->node(after), nullptr);
  // Only the folder still follows Scene 1, and a folder cannot be merged.
  EXPECT_EQ(mergeWithNext(*model_, scene1_).status().message(), "no next scene: " + scene1_);
}

TEST_F(Commands, SplitAtTheCursorOrTheEnd) {
  // Cutting "one" at 1 leaves "o" and moves "ne" to the new doc.
  auto split = splitScene(*model_, scene1_, 1, {scene1_, scene2_}, /*editorShowsSeveral=*/true);
  ASSERT_TRUE(split.isOk());
  std::string created = *split->created;
  EXPECT_EQ(split->message->key, "st_scene_split");
  EXPECT_EQ(node(scene1_).content, u"o");
  EXPECT_EQ(node(created).content, u"ne");
  EXPECT_EQ(split->selection, (std::vector<std::string>{scene1_, created, scene2_}));
  EXPECT_EQ(split->cursor, (Caret{created, 0}));

  // No position is given, so "two" stays whole and the new doc is empty. With one doc selected and
  // a single doc on show, neither selection nor caret is set.
  auto atEnd = splitScene(*model_, scene2_, std::nullopt, {scene2_});
  ASSERT_TRUE(atEnd.isOk());
  EXPECT_EQ(node(*atEnd->created).content, u"");
  EXPECT_TRUE(atEnd->selection.empty());
  EXPECT_FALSE(atEnd->cursor.has_value());
  EXPECT_EQ(splitScene(*model_, chapter1_, 0).status().message(), "not a doc: " + chapter1_);
}

TEST_F(Commands, CutChapterAndJoinItBack) {
  std::string third = *model_->addDoc(chapter1_, "Third");
  // The offer and the command must agree: nothing stands before the first scene, so no chapter can
  // be cut there.
  EXPECT_FALSE(offersFor(*model_, scene1_, BoxMode::kNovel).cutChapter);
  EXPECT_FALSE(cutChapter(*model_, scene1_).isOk());
  auto cut = cutChapter(*model_, scene2_);
  ASSERT_TRUE(cut.isOk()) << cut.status().toString();
  EXPECT_EQ(cut->message->key, "st_chapter_cut");
  // The scene at the cut and those after it move to the new chapter, which comes right after the
  // old one at index 1 of the root.
  EXPECT_EQ(children(*cut->created), (std::vector<std::string>{scene2_, third}));
  EXPECT_EQ(children(root()).at(1), *cut->created);

  auto joined = joinChapter(*model_, *cut->created);
  ASSERT_TRUE(joined.isOk());
  EXPECT_TRUE(joined->clearMessage);
  // Joining puts the moved scenes back at the end of the chapter before, which restores the first
  // order, and the emptied folder disappears.
  EXPECT_EQ(children(chapter1_), (std::vector<std::string>{scene1_, scene2_, third}));
  EXPECT_EQ(model_->toProject()->node(*cut->created), nullptr);
  // Chapter 1 is the first in the book, so there is no chapter to join it to.
  EXPECT_FALSE(joinChapter(*model_, chapter1_).isOk());  // nothing before it
}

TEST_F(Commands, DuplicateAndRename) {
  auto copy = duplicateScene(*model_, scene2_);
  ASSERT_TRUE(copy.isOk());
  EXPECT_EQ(copy->message->key, "st_scene_duplicated");
  // Scene 2 is at index 1 and its copy comes directly after it.
  EXPECT_EQ(children(chapter1_).at(2), *copy->select);
  EXPECT_EQ(node(*copy->select).content, u"two");

  ASSERT_TRUE(renameNode(*model_, scene2_, "Arrival")->changed);
  EXPECT_EQ(node(scene2_).title, "Arrival");
  // The title is already the one asked for, so the command succeeds without an edit.
  EXPECT_FALSE(renameNode(*model_, scene2_, "Arrival")->changed);
  ASSERT_TRUE(model_->trash(scene2_).isOk());
  EXPECT_FALSE(renameNode(*model_, scene2_, "Gone").isOk());
}

TEST_F(Commands, Captures) {
  auto empty = captureNote(*model_);
  ASSERT_TRUE(empty.isOk());
  EXPECT_EQ(children(model_->inboxId()).back(), *empty->select);
  EXPECT_EQ(empty->cursor, (Caret{*empty->select, 0}));
  EXPECT_TRUE(empty->revealInbox);
  EXPECT_EQ(empty->view, "write");

  // White space alone, line breaks included, counts as no text: no note is added, and the message
  // asks for some.
  auto blank = quickCapture(*model_, u"  \n ");
  ASSERT_TRUE(blank.isOk());
  EXPECT_FALSE(blank->changed);
  EXPECT_EQ(blank->message->key, "missing_capture_text");
  auto quick = quickCapture(*model_, u"  a line  \n");
  ASSERT_TRUE(quick.isOk());
  EXPECT_EQ(quick->message->key, "st_captured");
  // The spaces and the line break around the text are dropped, while the one between the words
  // stays.
  EXPECT_EQ(node(*quick->select).content, u"a line");
  EXPECT_TRUE(node(*quick->select).meta->capturedAt.has_value());
}

TEST_F(Commands, InboxNotesGoIntoTheManuscript) {
  EXPECT_FALSE(toManuscript(*model_, scene1_).isOk());
  // The arguments are the wrong way round: `from` must be the note, and it is the first to be
  // checked.
  EXPECT_EQ(mergeInto(*model_, note_, scene1_).status().message(), "not an inbox note: " + scene1_);

  ASSERT_TRUE(model_->setContent(scene1_, u"hello world").isOk());
  // Offset 8 falls inside "world". The text goes in before that word, with a space added, and the
  // caret ends up at 11, just before "world".
  auto inserted = insertAtCaret(*model_, scene1_, note_, 8);
  ASSERT_TRUE(inserted.isOk()) << inserted.status().toString();
  EXPECT_EQ(node(scene1_).content, u"hello idea world");
  EXPECT_EQ(inserted->cursor, (Caret{scene1_, 11}));
  EXPECT_EQ(inserted->message->key, "st_feuillet_inserted");

  std::string other = *model_->capture(u"later");
  auto merged = mergeInto(*model_, scene2_, other);
  ASSERT_TRUE(merged.isOk());
  EXPECT_EQ(merged->select, scene2_);
  // The captured note has no title, so only the blank line comes between the two texts.
  EXPECT_EQ(node(scene2_).content, u"two\n\nlater");

  std::string last = *model_->capture(u"end");
  ASSERT_TRUE(toManuscript(*model_, last)->changed);
  EXPECT_EQ(children(root()).back(), last);
}

TEST_F(Commands, UndoPutsTheCaretAtTheEndOfTheChange) {
  ASSERT_TRUE(model_->setContent(scene2_, u"hello world").isOk());
  ASSERT_TRUE(model_->setContent(scene2_, u"hello brave world").isOk());
  // Scene 1 is listed first but did not change, so the caret goes to Scene 2. Both texts start
  // with "hello " and the undo shortens the text, hence offset 6.
  auto undone = undoStep(*model_, {scene1_, scene2_});
  ASSERT_TRUE(undone.isOk());
  EXPECT_TRUE(undone->done);
  EXPECT_EQ(undone->cursor, (Caret{scene2_, 6}));
  // No open docs are given, so the whole tree is searched. The redo adds "brave ", six characters
  // after the shared six, hence 12.
  auto redone = redoStep(*model_);
  EXPECT_EQ(redone->cursor, (Caret{scene2_, 12}));
  // The undo does change Scene 2, but only Scene 1 is open, so the step is done and no caret is
  // set.
  auto elsewhere = undoStep(*model_, {scene1_});
  EXPECT_TRUE(elsewhere->done);
  EXPECT_FALSE(elsewhere->cursor.has_value());
  while (model_->canUndo()) ASSERT_TRUE(model_->undo());
  // The loop above has emptied the history, the creation of the book included, so nothing is left
  // to undo.
  EXPECT_FALSE(undoStep(*model_)->done);
}

TEST_F(Commands, NothingChangesWhileAPastVersionIsShown) {
  // The edit that follows makes this version an older one, so checking it out leaves the model
  // detached.
  crdt::Frontiers past = model_->version();
  ASSERT_TRUE(model_->setContent(scene1_, u"later").isOk());
  ASSERT_TRUE(model_->checkout(past).isOk());
  EXPECT_EQ(newScene(*model_, wording_, std::nullopt).status().code(), StatusCode::kBusy);
  EXPECT_EQ(renameNode(*model_, scene1_, "x").status().code(), StatusCode::kBusy);
  // Undo would edit too, so it is refused just like the other commands.
  EXPECT_EQ(undoStep(*model_).status().code(), StatusCode::kBusy);
  // Back at the latest version, the same command goes through again.
  model_->checkoutToLatest();
  EXPECT_TRUE(newScene(*model_, wording_, std::nullopt).isOk());
}

TEST_F(Commands, OffersFollowThePlaceOfTheNode) {
  // Scene 1 is the first of two in its chapter: there is a next scene to merge and room below it,
  // but none above.
  CommandOffers first = offersFor(*model_, scene1_, BoxMode::kNovel);
  EXPECT_TRUE(first.mergeNext);
  EXPECT_FALSE(first.moveUp);
  EXPECT_TRUE(first.moveDown);
  EXPECT_TRUE(first.trash);
  EXPECT_FALSE(first.restore);
  EXPECT_FALSE(first.noteActions);
  EXPECT_TRUE(first.manuscriptScene);
  // Scene 3 is alone in its chapter, so it has no scene to merge with.
  EXPECT_FALSE(offersFor(*model_, scene3_, BoxMode::kNovel).mergeNext);
  CommandOffers note = offersFor(*model_, note_, BoxMode::kNovel);
  EXPECT_TRUE(note.noteActions);
  EXPECT_FALSE(note.manuscriptScene);
  // A chapter lies in the Manuscript but is a folder and not a scene.
  EXPECT_FALSE(offersFor(*model_, chapter1_, BoxMode::kNovel).manuscriptScene);
  // For a root only the numbering can be offered. It depends on the mode passed in, and no scene
  // has a number yet.
  EXPECT_FALSE(offersFor(*model_, root(), BoxMode::kNovel).trash);
  EXPECT_TRUE(offersFor(*model_, root(), BoxMode::kScript).numberScenes);
}

}  // namespace
}  // namespace velisk::model
