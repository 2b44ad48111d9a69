/*
 * Runs the outline command on a prepared box and compares its exit code and printed text. writeBox
 * first builds a chapter with two scenes through the model, and each run then goes through runCli
 * with the same data folder. The listing test covers the sequence, the changed scenes and the
 * columns. The change test applies one change after another to the same box and lists the columns
 * after each, so it checks what a later run reads back.
 */
#include "host/outline_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "cli_test_util.h"
#include "model/synopsis.h"
#include "store/active_box.h"
#include "store/data_folder.h"

namespace velisk::host {
namespace {

class OutlineCommandTest : public CliTest {
 protected:
  // The seeded scene with a synopsis written, then its text changed, and a
  // second scene opening on a heading line; saved as the window would.
  void writeBox() {
    changeBox([&](store::ActiveBox& box) {
      model::ProjectModel& model = box.lp();
      const model::Project& project = *box.project();
      const std::string chapter = project.node(project.rootId)->children[0];
      const std::string scene = project.node(chapter)->children[0];
      // The order of these three calls matters: the synopsis is written while the text is "Rain.",
      // and the later "Sun." is what makes the scene count as changed since.
      ASSERT_TRUE(model.setContent(scene, u"Rain.").isOk());
      ASSERT_TRUE(model::setSynopsis(model, scene, "Anna waits.").isOk());
      ASSERT_TRUE(model.setContent(scene, u"Sun.").isOk());
      // The title is left empty, so the listings take "Storm" from the heading line, while the
      // first sentence comes from the line after it.
      auto storm = model.addDoc(chapter, "", u"# Storm\nThe boats stay in. Nobody sails.");
      ASSERT_TRUE(storm.isOk());
      // An ASSERT above leaves only this lambda, not the test, so after a failed one the ids stay
      // empty.
      storm_ = *storm;
      chapter_ = chapter;
    });
  }
  std::string chapter_, storm_;
};

TEST_F(OutlineCommandTest, ListsTheSequenceWhatChangedAndTheColumns) {
  writeBox();
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  };
  // The word counts follow from writeBox: "Sun." is 1, Storm has 7 with its heading word, and the
  // chapter shows their sum, 8.
  const Case cases[] = {
      {{},
       0,
       "# Chapter 1\n- Scene 1: Anna waits. [changed since]\n"
       "- Storm: (first sentence) The boats stay in.\n"},
      {{"--changed"}, 0, "# Chapter 1\n- Scene 1: Anna waits. [changed since]\n"},
      {{"--columns"},
       0,
       "0\tfolder\tChapter 1\t\t\t8\n1\tscene\tScene 1\t\tinclude\t1\n"
       "1\tscene\tStorm\t\tinclude\t7\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"outline", "--data-dir", data_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliRun done = runCli(args);
    EXPECT_EQ(done.code, c.code) << done.err;
    EXPECT_EQ(done.out, c.out);
  }
  // Both are refused while the arguments are read, hence 2 and not 1.
  EXPECT_EQ(runCli({"outline", "--data-dir", data_, "--sideways"}).code, 2);
  EXPECT_EQ(runCli({"outline", "--data-dir", data_, "--columns", "--changed"}).code, 2);
}

TEST_F(OutlineCommandTest, SetsAStatusAndTheExportSwitch) {
  writeBox();
  struct Case {
    std::vector<std::string> change;
    int code;
    std::string storm;  // Storm's row afterwards
  };
  // The cases build on each other, so their order matters: the draft status set first is still
  // there through both export changes, until the blank value removes it. The last three are
  // refused and must leave the row as it was.
  const Case cases[] = {
      {{"--status", storm_, " draft "}, 0, "1\tscene\tStorm\tdraft\tinclude\t7\n"},
      {{"--include", storm_, "no"}, 0, "1\tscene\tStorm\tdraft\tleft out\t7\n"},
      {{"--include", storm_, "yes"}, 0, "1\tscene\tStorm\tdraft\tinclude\t7\n"},
      {{"--status", storm_, " "}, 0, "1\tscene\tStorm\t\tinclude\t7\n"},
      {{"--include", chapter_, "no"}, 1, "1\tscene\tStorm\t\tinclude\t7\n"},  // a folder
      {{"--status", "0@0", "x"}, 1, "1\tscene\tStorm\t\tinclude\t7\n"},       // unknown
      {{"--include", storm_, "maybe"}, 2, "1\tscene\tStorm\t\tinclude\t7\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"outline", "--data-dir", data_};
    args.insert(args.end(), c.change.begin(), c.change.end());
    CliRun done = runCli(args);
    EXPECT_EQ(done.code, c.code) << c.change[0] << " " << c.change[2] << ": " << done.err;
    // A separate run lists the rows after refused changes too, so a change that failed but was
    // still saved would show here.
    const std::string rows = runCli({"outline", "--data-dir", data_, "--columns"}).out;
    EXPECT_NE(rows.find(c.storm), std::string::npos) << c.change[0] << " " << c.change[2] << "\n"
                                                     << rows;
  }
}

}  // namespace
}  // namespace velisk::host
