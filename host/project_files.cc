// Project files: save as and open, each after its dialog.
#include "host/project_files.h"

#include <memory>
#include <string>

#include "model/slug.h"

namespace velisk::host {
namespace {

// The extension stands here without its dot; the suggested file name below adds ".tavlo" with one.
const FileFilter kProjectFilter{"tavlo", {"tavlo"}};

Status noBox() { return Status::notFound("no open box"); }

// Runs once a path has been chosen. The box is checked again, because it was last checked before
// the dialog was shown.
Result<Json> saveTo(OpenBox* open, store::FileSystem* fs, const std::string& path) {
  if (!open || !open->hasBox()) return noBox();
  crdt::Bytes bytes = open->box().lp().snapshot();
  // The view points into bytes without copying, so bytes must stay alive until the write returns.
  VELISK_RETURN_IF_ERROR(fs->writeFileAtomic(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  return Json{{"path", path}};
}

// Reads and decodes the whole file before the open box is touched, so an unreadable or damaged
// file ends in an error with the box as it was.
Result<Json> openFrom(OpenBox* open, BoxPublisher* publisher, store::FileSystem* fs,
                      const std::string& path) {
  if (!open || !open->hasBox() || !publisher) return noBox();
  Result<std::string> file = fs->readFile(path);
  if (!file) return file.status();
  auto model = store::decodeBox(*file, model::ModelEnv::system());
  if (!model) return model.status();  // nothing changes in the open box
  // The publisher gets the model and not the path, so the chosen file is only a source here and is
  // not written to.
  VELISK_RETURN_IF_ERROR(publisher->replaceModel(std::move(*model)));
  return Json{{"opened", path}};
}

}  // namespace

// Each method is a pair: one function builds the dialog request, the other takes the chosen path.
// The box is looked up through access on each call, not once at registration. fs is kept as a raw
// pointer and must outlive the router's use of it.
void addProjectFileMethods(DialogRouter& router, BoxAccess access, store::FileSystem* fs) {
  router.addPickMethod(
      "file.saveAs",
      {[box = access.box](const Json&) -> Result<DialogRequest> {
         OpenBox* open = box();
         // With no box the error is returned in place of a request.
         if (!open || !open->hasBox()) return noBox();
         DialogRequest request;
         request.save = true;
         request.filters = {kProjectFilter};
         request.defaultPath = model::bookSlug(*open->box().project()) + ".tavlo";
         return request;
       },
       [box = access.box, fs](const std::string& path) { return saveTo(box(), fs, path); }});
  router.addPickMethod("file.open", {[](const Json&) -> Result<DialogRequest> {
                                       DialogRequest request;
                                       request.filters = {kProjectFilter};
                                       return request;
                                     },
                                     [access, fs](const std::string& path) {
                                       return openFrom(access.box(), access.publisher(), fs, path);
                                     }});
}

// Registers the same two names with a fixed error, so callers are told about the dialogs instead
// of getting the dispatcher's "unknown method" answer.
void addNoProjectFileMethods(Dispatcher& dispatcher) {
  for (const char* method : {"file.saveAs", "file.open"}) {
    dispatcher.add(method, [](const Json&) -> Result<Json> {
      return Status::invalidArgument(kNoDialogsText);
    });
  }
}

}  // namespace velisk::host
