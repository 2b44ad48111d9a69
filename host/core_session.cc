// CoreSession: the data folder, local storage, methods and core thread.
#include "host/core_session.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "host/board_methods.h"
#include "host/command_methods.h"
#include "host/core_methods.h"
#include "host/dialogs.h"
#include "host/export_file_methods.h"
#include "host/export_methods.h"
#include "host/fs_methods.h"
#include "host/import_methods.h"
#include "host/meta_methods.h"
#include "host/outline_methods.h"
#include "host/passage_methods.h"
#include "host/project_files.h"
#include "host/reading_methods.h"
#include "host/search_methods.h"
#include "host/shell_methods.h"
#include "host/strip_topic.h"
#include "host/version_methods.h"
#include "store/data_folder.h"
#include "store/timers.h"

namespace velisk::host {
namespace {

// The families of methods that need the open box.
constexpr const char* kBoxMethodPrefixes[] = {
    "project.",   "text.",    "topic.",  "save.",   "cmd.",    "edit.", "versions.",
    "snapshots.", "reading.", "recurs.", "shell.",  "binder.", "node.", "export.",
    "backups.",   "review.",  "import.", "search.", "board."};

// Why the box did not open, as the page tells the writer: "newer" (a newer
// format), "permission", "quota" or "io" (a read failed), "other".
Json openFailureJson(const Status& why) {
  // Stays "other" for each status that is neither an unsupported version nor an I/O error. An I/O
  // error is sorted further, and falls back to "io" when it is neither a permission nor a quota
  // failure.
  std::string kind = "other";
  if (why.code() == StatusCode::kUnsupportedVersion) {
    kind = "newer";
  } else if (why.code() == StatusCode::kIOError) {
    store::IoFailure failure = store::classifyIoFailure(why);
    kind = failure == store::IoFailure::kPermission ? "permission"
           : failure == store::IoFailure::kQuota    ? "quota"
                                                    : "io";
  }
  return Json{{"kind", kind}, {"message", why.message()}};
}

}  // namespace

Result<std::unique_ptr<CoreSession>> CoreSession::open(const std::optional<std::string>& dataDir,
                                                       std::ostream& warnings,
                                                       exporter::FontFileReader fonts) {
  Result<std::string> folder = store::resolveDataFolder(dataDir, store::processEnvironment());
  if (!folder) return Status::notFound("no data folder: " + folder.status().message());
  std::unique_ptr<CoreSession> session(new CoreSession());
  session->dataFolder_ = *folder;
  session->fonts_ = std::move(fonts);
  session->fs_ = store::newPosixFileSystem();
  // Comes before the storage is opened, because the storage path is made from this folder.
  VELISK_RETURN_IF_ERROR(session->fs_->makeFolders(*folder));
  session->storage_ = store::FileLocalStorage::open(
      session->fs_.get(), store::localStoragePath(*folder), std::chrono::system_clock::now());
  // Preferences that cannot be loaded are only worth a warning; the session goes on without them.
  if (!session->storage_->loadStatus()) {
    warnings << "preferences start empty: " << session->storage_->loadStatus().message() << "\n";
  }
  addCoreMethods(session->dispatcher_, session->storage_.get());
  store::EnvironmentLookup environment = store::processEnvironment();
  // With an error code the path call reports failure instead of throwing, and the folder is then
  // used as it was given.
  std::error_code error;
  std::string absoluteFolder = std::filesystem::absolute(*folder, error).string();
  if (error) absoluteFolder = *folder;
  session->fileAccess_ = std::make_unique<FileAccessPolicy>(FileAccessRoots{
      absoluteFolder, desktopDownloadFolder(environment), environment("HOME").value_or("")});
  addFsMethods(session->dispatcher_, session->fileAccess_.get(), absoluteFolder, environment);
  // These refusals answer when a request reaches the dispatcher directly. A DialogRouter in front
  // of it handles the two dialog names first, so they are not reached there.
  addNoDialogMethods(session->dispatcher_);
  addNoProjectFileMethods(session->dispatcher_);
  session->dispatcher_.add("backups.pickFolder", [](const Json&) -> Result<Json> {
    return Status::invalidArgument(kNoDialogsText);
  });
  session->core_ = std::make_unique<EventLoop>();
  // The lambdas outlive this function and the unique_ptr is handed to the caller, so they hold the
  // plain pointer; the object itself does not move.
  CoreSession* s = session.get();
  // Added before the box is tried, so that its state can be asked whether or not it opens.
  addOpeningMethods(s);
  // The box is opened by the core loop, not here. This function can therefore succeed although the
  // box fails to open; that failure is kept in openFailure_ and read through "box.state".
  s->core_->post([s] { s->openDefaultBox(); });
  return session;
}

void CoreSession::addOpeningMethods(CoreSession* s) {
  s->dispatcher_.add("box.state", [s](const Json&) -> Result<Json> {
    if (s->box_) return Json{{"open", true}};
    return Json{{"open", false}, {"failure", openFailureJson(s->openFailure_)}};
  });
  // The empty answer says only that the request was taken. The outcome of the new attempt has to
  // be asked with "box.state"; with a box already open nothing is done.
  s->dispatcher_.add("box.retry", [s](const Json&) -> Result<Json> {
    // After this request's answer: the methods of the box are added then.
    if (!s->box_) s->core_->post([s] { s->openDefaultBox(); });
    return Json::object();
  });
}

// Runs once at the start and again for each retry, so it has to cope with what a failed attempt
// left behind. On failure it stores the reason and returns before any part that needs the box is
// built.
void CoreSession::openDefaultBox() {
  CoreSession* s = this;
  auto box = OpenBox::open(s->fs_.get(), s->storage_.get(), s->dataFolder_, s->core_.get());
  // Clears what an earlier failure refused. Without this the box methods would stay refused after
  // a successful retry; after another failure they are refused again with the new reason.
  s->dispatcher_.clearRefusals();
  if (!box) {
    s->openFailure_ = box.status();
    // Each call to these families is answered with the reason the box did not open. "box." is not
    // among them, so asking for the state and retrying still work.
    for (const char* prefix : kBoxMethodPrefixes) s->dispatcher_.refusePrefix(prefix, box.status());
    return;
  }
  s->openFailure_ = Status::ok();
  s->box_ = std::move(*box);
  // The publisher, the binder and the backups are all given the plain box pointer, so they are
  // built after the box and must go before it, as stop() does.
  s->publisher_ = std::make_unique<BoxPublisher>(s->box_.get(), &s->peers_, &s->topics_);
  addBoxMethods(s->dispatcher_, s->box_.get(), s->publisher_.get(), &s->topics_);
  addVersionMethods(s->dispatcher_, s->box_.get(), &s->topics_);
  s->binder_ = std::make_unique<BinderPublisher>(s->box_.get(), &s->peers_, s->storage_.get());
  // Ties the binder to the publisher: when the publisher tells its listeners, the binder publishes
  // too.
  s->publisher_->addListener([s] { s->binder_->publish(); });
  addBinderMethods(s->dispatcher_, s->binder_.get());
  addReadingMethods(s->dispatcher_, s->box_.get());
  addOutlineMethods(s->dispatcher_, s->box_.get());
  addBoardMethods(s->dispatcher_, s->box_.get(), s->storage_.get());
  addShellMethods(s->dispatcher_, s->box_.get(), s->storage_.get(),
                  [] { return store::TimerQueue::systemNowMs(); });
  addCommandMethods(s->dispatcher_, s->box_.get(), s->storage_.get());
  addMetaMethods(s->dispatcher_, s->box_.get());
  addPassageMethods(s->dispatcher_, s->box_.get());
  addExportMethods(s->dispatcher_, s->box_.get());
  addExportFileMethods(s->dispatcher_, s->box_.get(),
                       desktopDownloadFolder(store::processEnvironment()), s->fonts_);
  defineStripTopic(&s->topics_, s->box_.get());
  s->backups_ = std::make_unique<BoxBackups>(
      s->box_.get(), s->fs_.get(), s->storage_.get(), s->dataFolder_, backupWriters(),
      [] { return std::chrono::system_clock::now(); }, &std::cerr);
  // The flag is read each time the question is asked, so a value set after the box opened still
  // counts.
  s->backups_->offerFolderPicking([s] { return s->folderDialogs_.load(); });
  s->backups_->atStart();
  addBackupMethods(s->dispatcher_, s->backups_.get());
  addImportMethods(s->dispatcher_, s->box_.get(), s->fileAccess_.get(), &s->peers_,
                   s->storage_.get());
  addSearchMethods(s->dispatcher_, s->box_.get(), &s->peers_, s->core_.get(), s->storage_.get());
}

// A destructor cannot report the outcome, so an owner who wants to know whether the box was saved
// calls stop() first.
CoreSession::~CoreSession() { (void)stop(); }

namespace {

// What the writer is told when the box could not be saved on closing.
Status unsavedOutcome(const Status& closed, bool pendingKept) {
  // Builds the text from the close error and from whether the changes were kept elsewhere, so the
  // writer learns if they will come back.
  std::string text = "the box could not be saved (" + closed.message() + "); ";
  text += pendingKept
              ? "its unsaved changes are kept in local storage and come back at the next start"
              : "its unsaved changes could not be kept either";
  return Status::ioError(text);
}

}  // namespace

Status CoreSession::stop() {
  // There is no loop when open() gave up early, for instance because the folder could not be made;
  // then nothing was started that needs closing.
  if (!core_) return stopped_;
  // The parts are taken down on the core loop, where they were also built.
  core_->post([this] {
    // Today's backup is brought up to date on leaving, before the box closes.
    if (backups_) backups_->onLeave();
    backups_.reset();
    binder_.reset();
    publisher_.reset();
    // A box that never opened has nothing to save, and stopped_ keeps its value.
    if (!box_) return;
    Status closed = box_->close();
    // pendingKept() is asked after the close has failed and before the box is destroyed, since it
    // is the box that knows.
    if (!closed) stopped_ = unsavedOutcome(closed, box_->pendingKept());
    box_.reset();
  });
  core_->stop();
  // Read after the loop has stopped, because the posted step is what writes it.
  return stopped_;
}

}  // namespace velisk::host
