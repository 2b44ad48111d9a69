/*
 * Runs the summary, dismiss and restore methods through the session's `call` and compares their
 * JSON answers. The summary and dismissal cases first write two texts that mention Anna, then look
 * for her under `recurs` or `dismissed`. The refusal cases write no text, because a bad name or a
 * past version is refused before the model is changed.
 */
#include "host/reading_methods.h"

#include <gtest/gtest.h>

#include "session_test_util.h"

namespace velisk::host {
namespace {

class ReadingMethodsTest : public SessionTest {
 protected:
  // The seeded scene and a note of the Inbox, both mentioning Anna mid-sentence.
  void writeAnnaTwice() {
    // Held by value because `root` and `chapter` refer into it; a reference into the temporary
    // answer would dangle.
    Json project = call("project.full")["project"];
    // Children hold only ids, so each step from root to chapter to scene looks the next node up in
    // `nodes`.
    const Json& root = project["nodes"][project["rootId"].get<std::string>()];
    const Json& chapter = project["nodes"][root["children"][0].get<std::string>()];
    scene_ = chapter["children"][0].get<std::string>();
    call("project.setContent",
         {{"id", scene_}, {"content", "The rain fell on the roofs when Anna came home."}});
    // The answer's `select` is the new note's id, which the contents check compares.
    note_ =
        call("cmd.capture", {{"text", "Later that week the river rose and Anna left."}})["select"]
            .get<std::string>();
  }

  // Both ids stay empty until writeAnnaTwice has run.
  std::string scene_;
  std::string note_;
};

TEST_F(ReadingMethodsTest, TheSummaryListsLengthContentsAndWhatRecurs) {
  writeAnnaTwice();
  Json summary = call("reading.summary");
  // The scene has ten words and the Inbox note nine, so 10 shows that the note is left out of the
  // length.
  EXPECT_EQ(summary["length"], (Json{{"words", 10}, {"minutes", 1}, {"singleBlock", false}}));
  EXPECT_EQ(summary["contents"],
            (Json::array({{{"id", scene_},
                           {"title", "Scene 1"},
                           {"cardLine", "The rain fell on the roofs when Anna came home."},
                           {"inInbox", false}},
                          {{"id", note_},
                           {"title", ""},
                           {"cardLine", "Later that week the river rose and Anna left."},
                           {"inInbox", true}}})));
  // The note does count here: one mention in the scene and one in the note make 2.
  EXPECT_EQ(summary["recurs"], (Json::array({{{"name", "Anna"}, {"scenes", 2}}})));
  EXPECT_EQ(summary["dismissed"], Json::array());
}

TEST_F(ReadingMethodsTest, ADismissedNameStaysDismissedUntilRestored) {
  writeAnnaTwice();
  EXPECT_EQ(call("recurs.dismiss", {{"name", "Anna"}}), Json::object());
  reopen();  // the box is saved with it
  Json summary = call("reading.summary");
  // The texts still mention Anna, so only the saved dismissal keeps her out of `recurs`.
  EXPECT_EQ(summary["recurs"], Json::array());
  EXPECT_EQ(summary["dismissed"], Json::array({"Anna"}));
  EXPECT_EQ(call("recurs.restore", {{"name", "Anna"}}), Json::object());
  summary = call("reading.summary");
  EXPECT_EQ(summary["recurs"], (Json::array({{{"name", "Anna"}, {"scenes", 2}}})));
  EXPECT_EQ(summary["dismissed"], Json::array());
}

TEST_F(ReadingMethodsTest, ANameMustBeGiven) {
  // A missing name and a number fail in stringParam; the blank one passes it and fails the blank
  // test in nameParam.
  for (const Json& params : {Json::object(), Json{{"name", "  "}}, Json{{"name", 3}}}) {
    EXPECT_EQ(call("recurs.dismiss", params)["error"]["code"], "InvalidArgument") << params;
    EXPECT_EQ(call("recurs.restore", params)["error"]["code"], "InvalidArgument") << params;
  }
}

TEST_F(ReadingMethodsTest, DismissAndRestoreAreBusyWhileAPastVersionIsShown) {
  std::string version = call("versions.mark", {{"label", "before"}})["id"];
  // An assertion, since the Busy checks below mean nothing unless the past version is really
  // shown.
  ASSERT_FALSE(call("versions.view", {{"id", version}}).contains("error"));
  EXPECT_EQ(call("recurs.dismiss", {{"name", "Anna"}})["error"]["code"], "Busy");
  EXPECT_EQ(call("recurs.restore", {{"name", "Anna"}})["error"]["code"], "Busy");
  EXPECT_FALSE(call("reading.summary").contains("error"));  // reading is still allowed
  ASSERT_FALSE(call("versions.present").contains("error"));
}

}  // namespace
}  // namespace velisk::host
