// Path helpers of the store.
#include "paths.h"

namespace velisk::store {

// Works on the text of a path alone, without looking at the disk or resolving "." and "..". The
// other helpers trim through this one first, so "a/b/" and "a/b" give the same parts.
std::string trimTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

std::string joinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string joined = trimTrailingSlashes(folder);
  // After trimming, only the root "/" still ends in a slash.
  if (joined.back() != '/') joined += '/';
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  joined += name;
  return joined;
}

std::string parentFolder(std::string_view path) {
  std::string trimmed = trimTrailingSlashes(path);
  size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return trimmed.substr(0, slash);
}

std::string baseName(std::string_view path) {
  std::string trimmed = trimTrailingSlashes(path);
  size_t slash = trimmed.rfind('/');
  // The root has no last component: "/" gives an empty string.
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace velisk::store
