// `velisk search` and `velisk replace`: the search field and its replace-all
// on the data folder's box, from the command line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace velisk::host {

// `velisk search QUERY [--scope book|book-and-loose-pages] [--data-dir DIR]`:
// one line per hit, "title<TAB>where<TAB>snippet", in tree order. Exit 0
// when something was found, 1 when nothing was, 2 for a usage error or a
// box that cannot be opened.
int runSearch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// `velisk replace QUERY REPLACEMENT [--scope ...] [--data-dir DIR]`: every
// whole-word match, without regard to case or accents, replaced after an
// automatic checkpoint, in one undoable step; prints the count and saves.
// Exit 0 once saved (also when nothing matched), 1 when the box could not be
// changed or saved, 2 for a usage error or a box that cannot be opened.
int runReplace(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace velisk::host
