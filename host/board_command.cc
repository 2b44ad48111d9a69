// The command-line board, over the same board core and commands as the window.
#include "host/board_command.h"

#include <optional>

#include "board/board.h"
#include "command_box.h"
#include "model/commands.h"
#include "model/synopsis.h"

namespace velisk::host {
namespace {

// Parses one board request, opens the box and either prints a folder's cards as tab-separated
// lines or applies one change and saves it. readOptions settles the action and its argument count,
// which lets change index the words without checking. A change goes through requireWritable, the
// command, bump and close in that order, and the save state after close helps decide the exit
// code. Bad arguments or a box that does not open give 2, later failures 1.
struct Options {
  std::optional<std::string> dataFolder;
  std::string action;              // "" lists the cards
  std::vector<std::string> words;  // the folder, or the action's arguments
};

// How many arguments each change takes.
std::optional<std::size_t> arity(const std::string& action) {
  if (action == "--still-true" || action == "--up" || action == "--down") return 1;
  if (action == "--synopsis" || action == "--drop") return 2;
  return std::nullopt;
}

// Options and words may come in any order. The first action found is the one kept: a second falls
// through to the "--" branch and is refused, as is a data folder option with no value after it.
Result<Options> readOptions(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == store::kDataFolderOption && i + 1 < args.size()) {
      options.dataFolder = args[++i];
    } else if (arity(args[i]) && options.action.empty()) {
      options.action = args[i];
    } else if (args[i].rfind("--", 0) == 0) {
      return Status::invalidArgument("unexpected argument: " + args[i]);
    } else {
      options.words.push_back(args[i]);
    }
  }
  // Without an action `wanted` is the count itself, so only the limit of one folder can fail. With
  // "--drop" and one word, `wanted` is 2 against 1 and the request is refused.
  std::size_t wanted = options.action.empty() ? options.words.size() : *arity(options.action);
  if (options.words.size() != wanted || (options.action.empty() && wanted > 1)) {
    return Status::invalidArgument("wrong number of arguments");
  }
  return options;
}

// Tabs part the fields and newlines the cards in list's output, so one inside a title or synopsis
// would break the line apart.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\t') c = ' ';
  }
  return text;
}

// A given node is checked before anything is printed, so an unknown one leaves `out` empty. With
// no node `selected` stays unset and boardFolder picks the folder.
int list(store::ActiveBox& box, const Options& options, std::ostream& out, std::ostream& err) {
  const model::Project& project = *box.project();
  std::optional<std::string> selected;
  if (!options.words.empty()) {
    if (!project.node(options.words[0])) {
      err << "velisk board: unknown node: " << options.words[0] << "\n";
      return 1;
    }
    selected = options.words[0];
  }
  std::string folder = board::boardFolder(project, selected, std::nullopt);
  out << "folder\t" << folder << "\n";
  for (const board::Card& card : board::cardsOf(project, *box.derived(), folder)) {
    out << card.id << "\t" << (card.folder ? "folder" : "scene") << "\t"
        << (card.title.empty() ? "(untitled)" : oneLine(card.title)) << "\t" << card.words << "\t"
        << card.state << "\t" << oneLine(card.synopsis) << "\n";
  }
  return 0;
}

// The change asked for; a refused move is an error carrying its message.
Status change(model::ProjectModel& model, const Options& options) {
  const std::vector<std::string>& w = options.words;
  if (options.action == "--still-true") return model::confirmSynopsis(model, w[0]);
  if (options.action == "--synopsis") {
    // Looked up first, so an unknown node is refused by name before setSynopsis is called.
    if (!model.toProject()->node(w[0])) return Status::notFound("unknown node: " + w[0]);
    return model::setSynopsis(model, w[0], w[1]);
  }
  // Only "--drop", "--up" and "--down" get this far, as arity admits five actions and two have
  // returned above. The last branch is therefore "--down".
  Result<model::CommandOutcome> outcome = options.action == "--drop"
                                              ? model::dropOnto(model, w[0], w[1])
                                          : options.action == "--up" ? model::moveUp(model, w[0])
                                                                     : model::moveDown(model, w[0]);
  if (!outcome.isOk()) return outcome.status();
  // A refused move comes back as a successful outcome with a message. Unless it became an error
  // here, runBoard would go on to save and could exit with 0 though nothing moved.
  if (outcome->message && outcome->message->key == "st_move_impossible") {
    return Status::invalidArgument("can't move there");
  }
  return Status::ok();
}

}  // namespace

int runBoard(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto options = readOptions(args);
  if (!options.isOk()) {
    err << "velisk board: " << options.status().message() << "\n";
    return 2;
  }
  CommandBox opened;
  if (Status status = openCommandBox(options->dataFolder, opened); !status.isOk()) {
    err << "velisk board: " << status.message() << "\n";
    return 2;
  }
  store::ActiveBox& box = *opened.box;
  if (options->action.empty()) {
    int code = list(box, *options, out, err);
    (void)box.close();
    return code;
  }
  // Asked before the change, so a box that cannot be written is left unedited.
  Status done = box.requireWritable();
  if (done.isOk()) done = change(box.lp(), *options);
  if (!done.isOk()) {
    err << "velisk board: " << done.message() << "\n";
    (void)box.close();
    return 1;
  }
  box.bump();
  // Closed before the state is printed, so the line shows where the save ended up.
  Status closed = box.close();
  out << "save: " << store::saveStateName(opened.status.current().state) << "\n";
  if (!closed.isOk()) {
    err << "velisk board: " << closed.message() << "\n";
    return 1;
  }
  // A close without error is not enough: a state other than kSaved still exits with 1, so scripts
  // can rely on 0.
  return opened.status.current().state == store::SaveState::kSaved ? 0 : 1;
}

}  // namespace velisk::host
