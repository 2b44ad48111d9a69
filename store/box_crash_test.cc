// Killing the writer's process at random moments (SIGKILL): every edit it
// reported saved is in the box on reopening, and the box always opens.
//
// A child process types into the box through an ActiveBox on the real file
// system and reports on a pipe each edit it saw saved; the parent kills it,
// then opens the box. Rounds: 6, or $VELISK_CRASH_ROUNDS for long local runs.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "box_test_util.h"
#include "store/box_seed.h"
#include "test_folder.h"

namespace velisk::store {
namespace {

std::u16string token(int round, int edit) {
  std::string text = "r" + std::to_string(round) + "e" + std::to_string(edit) + " ";
  return std::u16string(text.begin(), text.end());
}

// The child: types until killed (or for 20 s at most), one edit per flush,
// with a compaction every tenth edit, so kills land in both kinds of write.
[[noreturn]] void typeUntilKilled(const std::string& boxPath, int round, int reportFd) {
  auto fs = newPosixFileSystem();
  ManualTimers timers(TimerQueue::systemNowMs());
  SaveStatusBoard board;
  DesktopBoxStore store(fs.get(), boxPath, &timers, &board);
  ActiveBoxEnv env;
  env.store = &store;
  auto box = ActiveBox::start(std::move(env));
  if (!box.isOk()) ::_exit(3);
  const std::string scene = firstScene(*(*box)->project());
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int edit = 0; std::chrono::steady_clock::now() < stop; ++edit) {
    if (!(*box)->lp().appendText(scene, token(round, edit)).isOk()) ::_exit(4);
    (*box)->bumpText();
    timers.advance(kTextFlushDelayMs);
    if (board.current().state == SaveState::kSaved) {
      std::string line = std::to_string(edit) + "\n";
      if (::write(reportFd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        ::_exit(5);
      }
    }
    if (edit % 10 == 9) timers.advance(kCompactionDelayMs);
  }
  ::_exit(0);
}

// Everything the child wrote on the pipe until it died.
std::set<int> readReports(int fd) {
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) all.append(buffer, n);
  std::set<int> edits;
  for (std::size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos;
       start = end + 1) {
    edits.insert(std::stoi(all.substr(start, end - start)));
  }
  return edits;
}

TEST(CrashWhileTyping, EveryEditReportedSavedIsThereAndTheBoxAlwaysOpens) {
  TestFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string boxPath = defaultBoxPath(folder.path());
  const char* roundsText = std::getenv("VELISK_CRASH_ROUNDS");
  const int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 6;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> lifetimeMs(30, 300);

  std::vector<std::set<int>> reported;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      typeUntilKilled(boxPath, round, fds[1]);
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(lifetimeMs(random)));
    ::kill(child, SIGKILL);
    int waitStatus = 0;
    ASSERT_EQ(::waitpid(child, &waitStatus, 0), child);
    // A child that stopped by itself failed to type (its exit code says where).
    ASSERT_TRUE(WIFSIGNALED(waitStatus)) << "child exit code " << WEXITSTATUS(waitStatus);
    reported.push_back(readReports(fds[0]));
    ::close(fds[0]);

    auto fs = newPosixFileSystem();
    ManualTimers timers(TimerQueue::systemNowMs());
    SaveStatusBoard board;
    DesktopBoxStore store(fs.get(), boxPath, &timers, &board);
    Result<LoadedBox> loaded =
        store.load("default", [] { return newSeededBox(model::ModelEnv::system()); });
    ASSERT_TRUE(loaded.isOk()) << loaded.status().toString();
    ASSERT_NE(loaded->outcome, OpenOutcome::kUnreadableMovedAside) << loaded->problem.toString();
    if (round == 0 && reported[0].empty() && loaded->outcome == OpenOutcome::kNew) continue;
    ASSERT_EQ(loaded->outcome, OpenOutcome::kOpened);
    const std::u16string text = loaded->model->text(firstScene(*loaded->model->toProject()));
    for (int r = 0; r <= round; ++r) {
      for (int edit : reported[r]) {
        ASSERT_NE(text.find(token(r, edit)), std::u16string::npos)
            << "edit " << edit << " of round " << r << " was reported saved";
      }
    }
  }
  int total = 0;
  for (const auto& edits : reported) total += static_cast<int>(edits.size());
  RecordProperty("editsReportedSaved", total);
  EXPECT_GT(total, 0);  // the child did get to save something
}

}  // namespace
}  // namespace velisk::store
