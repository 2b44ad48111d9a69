/*
 * Runs the `board` subcommand in-process against a box in a temporary data folder and checks its
 * listings, its exit codes and its messages. Ids are not known beforehand, so a test lists the top
 * folder for the chapter's id, then lists that chapter for the scene's id. The runs of one test
 * share only the data folder, so a later listing shows what an earlier run saved.
 */
#include "host/board_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "cli_test_util.h"
#include "store/active_box.h"
#include "store/data_folder.h"

namespace velisk::host {
namespace {

class BoardCommandTest : public CliTest {
 protected:
  // Puts `board` first and the data folder last, so a case gives just the arguments under test.
  CliRun run(std::vector<std::string> args) {
    args.insert(args.begin(), "board");
    args.insert(args.end(), {"--data-dir", data_});
    return runCli(args);
  }

  // The id at the start of the card line `line` (0 is the first card).
  std::string cardId(const CliRun& listed, std::size_t line) {
    std::istringstream lines(listed.out);
    std::string text;
    // The first line of a listing names the folder itself, hence `line + 2` reads: card 0 is on
    // the second line.
    for (std::size_t i = 0; i <= line + 1; ++i) std::getline(lines, text);
    return text.substr(0, text.find('\t'));
  }

  // Replaces the text of `scene`, saved, as the window would.
  void writeScene(const std::string& scene, std::u16string_view text) {
    // A failed ASSERT leaves only this lambda; changeBox then sees the fatal failure and returns
    // before it saves.
    changeBox([&](store::ActiveBox& box) { ASSERT_TRUE(box.lp().setContent(scene, text).isOk()); });
  }
};

TEST_F(BoardCommandTest, ListsCardsAndConfirmsASynopsisAfterTheSceneChanged) {
  CliRun book = run({});
  ASSERT_EQ(book.code, 0) << book.err;
  std::string chapter = cardId(book, 0);
  EXPECT_NE(book.out.find(chapter + "\tfolder\tChapter 1\t0\taucun\t\n"), std::string::npos)
      << book.out;
  std::string scene = cardId(run({chapter}), 0);

  EXPECT_EQ(run({"--synopsis", scene, "She waits."}).code, 0);
  EXPECT_EQ(run({scene}).out,
            "folder\t" + chapter + "\n" + scene + "\tscene\tScene 1\t0\ta_jour\tShe waits.\n");
  // The synopsis is older than this text, so its state goes from a_jour to change; the four words
  // give the 4.
  writeScene(scene, u"Rain on the pier.");
  EXPECT_NE(run({chapter}).out.find("\t4\tchange\tShe waits.\n"), std::string::npos);
  CliRun confirmed = run({"--still-true", scene});
  EXPECT_EQ(confirmed.code, 0) << confirmed.err;
  EXPECT_EQ(confirmed.out, "save: saved\n");
  EXPECT_NE(run({chapter}).out.find("\t4\ta_jour\tShe waits.\n"), std::string::npos);
}

TEST_F(BoardCommandTest, MovesAndTheirRefusals) {
  std::string chapter = cardId(run({}), 0);
  std::string scene = cardId(run({chapter}), 0);
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* err;  // the start of standard error
  };
  // The cases run in turn on one box, and none may move the scene: the last check still finds it
  // first.
  const Case cases[] = {
      {{"--up", scene}, 0, ""},  // already first: nothing moves
      {{"--drop", chapter, scene}, 1, "velisk board: can't move there"},
      {{"--drop", scene, scene}, 0, ""},
      {{"--still-true", "99@99"}, 1, "velisk board: unknown node: 99@99"},
      {{"99@99"}, 1, "velisk board: unknown node: 99@99"},
      {{"--drop", scene}, 2, "velisk board: wrong number of arguments"},
      {{"--sideways", scene}, 2, "velisk board: unexpected argument: --sideways"},
  };
  for (const Case& c : cases) {
    CliRun done = run(c.args);
    EXPECT_EQ(done.code, c.code) << c.args[0] << ": " << done.err;
    // `rfind(…, 0)` matches at the start only. An empty prefix matches any text, so the cases with
    // code 0 check the exit code alone.
    EXPECT_EQ(done.err.rfind(c.err, 0), 0u) << c.args[0] << ": " << done.err;
  }
  EXPECT_EQ(cardId(run({chapter}), 0), scene);
}

}  // namespace
}  // namespace velisk::host
