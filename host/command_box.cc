// Opening the default box for a command of the command line.
#include "command_box.h"

#include <chrono>

namespace velisk::host {

// Builds everything inside `opened`, because the store is given pointers to its file system,
// timers and status: the caller must keep `opened` in place while the box is in use. After a
// failure it may be partly filled, so its `box` may be used only when the status is ok.
Status openCommandBox(const std::optional<std::string>& dataFolder, CommandBox& opened) {
  Result<std::string> data = store::resolveDataFolder(dataFolder, store::processEnvironment());
  if (!data.isOk()) return Status::notFound("no data folder: " + data.status().message());
  opened.fs = store::newPosixFileSystem();
  opened.storage = store::FileLocalStorage::open(opened.fs.get(), store::localStoragePath(*data),
                                                 std::chrono::system_clock::now());
  opened.boxes = std::make_unique<store::DesktopBoxStore>(
      opened.fs.get(), store::defaultBoxPath(*data), &opened.timers, &opened.status);
  store::ActiveBoxEnv env;
  env.store = opened.boxes.get();
  env.storage = opened.storage.get();
  auto box = store::ActiveBox::start(std::move(env));
  if (!box.isOk()) return Status::ioError("cannot open the box: " + box.status().message());
  opened.box = std::move(*box);
  return Status::ok();
}

}  // namespace velisk::host
