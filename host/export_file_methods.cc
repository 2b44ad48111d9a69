// export.*: the writers behind the export panel's buttons, on the open box.
#include "host/export_file_methods.h"

#include <spawn.h>
#include <sys/wait.h>

#include "export/delivery.h"
#include "export/export_job.h"
#include "export/protect.h"
#include "host/params.h"

// Registers the export methods on a dispatcher and carries them out on the box that is open in the
// program. A delivery reads its JSON parameters into a request, makes the file from the present
// project or from a checkpoint's version, and puts it in the download folder. Failures travel back
// as a Status, and success as a JSON object. The other methods list the kinds, rate a password and
// open the folder. This variable is the process environment, which openFolder hands to the program
// it starts.
extern char** environ;

namespace velisk::host {
namespace {

// The file of a checkpoint's version, from the present (a past version shown
// would have to be left first: refused instead).
Result<exporter::ExportFile> versionFile(OpenBox* box, const std::string& id,
                                         const exporter::ExportRequest& request) {
  // Tested first, before the model is asked for anything, so a refusal leaves the box showing the
  // version it had.
  if (box->box().detached()) return Status::busy("return to the present to export a version");
  model::ProjectModel& model = box->box().lp();
  const model::CheckpointRecord* record = nullptr;
  for (const model::CheckpointRecord& c : model.listCheckpoints())
    if (c.id == id) record = &c;
  if (!record) return Status::notFound("unknown checkpoint: " + id);
  // The record is copied before projectAt runs, so makeVersionFile does not read through a pointer
  // into the checkpoint list after that call.
  const model::CheckpointRecord found = *record;
  Result<model::ProjectPtr> past = model.projectAt(id);
  if (!past) return past.status();
  return exporter::makeVersionFile(**past, found, request);
}

// Parameters are read one at a time and the first bad one ends the call, before anything is made.
// The file is complete in memory before the folder is used, so a failed export writes nothing
// there.
Result<Json> deliver(OpenBox* box, const std::string& folder, const exporter::FontFileReader& fonts,
                     const Json& params) {
  Result<std::string> kind = stringParam(params, "kind");
  if (!kind) return kind.status();
  Result<std::optional<std::string>> from = optionalString(params, "from");
  if (!from) return from.status();
  Result<std::optional<std::string>> content = optionalString(params, "content");
  if (!content) return content.status();
  Result<std::optional<std::string>> password = optionalString(params, "password");
  if (!password) return password.status();
  Result<std::vector<std::string>> selection = stringList(params, "selection");
  if (!selection) return selection.status();
  Result<std::optional<std::string>> language = optionalString(params, "language");
  if (!language) return language.status();
  // The values are matched by position, so their order must follow the fields of ExportRequest.
  // Missing optional strings become "livre" for the content and empty for the password and
  // language, while a missing "from" stays absent.
  exporter::ExportRequest request{*kind,
                                  *from,
                                  content->value_or("livre"),
                                  password->value_or(""),
                                  *selection,
                                  language->value_or("")};
  // A missing value or one that is not a boolean counts as false and is not reported. The type is
  // tested before get<bool>, which throws on another type.
  request.notesAsComments = params.contains("notesAsComments") &&
                            params["notesAsComments"].is_boolean() &&
                            params["notesAsComments"].get<bool>();
  request.fonts = fonts;
  Result<std::optional<std::string>> checkpoint = optionalString(params, "checkpoint");
  if (!checkpoint) return checkpoint.status();
  // A checkpoint goes through versionFile, which may refuse; without one the project is taken as
  // the box currently shows it.
  Result<exporter::ExportFile> file =
      *checkpoint ? versionFile(box, **checkpoint, request)
                  : exporter::makeExportFile(*box->box().project(), request);
  if (!file) return file.status();
  if (folder.empty()) return Status::notFound("no download folder");
  Result<std::string> name = exporter::deliverToFolder(folder, file->name, file->bytes);
  if (!name) return name.status();
  // "name" and "path" use the name that deliverToFolder answered, which can differ from the one
  // proposed when that was taken. "bytes" is the size of the file, not its content.
  return Json{{"name", *name},
              {"folder", folder},
              {"path", folder + "/" + *name},
              {"type", file->type},
              {"bytes", file->bytes.size()}};
}

Result<Json> passwordCheck(const Json& params) {
  Result<std::string> password = stringParam(params, "password");
  if (!password) return password.status();
  // Answers only the name of the weakness, so the password itself is not sent back.
  return Json{{"weakness", exporter::passwordWeaknessName(exporter::passwordWeakness(*password))}};
}

// Starts the desktop's opener on the folder, without a shell, and reaps it
// (xdg-open hands the folder to the file manager and returns).
Result<Json> openFolder(const std::string& folder) {
  if (folder.empty()) return Status::notFound("no download folder");
  // The argument array takes pointers to writable characters, so both strings are local copies
  // that live until the child has been waited for.
  std::string program = "xdg-open";
  std::string target = folder;
  // The null pointer ends the list. The folder is a single argument, so spaces in its path need no
  // quoting.
  char* argv[] = {program.data(), target.data(), nullptr};
  pid_t child = 0;
  // posix_spawnp returns the error number itself and does not report through errno, so any value
  // but 0 means no child was started and there is nothing to wait for.
  if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0)
    return Status::notFound("no program to open folders (xdg-open)");
  int status = 0;
  ::waitpid(child, &status, 0);
  // WEXITSTATUS has a meaning only after a normal exit, so that is tested first; a child ended by
  // a signal counts as a failure too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Status::ioError("the folder could not be opened: " + folder);
  return Json{{"folder", folder}};
}

}  // namespace

// The handlers keep `box` as a plain pointer, so it must stay alive as long as the dispatcher can
// call them. The folder and the font reader are copied into each handler that needs them, so the
// arguments may go away after this call.
void addExportFileMethods(Dispatcher& dispatcher, OpenBox* box, std::string downloadFolder,
                          exporter::FontFileReader fonts) {
  dispatcher.add("export.writers", [](const Json&) -> Result<Json> {
    Json kinds = Json::array();
    for (std::string_view kind : exporter::exportKinds()) kinds.push_back(kind);
    return Json{{"kinds", kinds}};
  });
  dispatcher.add("export.deliver", [box, downloadFolder, fonts](const Json& params) {
    return deliver(box, downloadFolder, fonts, params);
  });
  dispatcher.add("export.passwordCheck", [](const Json& params) { return passwordCheck(params); });
  dispatcher.add("export.openFolder",
                 [downloadFolder](const Json&) { return openFolder(downloadFolder); });
}

}  // namespace velisk::host
