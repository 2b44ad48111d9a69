/*
 * Runs the search and replace commands through the command line and checks their exact output and
 * exit codes. The runs of one test share only the data folder `data_`, so a later search shows
 * what an earlier replace really saved. Scene text is written straight into the box between runs.
 * The steps of the first test build on each other and must keep their order.
 */
#include "host/search_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "cli_test_util.h"
#include "store/active_box.h"
#include "store/data_folder.h"

namespace velisk::host {
namespace {

class SearchCommandTest : public CliTest {
 protected:
  // Sets the text of the box's first scene, saved, as the window would.
  void writeFirstScene(std::u16string_view text) {
    changeBox([&](store::ActiveBox& box) {
      const model::Project& project = *box.project();
      // Goes from the root to its first child, the chapter, and from there to the chapter's first
      // child, the scene. This relies on the shape of a new box. A failing ASSERT leaves only this
      // lambda, not the test that called it.
      const model::Node* chapter = project.node(project.node(project.rootId)->children[0]);
      ASSERT_TRUE(box.lp().setContent(chapter->children[0], text).isOk());
    });
  }
};

TEST_F(SearchCommandTest, SearchFindsTitlesAndReplaceChangesTheTextsAfterACheckpoint) {
  // A new box holds "Chapter 1" / "Scene 1": found by its title only.
  CliRun found = runCli({"search", "scene", "--data-dir", data_});
  EXPECT_EQ(found.code, 0) << found.err;
  EXPECT_EQ(found.out, "Scene 1\ttitle\t\n");
  CliRun none = runCli({"search", "chien", "--data-dir", data_});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.out, "");

  CliRun untouched = runCli({"replace", "scene", "passage", "--data-dir", data_});
  EXPECT_EQ(untouched.code, 0) << untouched.err;
  EXPECT_EQ(untouched.out, "replaced: 0 in 0 scenes\nsave: saved\n");  // titles are not replaced

  writeFirstScene(u"Le chat dort. Chat noir.");
  CliRun text = runCli({"search", "CHAT", "--scope", "book", "--data-dir", data_});
  // One row per scene, although "chat" occurs twice; the capitals of the query do not matter.
  EXPECT_EQ(text.out, "Scene 1\ttext\tLe chat dort. Chat noir.\n");
  CliRun replaced = runCli({"replace", "chat", "chien", "--data-dir", data_});
  EXPECT_EQ(replaced.code, 0) << replaced.err;
  EXPECT_EQ(
      replaced.out,
      "checkpoint: before replacing “chat” with “chien”\nreplaced: 2 in 1 scenes\nsave: saved\n");
  // The replacement was typed "chien", yet "Chat" became "Chien": the capital of the replaced word
  // is kept.
  EXPECT_EQ(runCli({"search", "chien", "--data-dir", data_}).out,
            "Scene 1\ttext\tLe chien dort. Chien noir.\n");
}

TEST_F(SearchCommandTest, UsageErrorsExitTwo) {
  EXPECT_EQ(runCli({"search", "--data-dir", data_}).code, 2);
  EXPECT_EQ(runCli({"search", "a", "--scope", "library", "--data-dir", data_}).code, 2);
  EXPECT_EQ(runCli({"replace", "only-one", "--data-dir", data_}).code, 2);
  // No data folder is needed here, as the arguments are refused before a box is opened.
  CliRun unknown = runCli({"replace", "a", "b", "--frobnicate"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.err.find("unexpected argument: --frobnicate"), std::string::npos);
}

}  // namespace
}  // namespace velisk::host
