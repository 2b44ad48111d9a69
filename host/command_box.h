// The data folder's default box opened for a command of the command line, as
// the application opens it (its store, local storage and save status).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "store/active_box.h"
#include "store/data_folder.h"

namespace velisk::host {

struct CommandBox {
  std::unique_ptr<store::FileSystem> fs;
  store::TimerQueue timers;
  store::SaveStatusBoard status;
  std::unique_ptr<store::FileLocalStorage> storage;
  std::unique_ptr<store::DesktopBoxStore> boxes;
  std::unique_ptr<store::ActiveBox> box;
};

// Opens the default box of `dataFolder` (else the platform's data folder).
// NotFound without a data folder, IOError when the box cannot be opened.
Status openCommandBox(const std::optional<std::string>& dataFolder, CommandBox& opened);

}  // namespace velisk::host
