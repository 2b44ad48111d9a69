// The `velisk` subcommands. Each capability adds its subcommand here as its
// area lands; all of them run on the same libraries as the application.
#include "host/cli.h"

#include <ostream>
#include <string_view>

#include "host/desktop_window.h"
#include "host/search_command.h"
#include "host/serve_command.h"
#include "host/version.h"
#include "store/active_box.h"
#include "store/data_folder.h"

namespace velisk::host {
namespace {

constexpr std::string_view kUsage =
    "usage: velisk [<command>] [options]\n"
    "\n"
    "Without a command, Velisk opens its window when a display is there and\n"
    "serves its interface on 127.0.0.1 otherwise.\n"
    "\n"
    "commands:\n"
    "  --version      print the version and exit\n"
    "  check          open the box and print its figures [--data-dir DIR] "
    "[FILE]\n"
    "  help           print this text\n"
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
  title.erase(0, title.find_first_not_of(" \t\n"));
  title.erase(title.find_last_not_of(" \t\n") + 1);
  return title == "Manuscript" ? "" : title;
}

void printFigures(const model::Project& project, const store::DerivedView& derived,
                  std::ostream& out) {
  std::string title = bookTitle(project);
  out << "title: " << (title.empty() ? "(none)" : title) << "\n"
      << "chapters: " << derived.chapters << "\n"
      << "scenes: " << derived.scenes << "\n"
      << "words: " << derived.manuscriptWords << "\n";
}

// `velisk check [--data-dir DIR] [FILE]`: opens the default box of the data
// folder as the application does (a new one when there is none), or reads
// the project file FILE without changing it, and prints its figures.
int runCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> dataFolderOption, file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == store::kDataFolderOption && i + 1 < args.size()) {
      dataFolderOption = args[++i];
    } else if (!args[i].empty() && args[i][0] != '-' && !file) {
      file = args[i];
    } else {
      err << "velisk check: unexpected argument: " << args[i] << "\n";
      return 2;
    }
  }
  auto fs = store::newPosixFileSystem();
  store::TimerQueue timers;
  store::SaveStatusBoard status;
  if (file) {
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
  auto storage = store::FileLocalStorage::open(fs.get(), store::localStoragePath(*data),
                                               std::chrono::system_clock::now());
  store::DesktopBoxStore boxes(fs.get(), store::defaultBoxPath(*data), &timers, &status);
  store::ActiveBoxEnv env;
  env.store = &boxes;
  env.storage = storage.get();
  auto box = store::ActiveBox::start(std::move(env));
  if (!box.isOk()) {
    err << "velisk check: cannot open the box: " << box.status().message() << "\n";
    return 1;
  }
  out << "box: " << boxes.boxPath() << "\n";
  printFigures(*(*box)->project(), *(*box)->derived(), out);
  const auto& opening = (*box)->opening();
  switch (opening.outcome) {
    case store::OpenOutcome::kOpened:
      out << "open: opened\n";
      break;
    case store::OpenOutcome::kNew:
      out << "open: new box\n";
      break;
    case store::OpenOutcome::kUnreadableMovedAside:
      out << "open: unreadable (" << opening.problem.message() << "), kept as";
      for (const std::string& path : opening.movedAside) out << " " << path;
      out << "; new box\n";
      break;
  }
  Status closed = (*box)->close();
  out << "save: " << store::saveStateName(status.current().state) << "\n";
  if (!closed.isOk()) err << "velisk check: " << closed.message() << "\n";
  return status.current().state == store::SaveState::kSaved ? 0 : 1;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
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
  if (args[0] == "check") return runCheck({args.begin() + 1, args.end()}, out, err);
  if (args[0] == "search") return runSearch({args.begin() + 1, args.end()}, out, err);
  if (args[0] == "replace") return runReplace({args.begin() + 1, args.end()}, out, err);
  if (args[0] == "serve") return runServe({args.begin() + 1, args.end()}, out, err);
  if (args[0] == "window") return runWindow({args.begin() + 1, args.end()}, out, err);
  err << "velisk: unknown command: " << args[0] << "\n" << kUsage;
  return 2;
}

}  // namespace velisk::host
