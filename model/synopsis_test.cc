/*
 * Checks the fingerprint format against fixed values, then takes one scene through sealing,
 * editing, undoing and clearing. The state is worked out by comparing the stored seal with the
 * current text, so undoing the edit is enough to return to "a_jour". The node is fetched from a
 * new project view after a change.
 */
#include "model/synopsis.h"

#include <gtest/gtest.h>

namespace velisk::model {
namespace {

TEST(Synopsis, FingerprintIsLengthInBase36AndFnv1a) {
  EXPECT_EQ(textFingerprint(u""), "0-811c9dc5");
  EXPECT_EQ(textFingerprint(u"a"), "1-e40c292c");
  EXPECT_EQ(textFingerprint(std::u16string(40, u'x')).substr(0, 3), "14-");
}

TEST(Synopsis, SealIgnoresNotesAndTracksChanges) {
  auto model = ProjectModel::create();
  std::string scene = *model->addDoc(model->rootId(), "", u"She leaves. %%check dates%%");
  ASSERT_TRUE(setSynopsis(*model, scene, "She leaves town.").isOk());
  const Node* node = model->toProject()->node(scene);
  EXPECT_EQ(node->meta->synopsisSeal, textFingerprint(u"She leaves."));
  EXPECT_EQ(synopsisState(&*node->meta, node->content), "a_jour");

  ASSERT_TRUE(model->setContent(scene, u"She stays.").isOk());
  node = model->toProject()->node(scene);
  EXPECT_EQ(synopsisState(&*node->meta, node->content), "change");
  ASSERT_TRUE(model->undo());  // back to the same text: up to date again
  node = model->toProject()->node(scene);
  EXPECT_EQ(synopsisState(&*node->meta, node->content), "a_jour");

  // Two spaces count as blank, so the synopsis fields are cleared and the node, having nothing
  // else set, ends up without meta.
  ASSERT_TRUE(setSynopsis(*model, scene, "  ").isOk());
  EXPECT_FALSE(model->toProject()->node(scene)->meta.has_value());
  EXPECT_EQ(synopsisState(nullptr, u"x"), "aucun");
}

}  // namespace
}  // namespace velisk::model
