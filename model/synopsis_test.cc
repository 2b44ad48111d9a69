/*
 * Checks how a synopsis is tied to the scene text it was written for. The cases start from the
 * fingerprint itself, then go through the seal on a live model, confirmation after an edit, and
 * the list of changed scenes. Nodes are read again from a new project view after a write, since
 * the state depends on both the stored seal and the current text.
 */
#include "model/synopsis.h"

#include <gtest/gtest.h>

namespace velisk::model {
namespace {

TEST(Synopsis, FingerprintIsLengthInBase36AndFnv1a) {
  // With no units to hash, only the starting value is printed, after a length of "0".
  EXPECT_EQ(textFingerprint(u""), "0-811c9dc5");
  EXPECT_EQ(textFingerprint(u"a"), "1-e40c292c");
  EXPECT_EQ(textFingerprint(std::u16string(40, u'x')).substr(0, 3), "14-");
}

TEST(Synopsis, SealIgnoresNotesAndTracksChanges) {
  auto model = ProjectModel::create();
  std::string scene = *model->addDoc(model->rootId(), "", u"She leaves. %%check dates%%");
  ASSERT_TRUE(setSynopsis(*model, scene, "She leaves town.").isOk());
  const Node* node = model->toProject()->node(scene);
  // The expected text has no trailing space: removing the note also removes the space before it.
  EXPECT_EQ(node->meta->synopsisSeal, textFingerprint(u"She leaves."));
  EXPECT_EQ(synopsisState(&*node->meta, node->content), "a_jour");

  ASSERT_TRUE(model->setContent(scene, u"She stays.").isOk());
  node = model->toProject()->node(scene);
  EXPECT_EQ(synopsisState(&*node->meta, node->content), "change");
  ASSERT_TRUE(model->undo());  // back to the same text: up to date again
  node = model->toProject()->node(scene);
  EXPECT_EQ(synopsisState(&*node->meta, node->content), "a_jour");

  ASSERT_TRUE(setSynopsis(*model, scene, "  ").isOk());
  // The synopsis fields were the node's only metadata, so clearing them leaves no meta at all.
  EXPECT_FALSE(model->toProject()->node(scene)->meta.has_value());
  EXPECT_EQ(synopsisState(nullptr, u"x"), "aucun");
}

TEST(Synopsis, ConfirmingSealsOnlyAChangedSceneSynopsis) {
  auto model = ProjectModel::create();
  std::string folder = *model->addFolder(model->rootId(), "One");
  std::string scene = *model->addDoc(folder, "", u"Before.");
  ASSERT_TRUE(setSynopsis(*model, folder, "The chapter.").isOk());
  EXPECT_FALSE(model->toProject()->node(folder)->meta->synopsisSeal.has_value());

  // Taken after the folder's synopsis is set, so the two confirmations below are measured on their
  // own.
  const auto before = model->version();  // no commit leaves the version as it is
  struct Case {
    const char* what;
    std::string id;
  };
  for (const Case& c : {Case{"a folder", folder}, Case{"no synopsis", scene}}) {
    EXPECT_TRUE(confirmSynopsis(*model, c.id).isOk()) << c.what;
    EXPECT_EQ(model->version(), before) << c.what;
  }
  EXPECT_EQ(confirmSynopsis(*model, "99@99").code(), StatusCode::kNotFound);

  ASSERT_TRUE(setSynopsis(*model, scene, "She leaves.").isOk());
  ASSERT_TRUE(model->setContent(scene, u"After. %%note%%").isOk());
  const Node* node = model->toProject()->node(scene);
  ASSERT_EQ(synopsisState(&*node->meta, node->content), "change");
  ASSERT_TRUE(confirmSynopsis(*model, scene).isOk());
  node = model->toProject()->node(scene);
  // A different note gives the same seal, because notes are stripped before hashing.
  EXPECT_EQ(node->meta->synopsisSeal, synopsisSeal(u"After. %%other note%%"));
  EXPECT_EQ(node->meta->synopsis, "She leaves.");
  EXPECT_EQ(synopsisState(&*node->meta, node->content), "a_jour");
}

TEST(Synopsis, ChangedScenesAreTheManuscriptsInTreeOrder) {
  auto model = ProjectModel::create();
  std::string one = *model->addFolder(model->rootId(), "One");
  std::string a = *model->addDoc(one, "", u"A.");
  std::string b = *model->addDoc(model->rootId(), "", u"B.");
  std::string c = *model->addDoc(one, "", u"C.");
  // This scene changes like b and c but sits under the inbox, outside the tree walked from the
  // root.
  std::string note = *model->addDoc(model->inboxId(), "", u"N.");
  for (const std::string& id : {a, b, c, note}) ASSERT_TRUE(setSynopsis(*model, id, "S").isOk());
  for (const std::string& id : {b, c, note}) ASSERT_TRUE(model->appendText(id, u" more").isOk());
  // c was created after b yet comes first, because its folder precedes b. a kept its text, so it
  // is absent.
  EXPECT_EQ(changedScenes(*model->toProject()), (std::vector<std::string>{c, b}));
}

}  // namespace
}  // namespace velisk::model
