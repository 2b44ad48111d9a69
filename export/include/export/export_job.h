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
#include "model/project_model.h"

namespace velisk::exporter {

// The message of an export with nothing in it; makeExportFile fails with
// kInvalidArgument and exactly this message (the catalogue's
// "export_issue_empty_export" is its text for the writer).
inline constexpr std::string_view kEmptyExport = "empty_export";

struct ExportRequest {
  // A text or Word preset ("manuscript-md", "continuous-md", "web-html",
  // "manuscript-docx", "manuscript-standard-docx", "relecture-docx", "book-epub"), or
  // "print" (the whole manuscript as a PDF), "archive", "protected", "outline", "synopses".
  std::string kind;
  // Scope folder (a scene stands for its chapter); default the Manuscript root.
  std::optional<std::string> from;
  std::string content = "livre";  // presets: "livre", "synopsis", "plan"
  std::string password;           // "protected" only; never stored
  // Hand-picked nodes (presets and "synopses"); `from` and `content` are then
  // not used and the file takes the book's name alone.
  std::vector<std::string> selection;
  // The interface language ("fr"), for the words the files carry that are
  // not the writer's ("first sentence", "untitled" in the synopsis list);
  // English when empty or unknown.
  std::string language;
  bool notesAsComments = false;  // Word presets: notes to self as comments
  FontFileReader fonts;          // EPUB, print: the shipped fonts (none: not embedded)
};

struct ExportFile {
  std::string name;   // "my-novel.md", "my-novel — plan.md", ...
  std::string type;   // "text/markdown;charset=utf-8", ...
  std::string bytes;  // the whole file
};

// The kinds makeExportFile knows, in the order the panel shows them.
const std::vector<std::string_view>& exportKinds();

// The file of `request` over `project`. Errors: kNotFound for an unknown kind
// or scope node; kInvalidArgument with
// kEmptyExport when the book or scope holds nothing to export;
// kInvalidArgument for a protected export without password or of a
// selection, and for an outline of a selection; what the writers report
// otherwise.
Result<ExportFile> makeExportFile(const model::Project& project, const ExportRequest& request);

// A past version's file: makeExportFile over `past` (the box as it was at
// `checkpoint`) for a text preset, named by versionName
// ("my-novel-2026-01-02-first-draft.md"). Errors as makeExportFile, plus
// kInvalidArgument "not for a version: {kind}" for the other kinds.
Result<ExportFile> makeVersionFile(const model::Project& past,
                                   const model::CheckpointRecord& checkpoint,
                                   const ExportRequest& request);

}  // namespace velisk::exporter
