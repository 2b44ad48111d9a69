// Where Velisk keeps its files on this machine: the application data folder,
// the default box inside it and the local storage file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace velisk::store {

// The command-line option that chooses the data folder ("--data-dir <folder>").
inline constexpr std::string_view kDataFolderOption = "--data-dir";
// The name of the environment variable that overrides the data folder.
inline constexpr std::string_view kDataFolderVariable = "VELISK_DATA_DIR";
// The name of Velisk's folder inside the platform's data folder.
inline constexpr std::string_view kDataFolderName = "velisk";

// Reads one environment variable: its value, or std::nullopt when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment (getenv).
EnvironmentLookup processEnvironment();

// The application data folder, first of:
// 1. `optionValue` (the value of kDataFolderOption), when not empty;
// 2. $VELISK_DATA_DIR, when not empty;
// 3. $XDG_DATA_HOME/velisk, when XDG_DATA_HOME is an absolute path (the XDG
//    rules ignore a relative one);
// 4. $HOME/.local/share/velisk, when HOME is not empty.
// Trailing '/' are dropped. Errors: kNotFound when none of these applies.
Result<std::string> resolveDataFolder(std::optional<std::string_view> optionValue,
                                      const EnvironmentLookup& environment);

// "<data folder>/tavlo/project.tavlo": the file of the default box.
std::string defaultBoxPath(std::string_view dataFolder);

// "<data folder>/local-storage.vlks": the file of FileLocalStorage.
std::string localStoragePath(std::string_view dataFolder);

}  // namespace velisk::store
