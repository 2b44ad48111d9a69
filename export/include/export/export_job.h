// One export from request to named file: compile (or walk) the box, write
// the format, name the file. The command line and the export panel both go
// through here, then hand the file to delivery. Never writes to the box.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "export/fonts.h"
#include "model/project.h"

namespace velisk::exporter {

// The message of an export with nothing in it; makeExportFile fails with
// kInvalidArgument and exactly this message (the catalogue's
// "export_issue_empty_export" is its text for the writer).
inline constexpr std::string_view kEmptyExport = "empty_export";

struct ExportRequest {
  // A text or Word preset ("manuscript-md", "continuous-md", "web-html",
  // "manuscript-docx", "manuscript-standard-docx", "relecture-docx", "book-epub"), or
  // "archive", "protected", "outline", "synopses".
  std::string kind;
  std::optional<std::string> from;  // scope folder; default the Manuscript root
  std::string content = "livre";    // presets: "livre", "synopsis", "plan"
  std::string password;             // "protected" only; never stored
  bool notesAsComments = false;     // Word presets: notes to self as comments
  FontFileReader fonts;             // EPUB: the shipped heading fonts (none: not embedded)
};

struct ExportFile {
  std::string name;   // "my-novel.md", "my-novel — plan.md", ...
  std::string type;   // "text/markdown;charset=utf-8", ...
  std::string bytes;  // the whole file
};

// The kinds makeExportFile knows, in the order the panel shows them.
const std::vector<std::string_view>& exportKinds();

// The file of `request` over `project`. Errors: kNotFound for an unknown kind
// or scope node (or a scope that is not a folder); kInvalidArgument with
// kEmptyExport when the book or scope holds nothing to export;
// kInvalidArgument for a protected export without password; what the
// writers report otherwise.
Result<ExportFile> makeExportFile(const model::Project& project, const ExportRequest& request);

}  // namespace velisk::exporter
