// The `velisk` subcommands. Each capability adds its subcommand here as its
// area lands; all of them run on the same libraries as the application.
#include "host/cli.h"

#include <iostream>
#include <ostream>
#include <string_view>

#include "host/backup_command.h"
#include "host/board_command.h"
#include "host/compile_command.h"
#include "host/desktop_window.h"
#include "host/export_command.h"
#include "host/import_command.h"
#include "host/outline_command.h"
#include "host/search_command.h"
#include "host/serve_command.h"
#include "host/version.h"
#include "store/active_box.h"
#include "store/data_folder.h"

namespace velisk::host {
namespace {

// Printed to standard output for `help` and to standard error after an unknown command. Nothing
// ties it to the branches of runCommandLine, so a new subcommand has to be added in both places.
constexpr std::string_view kUsage =
    "usage: velisk [<command>] [options]\n"
    "\n"
    "Without a command, Velisk opens its window when a display is there and\n"
    "serves its interface on 127.0.0.1 otherwise.\n"
    "\n"
    "commands:\n"
    "  --version      print the version and exit\n"
    "  board          list the cards of a folder [FOLDER-ID] [--data-dir DIR], or change\n"
    "                 one: --still-true ID, --synopsis ID TEXT, --drop ID TARGET, --up ID,\n"
    "                 --down ID\n"
    "  backup         write today's backup of the box [--data-dir DIR] [--force] [--list]\n"
    "  check          read the box (or FILE) and print its figures, writing\n"
    "                 nothing [--data-dir DIR] [FILE]\n"
    "  compile        print the compiled book [--data-dir DIR | --box FILE] [--preset ID]\n"
    "                 [--scope NODE-ID] [--json]\n"
    "  export         write a box out: velisk export PRESET [--data-dir DIR | --box FILE]\n"
    "                 [--scope NODE-ID] [-o FILE] [--notes-as-comments]; PRESET\n"
    "                 manuscript-md, continuous-md, web-html, manuscript-docx,\n"
    "                 manuscript-standard-docx, relecture-docx, book-epub, print (PDF),\n"
    "                 outline, synopses, archive or protected\n"
    "  help           print this text\n"
    "  import         import files or folders into the box: FILE|DIR... [--data-dir DIR |\n"
    "                 --box FILE] [--preview] [--markdown] [--json] [--one-piece] [--keep-both]\n"
    "  outline        list the outline in sequence (synopses, first sentences, what changed\n"
    "                 since) [--changed] or in columns [--columns] [--data-dir DIR], or set a\n"
    "                 row's --status ID TEXT or a scene's --include ID yes|no\n"
    "  replace        replace a word everywhere, after a checkpoint: QUERY REPLACEMENT\n"
    "                 [--scope book|book-and-loose-pages] [--data-dir DIR]\n"
    "  search         list the scenes that hold every word of QUERY [--scope ...]\n"
    "                 [--data-dir DIR]; exit 1 when nothing is found\n"
    "  serve          serve the interface on 127.0.0.1 [--port N] [--data-dir DIR]\n"
    "  window         open the window [--data-dir DIR]\n";

// The book title: the Manuscript's trimmed title unless empty or "Manuscript".
std::string bookTitle(const model::Project& project) {
  const model::Node* root = project.node(project.rootId);
  std::string title = root ? root->title : "";
  // For a title of blanks alone, the search gives npos and the whole text is erased.
  title.erase(0, title.find_first_not_of(" \t\n"));
  // Cuts from just after the last character that is not blank: "Harbour \n" has it at 6 and is cut
  // from 7. On an empty title npos + 1 wraps to 0, and erasing from 0 is valid there.
  title.erase(title.find_last_not_of(" \t\n") + 1);
  // Compared after the trim, so " Manuscript " counts as no title too.
  return title == "Manuscript" ? "" : title;
}

// `derived` must be built from this same `project`: the title is read from one and the counts from
// the other.
void printFigures(const model::Project& project, const store::DerivedView& derived,
                  std::ostream& out) {
  std::string title = bookTitle(project);
  out << "title: " << (title.empty() ? "(none)" : title) << "\n"
      << "chapters: " << derived.chapters << "\n"
      << "scenes: " << derived.scenes << "\n"
      << "words: " << derived.manuscriptWords << "\n";
}

// A hold does not keep the box from being read; it tells why the box would open read-only.
void printHold(const std::optional<store::StoreHold>& hold, std::ostream& out) {
  if (!hold) {
    out << "open: opened\n";
    return;
  }
  // Any reason other than kNewerJournal gets the second wording, so a further reason would need a
  // case of its own here.
  out << "open: read-only ("
      << (hold->reason == store::HoldReason::kNewerJournal ? "journal of a newer version"
                                                           : "a journal record does not open")
      << ": " << hold->detail << ")\n";
}

// `velisk check [--data-dir DIR] [FILE]`: reads the default box of the data
// folder, or the project file FILE, as the application opens it, and prints
// its figures. A check writes nothing: no folder, no box, no repair.
int runCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Both stay empty for a plain `velisk check`, which then reads the default box. Mistakes in the
  // arguments end with 2 before anything is opened; failures to read end with 1.
  std::optional<std::string> dataFolderOption, file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == store::kDataFolderOption) {
      // The next argument is taken as the folder whatever it looks like, even with a leading dash;
      // only a missing or empty one is refused.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        err << "velisk check: " << store::kDataFolderOption << " needs a folder\n";
        return 2;
      }
      dataFolderOption = args[++i];
    } else if (!args[i].empty() && args[i][0] != '-' && !file) {
      // The first argument without a dash is FILE. A second one, an empty one or an unknown option
      // falls to the branch below.
      file = args[i];
    } else {
      err << "velisk check: unexpected argument: " << args[i] << "\n";
      return 2;
    }
  }
  auto fs = store::newPosixFileSystem();
  // With FILE the data folder is not resolved, so a project file can be checked where no data
  // folder can be found.
  if (file) {
    // The reader is given plain pointers to the timers and the status, so they are declared before
    // it and destroyed after it.
    store::TimerQueue timers;
    store::SaveStatusBoard status;
    store::DesktopBoxStore reader(fs.get(), *file, &timers, &status);
    auto model = reader.openProjectFile(*file, model::ModelEnv::system());
    if (!model.isOk()) {
      err << "velisk check: cannot open " << *file << ": " << model.status().message() << "\n";
      return 1;
    }
    store::DerivedViewBuilder builder;
    model::ProjectPtr project = (*model)->toProject();
    out << "file: " << *file << "\n";
    printFigures(*project, *builder.update(project), out);
    out << "open: opened\n";
    return 0;
  }
  Result<std::string> data =
      store::resolveDataFolder(dataFolderOption, store::processEnvironment());
  if (!data.isOk()) {
    err << "velisk check: no data folder: " << data.status().message() << "\n";
    return 1;
  }
  const std::string boxPath = store::defaultBoxPath(*data);
  // inspectBox reads the box without starting it, since ActiveBox::start makes a box where there
  // is none and a check must leave the disk as it was.
  auto box = store::inspectBox(*fs, boxPath, model::ModelEnv::system());
  if (!box.isOk()) {
    // A missing box is reported by its own message, as in "no box in DIR"; other failures get the
    // prefix, as their message tells only the cause.
    bool absent = box.status().code() == StatusCode::kNotFound;
    err << "velisk check: " << (absent ? "" : "cannot open the box: ") << box.status().message()
        << "\n";
    return 1;
  }
  store::DerivedViewBuilder builder;
  model::ProjectPtr project = box->model->toProject();
  out << "box: " << boxPath << "\n";
  printFigures(*project, *builder.update(project), out);
  // A journal problem adds a line but does not change the exit code; only a hold does.
  if (!box->journalProblem.empty()) out << "journal: " << box->journalProblem << "\n";
  printHold(box->hold, out);
  // A held box has its figures printed and still ends with 1, so a script can tell it from one
  // that opens for writing.
  return box->hold ? 1 : 0;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The empty case must be tested first, as the rest reads args[0]. `rfind(…, 0) == 0` is a test
  // of the prefix, so `--data-dir=DIR` comes here as well. With no command word to drop, the
  // arguments are passed on whole.
  if (args.empty() || args[0].rfind("--data-dir", 0) == 0) {
    // The application itself: the window where it can open, else serve mode.
    if (windowBuilt() && displayAvailable()) return runWindow(args, out, err);
    return runServe(args, out, err);
  }
  if (args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    out << kUsage;
    return 0;
  }
  if (args[0] == "--version" || args[0] == "version") {
    out << "velisk " << kVersion << "\n";
    return 0;
  }
  // From here on each command gets the arguments after its own name and returns its exit code as
  // that of the program. Taking `begin() + 1` is valid because an empty list has returned above.
  if (args[0] == "check") return runCheck({args.begin() + 1, args.end()}, out, err);
  if (args[0] == "backup") return runBackup({args.begin() + 1, args.end()}, out, err);
  if (args[0] == "compile") return runCompile({args.begin() + 1, args.end()}, out, err);
  if (args[0] == "export")
    return runExport({args.begin() + 1, args.end()}, std::cin, out, err,
                     store::processEnvironment());
  if (args[0] == "import") return runImport({args.begin() + 1, args.end()}, out, err);
  if (args[0] == "outline") return runOutline({args.begin() + 1, args.end()}, out, err);
  if (args[0] == "board") return runBoard({args.begin() + 1, args.end()}, out, err);
  if (args[0] == "search") return runSearch({args.begin() + 1, args.end()}, out, err);
  if (args[0] == "replace") return runReplace({args.begin() + 1, args.end()}, out, err);
  if (args[0] == "serve") return runServe({args.begin() + 1, args.end()}, out, err);
  if (args[0] == "window") return runWindow({args.begin() + 1, args.end()}, out, err);
  // The message and the usage go to standard error, so a caller reading standard output gets
  // nothing from a mistyped command.
  err << "velisk: unknown command: " << args[0] << "\n" << kUsage;
  return 2;
}

}  // namespace velisk::host
