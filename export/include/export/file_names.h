// The names and types of export files: the book slug, scoped names, the
// outline and synopsis names, and the names of exported past versions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/project.h"
#include "model/project_model.h"

namespace velisk::exporter {

inline constexpr std::string_view kTypeMarkdown = "text/markdown;charset=utf-8";
inline constexpr std::string_view kTypeHtml = "text/html;charset=utf-8";
inline constexpr std::string_view kTypeDocx =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
inline constexpr std::string_view kTypeEpub = "application/epub+zip";
inline constexpr std::string_view kTypeProtected = "application/octet-stream";
inline constexpr std::string_view kTypeZip = "application/zip";
inline constexpr std::string_view kTypePdf = "application/pdf";

// The slug of the Manuscript's trimmed title, taken as empty when it is
// "Manuscript" ("untitled" then).
std::string bookSlug(const model::Project& project);

// The book slug, or, when `from` names a node other than the Manuscript root,
// the book slug, " — " and the slug of that node's title ("my-novel — chapter-3").
std::string scopedStem(const model::Project& project, const std::optional<std::string>& from);

// A checkpoint's file name: the book slug, the checkpoint's UTC date
// (YYYY-MM-DD) and the slug of its label joined by "-" (a blank label left
// out), then "." and `extension` ("md", "html", "docx", "epub").
std::string versionName(const model::Project& project, const model::CheckpointRecord& checkpoint,
                        std::string_view extension);

}  // namespace velisk::exporter
