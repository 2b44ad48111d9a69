// Resolution of the application data folder (XDG base directories on Linux)
// and the paths of the files inside it.
#include "store/data_folder.h"

#include <cstdlib>

#include "paths.h"

namespace velisk::store {
namespace {

// Picks the data folder from the first source with a usable value: the option, the override
// variable, XDG_DATA_HOME, then HOME. The environment is reached through a lookup function, so a
// caller can pass a map in place of the process's variables. An empty value counts as unset for
// every source.
std::optional<std::string> nonEmpty(const EnvironmentLookup& environment, std::string_view name) {
  std::optional<std::string> value = environment(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

EnvironmentLookup processEnvironment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv needs a terminated string, which a string_view does not promise, hence the copy.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

Result<std::string> resolveDataFolder(std::optional<std::string_view> optionValue,
                                      const EnvironmentLookup& environment) {
  if (optionValue && !optionValue->empty()) return trimTrailingSlashes(*optionValue);
  if (auto overridden = nonEmpty(environment, kDataFolderVariable)) {
    return trimTrailingSlashes(*overridden);
  }
  // A relative XDG_DATA_HOME is passed over and HOME is tried next. nonEmpty has already ruled out
  // the empty string, so front() is valid.
  if (auto xdg = nonEmpty(environment, "XDG_DATA_HOME"); xdg && xdg->front() == '/') {
    return joinPath(*xdg, kDataFolderName);
  }
  if (auto home = nonEmpty(environment, "HOME")) {
    return joinPath(joinPath(*home, ".local/share"), kDataFolderName);
  }
  return Status::notFound("no data folder: neither " + std::string(kDataFolderVariable) +
                          ", XDG_DATA_HOME nor HOME is set");
}

std::string defaultBoxPath(std::string_view dataFolder) {
  return joinPath(dataFolder, "tavlo/project.tavlo");
}

std::string localStoragePath(std::string_view dataFolder) {
  return joinPath(dataFolder, "local-storage.vlks");
}

}  // namespace velisk::store
