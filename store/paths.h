// Path helpers of the store: '/'-separated paths split and joined as strings,
// the same way on every file system implementation.
#pragma once

#include <string>
#include <string_view>

namespace velisk::store {

// `folder` + "/" + `name`, without doubling a '/'; `name` alone when `folder`
// is empty.
std::string joinPath(std::string_view folder, std::string_view name);

// The folder part of `path` ("a/b" for "a/b/c", "" for "c", "/" for "/c").
std::string parentFolder(std::string_view path);

// The last component of `path` ("c" for "a/b/c").
std::string baseName(std::string_view path);

// `path` without trailing '/' (but "/" stays "/").
std::string trimTrailingSlashes(std::string_view path);

}  // namespace velisk::store
