// Pieces of the Scrivener project reader: a binder document's text made whole
// from its converted content, its notes and its comments, with footnotes
// numbered across the project.
#pragma once

#include <map>
#include <string>
#include <string_view>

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

}  // namespace velisk::import
