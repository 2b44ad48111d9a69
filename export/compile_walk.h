// Shared by the compile sources: which children of a folder compile, in which
// order, and the small text helpers they need.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/compile.h"
#include "model/project.h"

namespace velisk::exporter::internal {

bool isBlank(std::u16string_view text);
bool isBlank(std::string_view text);
std::string trim(std::string_view text);
std::u16string u16(std::string_view utf8);
std::string u8(std::u16string_view text);

std::string roleOf(const model::Node& node);
bool isFrontOrBack(std::string_view role);

// The children of `folder`, front matter first and back matter last, each
// group in tree order.
std::vector<const model::Node*> orderedChildren(const model::Project& project,
                                                const model::Node& folder);

// The children of `folder` that compile, front matter first and back matter
// last, each group in tree order.
std::vector<const model::Node*> compiledChildren(const model::Project& project,
                                                 const model::Node& folder, bool respectCompile);

// A doc's text as it goes out: notes to self removed (kept with
// `keepAnnotations`), then comments removed.
std::u16string outgoingText(const model::Node& doc, bool keepAnnotations);

// Renames, in place, the note ids a text defines that an earlier text
// already defined (references and definitions together), to unused ids.
void renumberRepeatedNotes(const std::vector<std::u16string*>& texts);

// The title as presented at `depth`: trimmed at depth 1, as stored deeper.
std::string presentedTitle(const model::Node& node, int depth);

// The number of ancestors of `node`.
int depthOf(const model::Project& project, const model::Node& node);

Block heading(int level, std::string_view title, const model::Node& source);

// A JSON text as a value, or std::nullopt when it does not parse.
std::optional<crdt::Value> parseJsonValue(std::string_view text);

// The notes `blocks` reference, with their book-wide numbers and texts.
ChapterNotes chapterNotes(const std::vector<Block>& blocks, const GatheredFootnotes& gathered);

}  // namespace velisk::exporter::internal
