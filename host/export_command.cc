// `velisk export`: reading the box read-only, making the file, and writing it
// out or delivering it.
#include "host/export_command.h"

#include <istream>
#include <ostream>

#include "export/delivery.h"
#include "export/export_job.h"
#include "export/protect.h"
#include "host/file_access.h"
#include "host/font_files.h"
#include "i18n/catalogue.h"
#include "store/box_store.h"
#include "store/file_system.h"
#include "store/save_status.h"
#include "store/timers.h"

namespace velisk::host {
namespace {

// Turns a command line into an exported file and an exit code. runExport parses the arguments,
// opens the box through a file system that refuses changes, makes the file in memory and only then
// writes it out. Each step returns a Result, and the first failure ends the run with one message
// on the error stream, so nothing is written unless the whole file could be made. Writing the
// result uses a separate, unrestricted file system, because the read-only one would refuse it.
// This constant starts each message on the error stream.
constexpr std::string_view kCommand = "velisk export: ";

// The real file system with every change refused, so that opening the box
// for an export can never write to it (a journal it would create or repair,
// an unreadable file it would move aside).
class ReadOnlyFileSystem : public store::FileSystem {
 public:
  explicit ReadOnlyFileSystem(store::FileSystem* real) : real_(real) {}
  Result<std::string> readFile(const std::string& path) override { return real_->readFile(path); }
  Status writeFileAtomic(const std::string& path, std::string_view) override {
    return refused(path);
  }
  Status appendFile(const std::string& path, std::string_view) override { return refused(path); }
  Status truncateFile(const std::string& path, std::uint64_t) override { return refused(path); }
  // Syncing succeeds because it changes no content, and no write got through that would need to
  // reach the disk.
  Status syncFile(const std::string&) override { return Status::ok(); }
  Status rename(const std::string& from, const std::string&) override { return refused(from); }
  Status remove(const std::string& path) override { return refused(path); }
  Result<std::vector<std::string>> listFolder(const std::string& path) override {
    return real_->listFolder(path);
  }
  Status makeFolders(const std::string& path) override { return refused(path); }
  Result<bool> exists(const std::string& path) override { return real_->exists(path); }
  Result<std::uint64_t> fileSize(const std::string& path) override { return real_->fileSize(path); }
  Status syncFolder(const std::string&) override { return Status::ok(); }

 private:
  static Status refused(const std::string& path) {
    return Status::ioError("read-only while exporting: " + path);
  }
  // Borrowed, not owned: the real file system must outlive this wrapper, as it does in openBox,
  // where it is declared first.
  store::FileSystem* real_;
};

// An empty optional means the option was not given, which openBox, readPassword, writeOut and
// makeFile each use to pick their default. The kind has no default, and parseOptions refuses to
// return without it.
struct Options {
  std::string kind;
  std::optional<std::string> dataDir, box, scope, output, passwordFile, checkpoint;
  std::string content = "livre";
  bool notesAsComments = false;
};

// The options, or the message of a usage error.
Result<Options> parseOptions(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Points at the field to fill for an option that takes a value and lands in an optional; null
    // sends the argument on to the other branches. An option given twice keeps its last value.
    std::optional<std::string>* slot = arg == store::kDataFolderOption ? &options.dataDir
                                       : arg == "--box"                ? &options.box
                                       : arg == "--scope"              ? &options.scope
                                       : arg == "-o"                   ? &options.output
                                       : arg == "--password-file"      ? &options.passwordFile
                                       : arg == "--checkpoint"         ? &options.checkpoint
                                                                       : nullptr;
    // An option that is the last argument has no value to take and falls through to the error: a
    // line ending in "-o" gives "unexpected argument: -o".
    if (slot && i + 1 < args.size()) {
      *slot = args[++i];
    } else if (arg == "--notes-as-comments") {
      options.notesAsComments = true;
    } else if (arg == "--content" && i + 1 < args.size()) {
      options.content = args[++i];
    } else if (!arg.empty() && arg[0] != '-' && options.kind.empty()) {
      // Only the first bare word is the kind. A second one finds the field filled and is reported
      // as unexpected.
      options.kind = arg;
    } else {
      return Status::invalidArgument("unexpected argument: " + arg);
    }
  }
  // Whether the kind is a known one is not checked here; an unknown kind fails later, when the
  // file is made, and so exits with 1 and not 2.
  if (options.kind.empty()) return Status::invalidArgument("which export? (a preset id)");
  if (options.dataDir && options.box)
    return Status::invalidArgument("--data-dir and --box cannot go together");
  if (options.content != "livre" && options.content != "synopsis" && options.content != "plan")
    return Status::invalidArgument("unknown content: " + options.content);
  return options;
}

// The box as it stands on disk, read without writing; an empty box when the
// data folder holds none yet.
Result<std::unique_ptr<model::ProjectModel>> openBox(const Options& options,
                                                     const store::EnvironmentLookup& environment) {
  // The store below gets pointers to the file system, timers and status board. Locals are
  // destroyed in reverse order, so declaring these first keeps them alive until the store is gone.
  auto real = store::newPosixFileSystem();
  ReadOnlyFileSystem fs(real.get());
  store::TimerQueue timers;
  store::SaveStatusBoard status;
  // A file named by --box is read directly, without looking for a data folder. A missing file is
  // then an error, unlike the default box further down, whose absence counts as an empty project.
  if (options.box) {
    store::DesktopBoxStore reader(&fs, *options.box, &timers, &status);
    return reader.openProjectFile(*options.box, model::ModelEnv::system());
  }
  Result<std::string> data = store::resolveDataFolder(options.dataDir, environment);
  if (!data.isOk()) return data.status();
  const std::string boxPath = store::defaultBoxPath(*data);
  Result<bool> present = fs.exists(boxPath);
  if (!present.isOk()) return present.status();
  // Someone who has not saved anything yet gets an empty project, which runExport then reports as
  // an empty export and not as a box that cannot be opened.
  if (!*present) return model::ProjectModel::create();
  store::DesktopBoxStore boxes(&fs, boxPath, &timers, &status);
  Result<store::LoadedBox> loaded =
      boxes.load(store::kDefaultBoxId, [] { return model::ProjectModel::create(); });
  // Only a plain kOpened is accepted. With another outcome the loaded model may not be what stands
  // on disk, so it is dropped for the fallback below.
  if (loaded.isOk() && loaded->outcome == store::OpenOutcome::kOpened)
    return std::move(loaded->model);
  // The journal could not be opened without writing: the snapshot alone.
  return boxes.openProjectFile(boxPath, model::ModelEnv::system());
}

// The password: the first line of the file, or of `in`.
Result<std::string> readPassword(const Options& options, std::istream& in) {
  std::string password;
  // The file is read whole and cut at the first line end. Without one, find gives npos and substr
  // keeps the entire text.
  if (options.passwordFile) {
    auto fs = store::newPosixFileSystem();
    Result<std::string> text = fs->readFile(*options.passwordFile);
    if (!text.isOk()) return text.status();
    password = text->substr(0, text->find('\n'));
  } else {
    std::getline(in, password);
  }
  // A line ending in CR LF leaves the CR behind, which would otherwise become part of the
  // password: "secret\r\n" has to give "secret".
  if (!password.empty() && password.back() == '\r') password.pop_back();
  // Covers an empty first line as well as input that is already at its end, where getline leaves
  // the string empty.
  if (password.empty()) return Status::invalidArgument("no password given");
  return password;
}

// Writes the file where -o says (replacing it, atomically) or delivers it.
Result<std::string> writeOut(const Options& options, const exporter::ExportFile& file,
                             const store::EnvironmentLookup& environment) {
  // The given path is used exactly and an existing file there is replaced. Without -o the file
  // goes to the download folder, where a taken name gets a number instead.
  if (options.output) {
    auto fs = store::newPosixFileSystem();
    VELISK_RETURN_IF_ERROR(fs->writeFileAtomic(*options.output, file.bytes));
    return *options.output;
  }
  const std::string folder = desktopDownloadFolder(environment);
  if (folder.empty()) return Status::notFound("no download folder (set HOME or use -o)");
  Result<std::string> name = exporter::deliverToFolder(folder, file.name, file.bytes);
  if (!name.isOk()) return name.status();
  // Uses the name deliverToFolder answered and not file.name, as the two differ when the name was
  // already taken.
  return folder + "/" + *name;
}

// The file of the box as it is, or as it was at --checkpoint.
Result<exporter::ExportFile> makeFile(model::ProjectModel& box, const Options& options,
                                      const exporter::ExportRequest& request) {
  if (!options.checkpoint) return exporter::makeExportFile(*box.toProject(), request);
  // Holds a copy of the matching record, so it stays valid after the loop over the list has ended.
  std::optional<model::CheckpointRecord> record;
  for (const model::CheckpointRecord& c : box.listCheckpoints())
    if (c.id == *options.checkpoint) record = c;
  if (!record) return Status::notFound("unknown checkpoint: " + *options.checkpoint);
  Result<model::ProjectPtr> past = box.projectAt(record->id);
  if (!past.isOk()) return past.status();
  return exporter::makeVersionFile(**past, *record, request);
}

}  // namespace

// Answers 0 on success, 2 for a usage error or an export with nothing in it, and 1 for other
// failures. `out` receives only the path of the written file; warnings and errors go to `err`, so
// a script can read the path on its own.
int runExport(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err, const store::EnvironmentLookup& environment) {
  Result<Options> options = parseOptions(args);
  if (!options.isOk()) {
    err << kCommand << options.status().message() << "\n";
    return 2;
  }
  Result<std::unique_ptr<model::ProjectModel>> box = openBox(*options, environment);
  if (!box.isOk()) {
    err << kCommand << "cannot open the box: " << box.status().message() << "\n";
    return 1;
  }
  exporter::ExportRequest request{options->kind, options->scope, options->content, {}, {}};
  request.notesAsComments = options->notesAsComments;
  request.fonts = embeddedFontReader();
  // The password is asked for only here, so other kinds never wait for input. It is read after the
  // box has opened, so a bad box is reported first.
  if (request.kind == "protected") {
    Result<std::string> password = readPassword(*options, in);
    if (!password.isOk()) {
      err << kCommand << password.status().message() << "\n";
      return 1;
    }
    request.password = std::move(*password);
    const exporter::PasswordWeakness weakness = exporter::passwordWeakness(request.password);
    // Weakness gives a warning only; the export goes on and can still exit with 0.
    if (weakness != exporter::PasswordWeakness::kStrong)
      err << kCommand << "warning: a weak password (" << exporter::passwordWeaknessName(weakness)
          << ")\n";
  }
  Result<exporter::ExportFile> file = makeFile(**box, *options, request);
  // The empty case is recognised by comparing the status message with kEmptyExport, so that
  // message must reach here unchanged. It has to be tested before the general failure below, which
  // would print the raw message and exit with 1.
  if (!file.isOk() && file.status().message() == exporter::kEmptyExport) {
    err << kCommand << i18n::Catalogue().lookup("export_issue_empty_export") << "\n";
    return 2;
  }
  if (!file.isOk()) {
    err << kCommand << file.status().message() << "\n";
    return 1;
  }
  Result<std::string> written = writeOut(*options, *file, environment);
  if (!written.isOk()) {
    err << kCommand << written.status().message() << "\n";
    return 1;
  }
  out << *written << "\n";
  return 0;
}

}  // namespace velisk::host
