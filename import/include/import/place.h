// Placing an import into the open box: an automatic checkpoint "before
// import", the new box's seed chapter moved to the Trash, the mode guessed,
// then the whole import folder copied in one commit, so that one undo takes
// it away. The only step of an import that writes to the box.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "import/pipeline.h"
#include "model/project_model.h"

namespace velisk::import {

inline constexpr std::string_view kBeforeImportLabel = "before import";

using ProgressFn = std::function<void(std::size_t done, std::size_t total)>;

struct PlaceOutcome {
  std::string folderId;
  std::string checkpointId;
  std::int64_t docs = 0;
  std::int64_t wordsWritten = 0;
  bool seedTrashed = false;
  std::string modeSet;  // "novel", "daily", "script" when this import set the mode
  bool screenplay = false;
  std::int64_t snapshots = 0;           // scene snapshots brought in
  std::int64_t snapshotsRecovered = 0;  // of which kept in Recovered Files without their document
};

// A folder directly under the Manuscript titled `name` (NFC, exactly); an
// empty name never matches.
bool isDuplicateImport(const model::Project& project, std::string_view name);

// "script" for a screenplay; "daily" for a batch of short files of which
// fewer than half are named like chapters; "novel" otherwise.
std::string importedCategory(bool screenplay, const std::vector<MarkdownFile>* batch);

// The words under the import folder plus those under new direct children of
// the Inbox and the Trash.
std::int64_t writtenWordCount(const model::Project& before, const model::Project& after,
                              const std::string& importFolderId);

// Places the built tree. `progress` is called after each doc copied.
Result<PlaceOutcome> placeImport(model::ProjectModel& model, const ImportSource& source,
                                 const BuiltTree& built, const ProgressFn& progress, double nowMs);

// "Not a screenplay": the scenes of the import folder go to the Trash and the
// raw text comes back as plain text (its chapter lines as chapters, else one
// untitled doc); a mode this import set to "script" becomes "novel". Returns
// the doc to select (reached through first children).
Result<std::string> restoreAsPlainText(model::ProjectModel& model, const std::string& folderId,
                                       std::string_view rawText, bool modeWasSet,
                                       std::string_view frontMatterTitle = "Front matter");

}  // namespace velisk::import
