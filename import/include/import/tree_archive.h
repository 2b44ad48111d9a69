// The tree archive read back: one Markdown file per scene in folders named
// "NN title" that mirror the tree, the Inbox under "inbox/", and beside them
// "annotations.json" (exact titles, synopses, the notes to self taken out of
// the texts), "book.json" (the author) and "book-style.json". The same layout
// unzipped and dropped as a folder reads the same.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "import/source.h"

namespace velisk::import {

// Whether the file paths (relative to the archive's root) follow the layout:
// at least one scene file, and every Markdown file but a top "README.md" named
// "NN title.md" inside folders named "NN title" (the first one may be "inbox").
bool isTreeArchive(const std::vector<std::string>& paths);

// The source of such an archive: kind kTree, named by the Manuscript's title
// in the annotations or else `fallbackName`. `read` gives a file's bytes.
Result<ImportSource> treeArchiveSource(
    const std::vector<std::string>& paths,
    const std::function<Result<std::string>(const std::string& path)>& read,
    std::string_view fallbackName);

}  // namespace velisk::import
