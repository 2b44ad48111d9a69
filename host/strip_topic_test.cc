/*
 * Follows the "strip" and "tones" topics as a page would: edits are made on the core thread,
 * bump() is called after them, and the events gathered in heard_ are then examined. The page is
 * registered with listen() before it subscribes, and subscribing alone already brings it the
 * current value. heard_ is cleared before each further edit, so what is found afterwards comes
 * from that edit.
 */
#include "host/strip_topic.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "session_test_util.h"

namespace velisk::host {
namespace {

using StripTopicTest = SessionTest;

// The last value of the strip topic `heard` holds, or null.
Json lastStrip(const std::vector<Json>& heard) {
  // Searched from the end, because one change may bring several events and only the newest shows
  // the final state.
  for (auto it = heard.rbegin(); it != heard.rend(); ++it) {
    if ((*it)["ev"] == "topic.strip") return (*it)["p"];
  }
  return nullptr;
}

TEST_F(StripTopicTest, TheManuscriptsDocsComeInReadingOrderWithWordsChapterToneAndFrozen) {
  std::string root, first, chapter, second, third, note;
  onCore([&] {
    store::ActiveBox& box = session_->openBox()->box();
    model::ProjectModel& lp = box.lp();
    const model::Project& project = *box.project();
    root = project.rootId;
    // Two steps down: the root's first child is a folder, and that folder's first child is the doc
    // a new project starts with.
    first = project.node(project.rootId)->children[0];
    first = project.node(first)->children[0];
    chapter = *lp.addFolder(project.rootId, "Chapter 2");
    second = *lp.addDoc(chapter, "Two", u"one two three");
    third = *lp.addDoc(chapter, "Three", u"four");
    // Lies outside the manuscript, so the strip must have three bars and not four.
    note = *lp.addDoc(project.inboxId, "Note", u"not in the book");
    model::MetaPatch label;
    label.label = std::optional<std::string>("prune");
    ASSERT_TRUE(lp.setMeta(third, label).isOk());
    ASSERT_TRUE(lp.snapshotDoc(second, "kept", 1000).isOk());
    box.bump();
  });
  listen(4);
  call("topic.subscribe", {{"name", "strip"}}, 4);
  ASSERT_EQ(heard_[4].size(), 1u);
  ASSERT_EQ(heard_[4][0]["ev"], "topic.strip");
  // A reference into heard_[4]: it must not be used after the clear() below.
  const Json& bars = heard_[4][0]["p"];
  ASSERT_EQ(bars.size(), 3u) << bars.dump();
  EXPECT_EQ(bars[0]["id"], first);
  EXPECT_EQ(bars[0]["tone"]["key"], "ocre");
  EXPECT_FALSE(bars[0].contains("frozen"));
  EXPECT_EQ(bars[1]["id"], second);
  EXPECT_EQ(bars[1]["words"], 3);
  EXPECT_EQ(bars[1]["chapter"], chapter);
  EXPECT_EQ(bars[1]["folders"], (Json{root, chapter}));
  // Second in the strip and without a label, it takes the tone at index 1.
  EXPECT_EQ(bars[1]["tone"]["key"], "brique");  // no label: the second tone
  EXPECT_EQ(bars[1]["frozen"], true);
  EXPECT_EQ(bars[2]["id"], third);
  EXPECT_EQ(bars[2]["label"], "prune");
  EXPECT_EQ(bars[2]["tone"]["key"], "prune");
  EXPECT_EQ(bars[2]["tone"]["light"], "#7a5670");

  // A text edit sends the new words to the follower.
  heard_[4].clear();
  onCore([&] {
    store::ActiveBox& box = session_->openBox()->box();
    ASSERT_TRUE(box.lp().setContent(third, u"four five").isOk());
    box.bump();
  });
  // Only the third doc's text changed, from one word to two; its bar must be made anew and not
  // come from the cache.
  EXPECT_EQ(lastStrip(heard_[4])[2]["words"], 2);

  // So does a new label, and a scene moved before another changes the tones by position.
  heard_[4].clear();
  onCore([&] {
    store::ActiveBox& box = session_->openBox()->box();
    model::MetaPatch label;
    label.label = std::optional<std::string>("sable");
    ASSERT_TRUE(box.lp().setMeta(second, label).isOk());
    // Index 2 puts the doc after the two already in the chapter, so the order becomes second,
    // third, first. The moved doc has no label and goes from the tone at index 0 to the one at
    // index 2.
    ASSERT_TRUE(box.lp().move(first, chapter, 2).isOk());
    box.bump();
  });
  const Json now = lastStrip(heard_[4]);
  ASSERT_EQ(now.size(), 3u) << now.dump();
  EXPECT_EQ(now[0]["id"], second);
  EXPECT_EQ(now[0]["tone"]["key"], "sable");
  EXPECT_EQ(now[2]["id"], first);
  EXPECT_EQ(now[2]["tone"]["key"], "olive");  // third by position
  EXPECT_EQ(now[2]["chapter"], chapter);
}

TEST_F(StripTopicTest, TheTonesComeInOrderWithTheBooksNames) {
  onCore([&] {
    store::ActiveBox& box = session_->openBox()->box();
    model::MetaPatch names;
    // Names are keyed by tone. "sauge" is the fourth tone, so the name is expected at index 3 and
    // on no unnamed one such as index 0.
    names.labelNames = std::optional<std::map<std::string, std::string>>(
        std::map<std::string, std::string>{{"sauge", "Anna"}});
    ASSERT_TRUE(box.lp().setMeta(box.project()->rootId, names).isOk());
    box.bump();
  });
  listen(5);
  Json subscribed = call("topic.subscribe", {{"name", "tones"}}, 5);
  ASSERT_FALSE(subscribed.contains("error")) << subscribed.dump();
  ASSERT_EQ(heard_[5].size(), 1u);
  const Json& tones = heard_[5][0]["p"];
  ASSERT_EQ(tones.size(), 8u) << tones.dump();
  EXPECT_EQ(tones[0]["key"], "ocre");
  EXPECT_EQ(tones[3]["name"], "Anna");
  EXPECT_FALSE(tones[0].contains("name"));
  EXPECT_EQ(tones[7]["key"], "encre-claire");
  EXPECT_EQ(tones[7]["messageKey"], "tone_encre_claire");
  EXPECT_EQ(tones[7]["dark"], "#a9a496");
}

}  // namespace
}  // namespace velisk::host
