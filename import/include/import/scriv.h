// Pieces of the Scrivener project reader: a binder document's text made whole
// from its converted content, its notes and its comments, with footnotes
// numbered across the project.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "import/source.h"
#include "import/tree.h"
#include "model/project.h"

namespace velisk::import {

// One comment of a ".comments" file: its text (white space made single
// blanks) and whether it is a linked footnote.
struct ScrivComment {
  std::string text;
  bool footnote = false;
};

// The scene text of one document: the body of `content` (the RTF reader's
// markup) with inline footnotes and comment anchors resolved, then its notes
// and its unanchored comments as notes to self, then its footnotes. Footnote
// references take the next numbers of `footnoteCounter`, which carries over to
// the next document so that numbers never repeat across an import.
std::string scrivDocumentText(std::string_view content, std::string_view notes,
                              const std::map<std::string, ScrivComment>& comments,
                              int& footnoteCounter);

// The comments of a ".comments" file by their "ID", read leniently (never
// fails): a body in CDATA or as written; an RTF body through the RTF reader.
std::map<std::string, ScrivComment> parseScrivComments(std::string_view text);

// One binder item of the project file.
struct ScrivBinderItem {
  std::string uuid;   // "UUID", else "ID"
  std::string type;   // "DraftFolder", "TrashFolder", "Folder", "Text", ...
  std::string title;  // as written
  std::optional<std::string> labelId;
  std::optional<std::string> statusId;
  std::optional<bool> includeInCompile;
  std::vector<std::string> keywordIds;
  std::vector<ScrivBinderItem> children;
  // It has children, or its type ends in "Folder".
  bool isFolder() const;
};

// The project's names for its ids.
struct ScrivSettings {
  std::map<std::string, std::string> labels;
  std::map<std::string, std::string> statuses;
  std::map<std::string, std::string> keywords;
  // Binder id -> the titles of the collections listing it (saved searches left out).
  std::map<std::string, std::vector<std::string>> collections;
};

struct ScrivProject {
  std::vector<ScrivBinderItem> items;  // the top-level binder items
  ScrivSettings settings;
};

// Binders deeper than this are refused as corrupted.
inline constexpr int kMaxBinderDepth = 256;

// The project file read: its binder and settings. Fails with "no Binder in
// .scrivx" when the root is not a Binder and has none; unreadable XML fails
// with the XML reader's message.
Result<ScrivProject> parseScrivx(std::string_view text);

// The meta an item brings (label, status and keyword names, its collections
// as keywords, include-in-compile for documents); `synopsis` when not empty.
model::NodeMeta scrivItemMeta(const ScrivBinderItem& item, const ScrivSettings& settings,
                              std::string_view synopsis);

// One file of a project: its path (inside whatever was picked, dropped or
// zipped) and its text.
struct ScrivFile {
  std::string path;
  std::string text;
};

// A date as a project writes it: four-digit year, month and day joined by
// "-"; then, after a blank, "T", "_" or "-", hours, minutes and seconds joined
// by ":", "." or "-"; then an offset ("+0200", "-05:00"), else UTC. In
// milliseconds since the epoch; nothing when no date starts the text.
std::optional<double> scrivDateMs(std::string_view text);
// The first such date anywhere in a file name.
std::optional<double> scrivDateInName(std::string_view name);

// Sorts names by the root collation (ICU), the same on every machine whatever
// its locale; names the collation holds equal keep their code-unit order.
void sortByRootCollation(std::vector<std::string>& names);

// One document's snapshot files: its "index.xml" when there is one, and its
// ".rtf" files by name.
struct ScrivSnapshotFiles {
  std::optional<std::string> index;
  std::map<std::string, std::string> rtf;
};

// The document's snapshots: the files sorted by name (root collation), paired
// by position with the index's "Snapshot" entries for their titles and dates
// (else a date in the file's name, else 0); their text without comment
// anchors. An index that is not XML fails with the XML reader's message.
Result<std::vector<ImportSnapshot>> scrivSnapshots(const ScrivSnapshotFiles& files);

// The identifier of the folder that gathers documents the binder no longer
// lists.
inline constexpr std::string_view kRecoveredFolderUuid = "velisk-recovered-files";

// What a project's files become: the Draft's items and then the other
// top-level items (`nodes`), the Trash's items (`trashed`); documents whose
// files the binder does not list go, untitled, to a last folder titled
// `recoveredTitle`. Footnotes are numbered across the whole project. Each
// document carries its snapshots; a folder (or the Draft, or the Trash) with
// text or snapshots gets a first doc of its own text, a "snapshot-holder" when
// that text is empty. The project file is the ".scrivx" with the fewest path
// segments, then the latest "Modified", then the first by path. Nothing when
// no ".scrivx" is among the files.
struct ScrivRead {
  ImportTree tree;
  std::string name;            // the ".scriv" folder's name, else the project file's
  std::int64_t recovered = 0;  // documents in the recovered folder
  std::int64_t snapshots = 0;  // snapshots carried by the tree's docs
};
Result<std::optional<ScrivRead>> scrivTree(const std::vector<ScrivFile>& files,
                                           std::string_view recoveredTitle = "Recovered Files");

// Whether a file of a dropped, picked or zipped folder belongs to a project's
// reading: ".scrivx", ".rtf", ".txt", ".comments", a snapshot "index.xml" (any
// case).
bool isScrivFile(std::string_view path);

// The "scriv" source of a project's files (kept until placing) named after
// `folderName` (the ".scriv" folder), with the pictures and tables of its
// content files counted as losses. Nothing when no ".scrivx" is among them.
std::optional<ImportSource> scrivSource(std::string_view folderName,
                                        const std::vector<ScrivFile>& files);

}  // namespace velisk::import
