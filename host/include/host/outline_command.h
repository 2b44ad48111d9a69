// `velisk outline`: the outline of the box on the command line, as the
// window's outline shows it, read without writing anything.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace velisk::host {

// `velisk outline [--data-dir DIR] [--columns] [--changed]`: in sequence,
// each chapter as "#" marks (one more per depth) and its title, each scene
// as "- " and its title, then its synopsis, or "(first sentence)" and its
// first sentence, and " [changed since]" when the scene changed after its
// synopsis was written; `--changed` keeps the changed scenes only. With
// `--columns`, one tab-separated line per folder and scene: depth, kind,
// title, status, "include" or "left out", words. Exit 0; 1 when nothing is
// listed or the box cannot be read; 2 for a wrong argument.
// `velisk outline --status ID TEXT` / `--include ID yes|no` sets a row's
// status (blank removes it) or a scene's export switch, saved; exit 1 for an
// unknown node, a folder's switch, a read-only box or a failed save.
int runOutline(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace velisk::host
