/*
 * Drives a ProjectModel on in-memory documents and checks what it shows, what it stores and what
 * undo takes back. A typical test makes a model with newModel(), changes it through its methods or
 * by raw writes to the document, commits, and reads the result through toProject() or a getter.
 * Raw writes serve to set up states the model's own methods wouldn't produce, such as wrong types.
 * Random numbers and the clock come from fixedEnv(), so runs repeat exactly. Several tests compare
 * node pointers rather than values, because sharing unchanged nodes between views is part of the
 * contract.
 */
#include "model/project_model.h"

#include <gtest/gtest.h>

namespace velisk::model {
namespace {

// The counter is shared by copies of one environment, so their ids stay distinct. Each call starts
// over at 0x1235, though, so models made from separate calls have equal peer ids and shouldn't
// have their documents merged.
ModelEnv fixedEnv() {
  auto counter = std::make_shared<std::uint64_t>(0x1234);
  return ModelEnv{[counter] { return ++*counter; }, [] { return 1.7e12; }};
}

std::unique_ptr<ProjectModel> newModel() { return ProjectModel::create(fixedEnv()); }

// Writes straight to the tree, so any kind or title can be set up. The parent must be a
// well-formed id, since the parse result is dereferenced unchecked. The commit has no "cp" origin
// and so counts as an undoable step.
std::string addNode(ProjectModel& model, const std::string& parent, const char* kind,
                    const std::string& title = "") {
  crdt::TreeRef tree = model.tree();
  crdt::TreeId id = *tree.create(*crdt::parseOpId(parent));
  (void)tree.data(id).set("kind", kind);
  (void)tree.data(id).set("title", title);
  model.doc().commit();
  return crdt::toString(id);
}

TEST(ProjectModel, CreateHoldsTheThreeRootsAndATextId) {
  auto model = newModel();
  ProjectPtr view = model->toProject();
  ASSERT_NE(view->node(view->rootId), nullptr);
  EXPECT_EQ(view->node(view->rootId)->title, "Manuscript");
  EXPECT_EQ(view->node(view->inboxId)->title, "Inbox");
  EXPECT_EQ(view->node(view->trashId)->title, "Trash");
  EXPECT_EQ(view->nodes.size(), 3u);
  ASSERT_TRUE(model->textId().has_value());
  EXPECT_EQ(model->textId()->size(), 32u);
  // The roots were committed before the undo manager existed.
  EXPECT_FALSE(model->canUndo());
}

TEST(ProjectModel, ViewIsTheSameObjectWhileNothingChanges) {
  auto model = newModel();
  ProjectPtr a = model->toProject();
  // Compares pointers: an equal copy would fail.
  EXPECT_EQ(a, model->toProject());
}

TEST(ProjectModel, AKeystrokeSharesEveryNodeButTheEditedScene) {
  auto model = newModel();
  std::string chapter = addNode(*model, model->rootId(), "folder", "Chapter 1");
  std::string one = addNode(*model, chapter, "doc", "Scene 1");
  std::string two = addNode(*model, chapter, "doc", "Scene 2");
  ProjectPtr before = model->toProject();

  ASSERT_TRUE(model->insertText(one, 0, u"a").isOk());
  ProjectPtr after = model->toProject();

  ASSERT_NE(before, after);
  EXPECT_EQ(after->node(one)->content, u"a");
  EXPECT_NE(before->nodePtr(one), after->nodePtr(one));
  // The chapter and root keep their node objects even though a scene below them was replaced,
  // because a node lists its children by id and not by pointer.
  for (const std::string& id : {two, chapter, model->rootId(), model->inboxId()}) {
    EXPECT_EQ(before->nodePtr(id), after->nodePtr(id)) << id;
  }
  auto changed = Lineage::changedBetween(*before, *after);
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(*changed, std::vector<std::string>{one});
  // The list of changes can be asked for just from the older view to the newer one.
  EXPECT_EQ(Lineage::changedBetween(*after, *before), std::nullopt);
}

TEST(ProjectModel, StructureChangeRebuildsButReusesUnchangedNodes) {
  auto model = newModel();
  std::string chapter = addNode(*model, model->rootId(), "folder");
  std::string scene = addNode(*model, chapter, "doc");
  ProjectPtr before = model->toProject();
  // A title sits in the node's data map, which counts as a structural change, so the whole tree is
  // walked again. The untouched scene must still come back as the same object.
  ASSERT_TRUE(model->setTitle(chapter, "Part One").isOk());
  ProjectPtr after = model->toProject();
  EXPECT_EQ(after->node(chapter)->title, "Part One");
  EXPECT_EQ(before->nodePtr(scene), after->nodePtr(scene));
  EXPECT_EQ(Lineage::changedBetween(*before, *after), std::nullopt);  // a full rebuild
}

TEST(ProjectModel, AbsorbedAndPurgedNodesAreHiddenWithTheirSubtree) {
  auto model = newModel();
  std::string chapter = addNode(*model, model->rootId(), "folder");
  std::string kept = addNode(*model, chapter, "doc");
  std::string absorbed = addNode(*model, chapter, "doc");
  std::string folder = addNode(*model, model->trashId(), "folder");
  std::string inside = addNode(*model, folder, "doc");
  (void)model->tree().data(*crdt::parseOpId(absorbed)).set("absorbedInto", kept);
  (void)model->tree().data(*crdt::parseOpId(folder)).set("purged", true);
  model->doc().commit();

  ProjectPtr view = model->toProject();
  EXPECT_EQ(view->node(absorbed), nullptr);
  // This node carries no mark itself. It disappears because the walk stops at its purged folder.
  EXPECT_EQ(view->node(inside), nullptr);
  EXPECT_EQ(view->node(chapter)->children, std::vector<std::string>{kept});
  EXPECT_TRUE(view->node(model->trashId())->children.empty());
  // Hiding concerns the view alone; the node is still in the document's tree.
  EXPECT_TRUE(model->tree().contains(*crdt::parseOpId(absorbed)));
}

// Stores a list of three ids whose last one is a child, not a top-level node. That entry spoils
// the whole list, so the root is ids[0] and not the stored ids[1], and the fourth top-level node
// is left out.
TEST(ProjectModel, RootsFallBackToTheFirstThreeTopLevelNodes) {
  auto doc = std::make_unique<crdt::Doc>(7);
  crdt::TreeRef tree = doc->tree("tree");
  std::vector<std::string> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(crdt::toString(*tree.create()));
  auto child = *tree.create(*crdt::parseOpId(ids[0]));
  (void)doc->map("tavlo").set("roots", crdt::ValueList{ids[1], ids[2], crdt::toString(child)});
  doc->commit();
  auto model = ProjectModel::fromDoc(std::move(doc), fixedEnv());
  ASSERT_TRUE(model.isOk());
  EXPECT_EQ((*model)->rootId(), ids[0]);
  EXPECT_EQ((*model)->trashId(), ids[2]);
}

TEST(ProjectModel, TwoTopLevelNodesAreNotAProject) {
  auto doc = std::make_unique<crdt::Doc>(7);
  (void)doc->tree("tree").create();
  (void)doc->tree("tree").create();
  doc->commit();
  auto model = ProjectModel::fromDoc(std::move(doc), fixedEnv());
  ASSERT_FALSE(model.isOk());
  EXPECT_EQ(model.status().message(), "not a tavlo Loro project (missing roots)");
}

TEST(ProjectModel, UnknownNodeIsRefusedByName) {
  auto model = newModel();
  Status s = model->setTitle("99@99", "x");
  EXPECT_EQ(s.code(), StatusCode::kNotFound);
  EXPECT_EQ(s.message(), "unknown node: 99@99");
}

TEST(ProjectModel, SetMetaDeletesOnlyTheFieldsPatchedToNothing) {
  auto model = newModel();
  std::string scene = addNode(*model, model->rootId(), "doc");
  MetaPatch set;
  set.status = std::optional<std::string>("draft");
  set.synopsis = std::optional<std::string>("She leaves.");
  set.keywords = std::optional<crdt::ValueList>(crdt::ValueList{"sea"});
  set.display["sceneBreak"] = "asterism";
  ASSERT_TRUE(model->setMeta(scene, set).isOk());
  MetaPatch clearStatus;
  // An optional that is assigned but empty means "delete this field". The fields left unassigned
  // in this patch, such as the synopsis, must survive.
  clearStatus.status = std::optional<std::string>();
  ASSERT_TRUE(model->setMeta(scene, clearStatus).isOk());

  // The raw pointer outlives the temporary returned by toProject() because the model holds the
  // same view. It would not outlast a later change followed by another toProject().
  const Node* node = model->toProject()->node(scene);
  ASSERT_TRUE(node->meta.has_value());
  EXPECT_FALSE(node->meta->status.has_value());
  EXPECT_EQ(node->meta->synopsis, "She leaves.");
  EXPECT_EQ(node->meta->keywords, crdt::ValueList{"sea"});
  EXPECT_EQ(displaySettings(&*node->meta).sceneBreak, "asterism");
}

// Plants values that the typed setters wouldn't write: a number as status, broken JSON as
// keywords, an unknown scene break and a string as goal. Each must read as unset or as the default
// without spoiling its neighbours.
TEST(ProjectModel, WrongTypesAndBadJsonAreDroppedOnReading) {
  auto model = newModel();
  std::string scene = addNode(*model, model->rootId(), "doc");
  crdt::MapRef data = model->tree().data(*crdt::parseOpId(scene));
  (void)data.set("meta.status", 3);
  (void)data.set("meta.keywords", "{not json");
  (void)data.set("meta.display.sceneBreak", "zigzag");
  (void)data.set("goal", "many");
  model->doc().commit();
  const Node* node = model->toProject()->node(scene);
  ASSERT_TRUE(node->meta.has_value());  // the display entry is present
  EXPECT_FALSE(node->meta->status.has_value());
  EXPECT_FALSE(node->meta->keywords.has_value());
  // The unknown "zigzag" falls back to the default.
  EXPECT_EQ(displaySettings(&*node->meta).sceneBreak, "rule");
  EXPECT_FALSE(node->goal.has_value());
}

TEST(ProjectModel, DailyWordsSumDevicesAndIgnoreNonPositiveCounts) {
  auto model = newModel();
  model->addDailyWords("2026-12-20", 120);
  model->addDailyWords("2026-12-20", 0);
  model->addDailyWords("2026-12-20", -5);
  model->addDailyWords("2026-12-19", 30);
  (void)model->dailyWordsMap().set("2026-12-20#42", 80);
  (void)model->dailyWordsMap().set("2026-12-18", 10);
  model->doc().commit("cp:daily");
  // The 20th adds up 120 from this peer and 80 from the entry of peer 42, while 0 and -5 were
  // turned away. The days come out in date order although they were entered otherwise.
  std::vector<DayWords> expected{{"2026-12-18", 10}, {"2026-12-19", 30}, {"2026-12-20", 200}};
  EXPECT_EQ(model->dailyWords(), expected);
  // Only the entry without a '#' counts as shared.
  EXPECT_EQ(model->sharedDailyWords(), (std::vector<DayWords>{{"2026-12-18", 10}}));
  EXPECT_FALSE(model->canUndo());  // "cp:daily" is never undoable
}

TEST(ProjectModel, UndoTakesBackTheWritersEditsOnly) {
  auto model = newModel();
  std::string scene = addNode(*model, model->rootId(), "doc");
  ASSERT_TRUE(model->setContent(scene, u"Call me Ishmael.").isOk());
  model->addDailyWords("2026-12-20", 3);
  // The latest commit is the daily count, but its origin keeps it out of the history, so undo
  // reaches back to the text. The count itself must remain.
  ASSERT_TRUE(model->undo());
  EXPECT_EQ(model->text(scene), u"");
  EXPECT_EQ(model->dailyWords().size(), 1u);
  ASSERT_TRUE(model->redo());
  EXPECT_EQ(model->toProject()->node(scene)->content, u"Call me Ishmael.");
}

TEST(ProjectModel, SplicesAreOneUndoStepAndRefusedWholeWhenTheyDoNotFit) {
  auto model = newModel();
  std::string scene = addNode(*model, model->rootId(), "doc");
  ASSERT_TRUE(model->setContent(scene, u"Call me Ishmael.").isOk());
  // The later position comes first, so the insertion at 0 doesn't shift it. "Ishmael" takes up
  // units 8 to 14, hence a removal of 7.
  ASSERT_TRUE(model->spliceText(scene, {{8, 7, u"Bob"}, {0, 0, u">"}}).isOk());
  EXPECT_EQ(model->text(scene), u">Call me Bob.");
  // The first splice alone would fit. The second asks for position 40 in a text of 12 units, so
  // the call must fail without applying either.
  EXPECT_FALSE(model->spliceText(scene, {{0, 1, u""}, {40, 0, u"x"}}).isOk());
  EXPECT_EQ(model->text(scene), u">Call me Bob.");
  // One undo takes back both splices of the accepted call, which also shows that the refused one
  // left no step behind.
  ASSERT_TRUE(model->undo());
  EXPECT_EQ(model->text(scene), u"Call me Ishmael.");
}

TEST(ProjectModel, TypingThatRunsOnUndoesAsOneStep) {
  auto model = newModel();
  std::int64_t now = 0;
  model->setUndoClock([&now] { return now; });
  std::string scene = addNode(*model, model->rootId(), "doc");
  ASSERT_TRUE(model->setContent(scene, u"Hi.").isOk());
  // Each call moves the clock on by 200 ms, close enough to join a run. The ASSERT inside leaves
  // just this lambda, not the test.
  auto type = [&](std::uint32_t at, std::uint32_t del, std::u16string ins) {
    now += 200;
    ASSERT_TRUE(model->spliceText(scene, {{at, del, std::move(ins)}}).isOk());
  };
  // " Undo me." typed one key at a time, a mistake deleted on the way.
  std::u16string typed = u" Undo mx";
  // Eight insertions at 3 to 10, so the run ends at 11.
  for (std::size_t i = 0; i < typed.size(); ++i) type(3 + i, 0, typed.substr(i, 1));
  // Deletes the "x" at 10. The range 10 to 11 touches the end of the run, so the correction
  // belongs to it and the end moves back to 10, where the next insertion goes on.
  type(10, 1, u"");
  type(10, 0, u"e.");
  now += 1500;  // a pause
  // The helper adds its own 200 ms, so the gap is 1700 ms. The position would continue the run;
  // the pause is what splits it.
  type(12, 0, u" Later.");
  // The run ended at 19 and this edit is at 0, so it starts a new run even though little time has
  // passed.
  type(0, 0, u">");  // the caret jumped to the start
  ASSERT_TRUE(model->undo());
  EXPECT_EQ(model->text(scene), u"Hi. Undo me. Later.");
  ASSERT_TRUE(model->undo());
  EXPECT_EQ(model->text(scene), u"Hi. Undo me.");
  ASSERT_TRUE(model->undo());
  EXPECT_EQ(model->text(scene), u"Hi.");
  // A structural command ends the run: typing after it is a step of its own.
  type(3, 0, u"!");
  ASSERT_TRUE(model->addDoc(model->rootId()).isOk());
  // This insertion lands exactly where "!" ended and soon after it, so position and time alone
  // would join the two. The doc added in between must keep them apart.
  type(4, 0, u"?");
  ASSERT_TRUE(model->undo());
  EXPECT_EQ(model->text(scene), u"Hi.!");
  // The scene and the added doc are both there: the undo took back just the "?".
  EXPECT_EQ(model->toProject()->node(model->rootId())->children.size(), 2u);
}

// The first value is one digit short and the second is in upper case. ensureTextId() must replace
// either instead of returning it.
TEST(ProjectModel, TextIdOfTheWrongShapeReadsAsNone) {
  for (const char* stored :
       {"0123456789abcdef0123456789abcde", "0123456789ABCDEF0123456789ABCDEF"}) {
    auto model = newModel();
    (void)model->doc().map("tavlo").set("textId", stored);
    model->doc().commit("cp:text-id");
    EXPECT_FALSE(model->textId().has_value()) << stored;
    std::string fresh = model->ensureTextId();
    EXPECT_EQ(model->textId(), fresh);
  }
}

TEST(ProjectModel, SchemaCheck) {
  auto model = newModel();
  auto first = model->checkSchema();
  ASSERT_TRUE(first.isOk());
  // A new project holds no version until the first check writes it.
  EXPECT_EQ(model->doc().map("schema").get("version"), crdt::Value(1));

  (void)model->doc().map("schema").set("version", 2);
  model->doc().commit("schema");
  auto newer = model->checkSchema();
  ASSERT_FALSE(newer.isOk());
  EXPECT_EQ(newer.status().message(),
            "Ce projet vient d'une version plus récente de l'app (format 2 > 1) — mets l'app à "
            "jour.");
}

TEST(ProjectModel, CheckoutShowsThePastAndComesBack) {
  auto model = newModel();
  std::string scene = addNode(*model, model->rootId(), "doc");
  ASSERT_TRUE(model->setContent(scene, u"first").isOk());
  // Taken between the two edits, so it names the version in which the scene reads "first".
  crdt::Frontiers then = model->version();
  ASSERT_TRUE(model->setContent(scene, u"second").isOk());
  ASSERT_TRUE(model->checkout(then).isOk());
  EXPECT_TRUE(model->isDetached());
  EXPECT_EQ(model->toProject()->node(scene)->content, u"first");
  // While a past version is shown the document is detached, and edits must fail rather than branch
  // off from the past.
  EXPECT_FALSE(model->setContent(scene, u"x").isOk());
  model->checkoutToLatest();
  EXPECT_EQ(model->toProject()->node(scene)->content, u"second");
}

TEST(ProjectModel, SnapshotOpensAsTheSameBox) {
  auto model = newModel();
  std::string scene = addNode(*model, model->rootId(), "doc", "Opening");
  ASSERT_TRUE(model->setContent(scene, u"It was a dark night.").isOk());
  auto reopened = ProjectModel::fromSnapshot(model->snapshot(), fixedEnv());
  ASSERT_TRUE(reopened.isOk()) << reopened.status().toString();
  ProjectPtr view = (*reopened)->toProject();
  // Node ids are part of the stored document, so the ids known to the first model also find their
  // nodes in the reopened one.
  EXPECT_EQ(view->rootId, model->rootId());
  EXPECT_EQ(view->node(scene)->content, u"It was a dark night.");
  EXPECT_EQ((*reopened)->textId(), model->textId());
}

}  // namespace
}  // namespace velisk::model
