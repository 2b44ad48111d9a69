// `velisk board`: the board's cards and its changes from the command line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace velisk::host {

// `velisk board [FOLDER-ID] [--data-dir DIR]`: the board folder (FOLDER-ID, a
// scene standing for its folder, else the Manuscript) then one line per card,
// "id<TAB>scene|folder<TAB>title<TAB>words<TAB>synopsis state<TAB>synopsis".
// One change instead, saved: `--still-true SCENE-ID`, `--synopsis SCENE-ID
// TEXT` (blank removes it), `--drop ID TARGET` (into a folder at its end,
// else just before the target), `--up ID`, `--down ID`. Exit 0 printed or
// saved (also when nothing had to change), 1 for an unknown node, a move the
// tree refuses, a box that is read-only or could not be saved, 2 for a usage
// error or a box that cannot be opened.
int runBoard(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace velisk::host
