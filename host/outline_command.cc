// The command-line outline, over the same rules as the window's.
#include "host/outline_command.h"

#include <optional>

#include "command_box.h"
#include "model/markup.h"
#include "outline/outline.h"
#include "store/box_store.h"
#include "store/data_folder.h"
#include "store/derived_view.h"
#include "store/file_system.h"

namespace velisk::host {
namespace {

// An empty field means a listing; a change fills field, id and value together, so id and value
// count only when field is set.
struct Options {
  std::optional<std::string> dataFolder;
  bool columns = false;
  bool changed = false;
  // A change of a row's field: "--status" or "--include", with its id and value.
  std::string field;
  std::string id, value;
};

// Walks the arguments once, and an option that takes values moves i past them. With {"--status",
// "7@1", "draft"}, i goes from 0 to 2 and the loop ends. A last option short of its values matches
// no branch and is refused as unexpected, and so is a second change, since field is then already
// set.
Result<Options> readOptions(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A missing or empty folder name fails this test and ends in the error below, so an empty path
    // is never taken as the data folder.
    if (args[i] == store::kDataFolderOption && i + 1 < args.size() && !args[i + 1].empty()) {
      options.dataFolder = args[++i];
    } else if (args[i] == "--columns") {
      options.columns = true;
    } else if (args[i] == "--changed") {
      options.changed = true;
    } else if ((args[i] == "--status" || args[i] == "--include") && options.field.empty() &&
               i + 2 < args.size()) {
      options.field = args[i];
      options.id = args[++i];
      options.value = args[++i];
    } else {
      return Status::invalidArgument("unexpected argument: " + args[i]);
    }
  }
  // Conflicts are checked after the loop, so the order in which the options were given makes no
  // difference.
  if (options.columns && options.changed)
    return Status::invalidArgument("--changed lists the sequence only");
  if (options.field == "--include" && options.value != "yes" && options.value != "no")
    return Status::invalidArgument("--include takes yes or no");
  if (!options.field.empty() && (options.columns || options.changed))
    return Status::invalidArgument("a change lists nothing");
  return options;
}

std::string titleOr(const std::string& title) { return title.empty() ? "(untitled)" : title; }

// Prints one tab-separated line per row and returns how many, which runOutline turns into the exit
// code. Folders leave the include field blank but keep its tab, so the word count stays in the
// sixth place on each line.
std::size_t printColumns(const model::ProjectPtr& project, std::ostream& out) {
  store::DerivedViewBuilder builder;
  const std::vector<outline::ColumnRow> rows =
      outline::columnRows(*project, *builder.update(project), std::nullopt);
  for (const outline::ColumnRow& row : rows) {
    out << row.depth << "\t" << (row.folder ? "folder" : "scene") << "\t" << titleOr(row.title)
        << "\t" << row.status << "\t"
        << (row.folder     ? ""
            : row.included ? "include"
                           : "left out")
        << "\t" << row.words << "\n";
  }
  return rows.size();
}

// Prints chapters as headings and scenes as list items, and returns the number of entries. A
// chapter at depth 0 gets one "#", one at depth 1 gets two.
std::size_t printSequence(const model::Project& project, bool changed, std::ostream& out) {
  const outline::Sequence sequence = outline::sequence(project, std::nullopt, changed);
  for (const outline::SequenceEntry& e : sequence.entries) {
    if (e.entry.chapter) {
      out << std::string(static_cast<std::size_t>(e.entry.depth) + 1, '#') << " "
          << titleOr(e.displayTitle) << "\n";
      continue;
    }
    out << "- " << titleOr(e.displayTitle);
    const std::string text = model::utf16ToUtf8(e.entry.summary.text);
    // Only these two sources add text after the title; with another source the scene shows its
    // title alone.
    if (e.entry.summary.source == model::SummarySource::kSynopsis) out << ": " << text;
    if (e.entry.summary.source == model::SummarySource::kFirstSentence)
      out << ": (first sentence) " << text;
    if (e.state == "change") out << " [changed since]";
    out << "\n";
  }
  return sequence.entries.size();
}

// A row's status (blank removes it), or a scene's export switch ("yes"
// removes the field, "no" leaves the scene out), in one undoable commit.
Status changeField(model::ProjectModel& model, const Options& options) {
  const model::Node* node = model.toProject()->node(options.id);
  if (!node) return Status::notFound("unknown node: " + options.id);
  model::MetaPatch patch;
  if (options.field == "--status") {
    // Trimmed, as the window stores it.
    const std::size_t first = options.value.find_first_not_of(" \t\n");
    const std::size_t last = options.value.find_last_not_of(" \t\n");
    // A blank value has no first character to find, so the patch carries an empty optional, which
    // removes the status. For " draft " first is 1 and last is 5, so five characters are kept:
    // "draft".
    patch.status = first == std::string::npos
                       ? std::optional<std::string>()
                       : std::optional<std::string>(options.value.substr(first, last - first + 1));
  } else {
    // The export switch belongs to scenes, so a folder is refused before the model is touched.
    if (!node->isDoc()) return Status::invalidArgument("not a scene: " + options.id);
    // readOptions has let only "yes" and "no" through, so whatever is not "yes" here is "no".
    patch.includeInCompile =
        options.value == "yes" ? std::optional<bool>() : std::optional<bool>(false);
  }
  return model.setMeta(options.id, patch);
}

// Opens the box as the application does, makes the change, saves.
int runChange(const Options& options, std::ostream& out, std::ostream& err) {
  CommandBox opened;
  if (Status status = openCommandBox(options.dataFolder, opened); !status.isOk()) {
    err << "velisk outline: " << status.message() << "\n";
    return 1;
  }
  store::ActiveBox& box = *opened.box;
  // Writability is asked before the model is changed, and changeField is skipped when the answer
  // is an error.
  Status done = box.requireWritable();
  if (done.isOk()) done = changeField(box.lp(), options);
  // A refused change closes the box without the bump. The result of that close is dropped, so the
  // message shown is the one that explains the refusal.
  if (!done.isOk()) {
    err << "velisk outline: " << done.message() << "\n";
    (void)box.close();
    return 1;
  }
  // The bump follows a successful change and comes before the close, whose outcome is reported
  // below.
  box.bump();
  Status closed = box.close();
  // The state is read after the close so that it tells how the save ended; the line is printed
  // even when closing failed.
  out << "save: " << store::saveStateName(opened.status.current().state) << "\n";
  if (!closed.isOk()) err << "velisk outline: " << closed.message() << "\n";
  // Success needs both a clean close and the saved state; either one missing gives exit code 1.
  return closed.isOk() && opened.status.current().state == store::SaveState::kSaved ? 0 : 1;
}

}  // namespace

// Returns 2 for arguments it can't accept, 1 when the work fails or a listing has no rows, and 0
// otherwise. Errors go to err, so out holds only the listing or the save line.
int runOutline(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto options = readOptions(args);
  if (!options.isOk()) {
    err << "velisk outline: " << options.status().message() << "\n";
    return 2;
  }
  // A change leaves here because runChange opens the box its own way; the rest of the function
  // only lists.
  if (!options->field.empty()) return runChange(*options, out, err);
  Result<std::string> data =
      store::resolveDataFolder(options->dataFolder, store::processEnvironment());
  if (!data.isOk()) {
    err << "velisk outline: no data folder: " << data.status().message() << "\n";
    return 1;
  }
  auto fs = store::newPosixFileSystem();
  auto box = store::inspectBox(*fs, store::defaultBoxPath(*data), model::ModelEnv::system());
  if (!box.isOk()) {
    err << "velisk outline: cannot open the box: " << box.status().message() << "\n";
    return 1;
  }
  model::ProjectPtr project = box->model->toProject();
  const std::size_t listed = options->columns ? printColumns(project, out)
                                              : printSequence(*project, options->changed, out);
  // An empty listing exits with 1 although nothing is written to err, so a caller can't take 1
  // alone as a sign of an error message.
  return listed == 0 ? 1 : 0;
}

}  // namespace velisk::host
