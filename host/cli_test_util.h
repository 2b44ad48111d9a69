// The frame of the tests of the `velisk` commands: a command line run as the
// shell runs it, with what it printed, and a fresh temporary data folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/cli.h"
#include "store/active_box.h"
#include "store/data_folder.h"

namespace velisk::host {

// The exit code of one command line and what it wrote to each stream.
struct CliRun {
  int code;
  std::string out;
  std::string err;
};

inline CliRun runCli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = runCommandLine(args, out, err);
  return {code, out.str(), err.str()};
}

// A temporary folder, removed with its content; `path` is empty when it could
// not be made.
struct TempFolder {
  explicit TempFolder(std::string_view prefix = "velisk-cli") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    path = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string path;
};

// A test with its own empty data folder, `data_`, for `--data-dir`.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(data_.empty()) << "no temporary data folder"; }

  // Opens the box of `data_` as the window does, lets `change` edit it, then
  // saves and closes it.
  void changeBox(const std::function<void(store::ActiveBox&)>& change) {
    auto fs = store::newPosixFileSystem();
    store::TimerQueue timers;
    store::SaveStatusBoard status;
    store::DesktopBoxStore boxes(fs.get(), store::defaultBoxPath(data_), &timers, &status);
    store::ActiveBoxEnv env;
    env.store = &boxes;
    auto box = store::ActiveBox::start(std::move(env));
    ASSERT_TRUE(box.isOk());
    change(**box);
    if (HasFatalFailure()) return;
    (*box)->bump();
    ASSERT_TRUE((*box)->close().isOk());
  }

  TempFolder folder_;
  const std::string data_ = folder_.path;
};

}  // namespace velisk::host
