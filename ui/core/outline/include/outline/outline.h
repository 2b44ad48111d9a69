// The outline's rules: the rows of its columns mode, the entries of its
// sequence mode with each scene's synopsis state, and the changed scenes.
// Pure functions over a Project view and its derived figures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/markdown_writer.h"
#include "model/project.h"
#include "store/derived_view.h"

namespace velisk::outline {

// A filter: the ids of the scenes it keeps; std::nullopt keeps everything.
using SceneFilter = std::optional<std::vector<std::string>>;

// One row of the columns mode: a folder or a scene of the Manuscript.
struct ColumnRow {
  std::string id;
  bool folder = false;
  std::string title;  // the display title; empty when untitled
  bool untitled = false;
  int depth = 0;           // 0 for the Manuscript's children
  std::string status;      // meta.status, "" when absent
  bool included = true;    // scenes: not left out of the export
  std::int64_t words = 0;  // a scene's, or a folder's whole subtree
};

// The Manuscript's folders and scenes depth first; with a filter, the scenes
// it keeps and the folders above them.
std::vector<ColumnRow> columnRows(const model::Project& project, const store::DerivedView& figures,
                                  const SceneFilter& filter);

// One entry of the sequence mode: a chapter or a scene with its first
// sentence (exporter::OutlineEntry) and, for a scene, its synopsis state
// ("aucun", "a_jour" or "change").
struct SequenceEntry {
  exporter::OutlineEntry entry;
  std::string displayTitle;  // empty when untitled
  std::string state;         // scenes only
};

struct Sequence {
  std::vector<SequenceEntry> entries;
  std::size_t changed = 0;  // the changed scenes of the whole Manuscript
};

// The entries of the sequence mode: all of them, or with `onlyChanged` those
// of the changed scenes, each restricted by the filter (a chapter is kept
// when a kept scene lies under it).
Sequence sequence(const model::Project& project, const SceneFilter& filter, bool onlyChanged);

}  // namespace velisk::outline
