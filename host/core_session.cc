// CoreSession: the data folder, local storage, methods and core thread.
#include "host/core_session.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "host/command_methods.h"
#include "host/core_methods.h"
#include "host/dialogs.h"
#include "host/fs_methods.h"
#include "host/meta_methods.h"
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
    "project.",   "text.",    "topic.",  "save.",  "cmd.",    "edit.", "versions.",
    "snapshots.", "reading.", "recurs.", "shell.", "binder.", "node.", "search."};

}  // namespace

Result<std::unique_ptr<CoreSession>> CoreSession::open(const std::optional<std::string>& dataDir,
                                                       std::ostream& warnings) {
  Result<std::string> folder = store::resolveDataFolder(dataDir, store::processEnvironment());
  if (!folder) return Status::notFound("no data folder: " + folder.status().message());
  std::unique_ptr<CoreSession> session(new CoreSession());
  session->dataFolder_ = *folder;
  session->fs_ = store::newPosixFileSystem();
  VELISK_RETURN_IF_ERROR(session->fs_->makeFolders(*folder));
  session->storage_ = store::FileLocalStorage::open(
      session->fs_.get(), store::localStoragePath(*folder), std::chrono::system_clock::now());
  if (!session->storage_->loadStatus()) {
    warnings << "preferences start empty: " << session->storage_->loadStatus().message() << "\n";
  }
  addCoreMethods(session->dispatcher_, session->storage_.get());
  store::EnvironmentLookup environment = store::processEnvironment();
  std::error_code error;
  std::string absoluteFolder = std::filesystem::absolute(*folder, error).string();
  if (error) absoluteFolder = *folder;
  session->fileAccess_ = std::make_unique<FileAccessPolicy>(FileAccessRoots{
      absoluteFolder, desktopDownloadFolder(environment), environment("HOME").value_or("")});
  addFsMethods(session->dispatcher_, session->fileAccess_.get(), absoluteFolder, environment);
  addNoDialogMethods(session->dispatcher_);
  addNoProjectFileMethods(session->dispatcher_);
  session->core_ = std::make_unique<EventLoop>();
  CoreSession* s = session.get();
  s->core_->post([s] {
    auto box = OpenBox::open(s->fs_.get(), s->storage_.get(), s->dataFolder_, s->core_.get());
    if (!box) {
      for (const char* prefix : kBoxMethodPrefixes)
        s->dispatcher_.refusePrefix(prefix, box.status());
      return;
    }
    s->box_ = std::move(*box);
    s->publisher_ = std::make_unique<BoxPublisher>(s->box_.get(), &s->peers_, &s->topics_);
    addBoxMethods(s->dispatcher_, s->box_.get(), s->publisher_.get(), &s->topics_);
    addVersionMethods(s->dispatcher_, s->box_.get(), &s->topics_);
    s->binder_ = std::make_unique<BinderPublisher>(s->box_.get(), &s->peers_, s->storage_.get());
    s->publisher_->addListener([s] { s->binder_->publish(); });
    addBinderMethods(s->dispatcher_, s->binder_.get());
    addReadingMethods(s->dispatcher_, s->box_.get());
    addShellMethods(s->dispatcher_, s->box_.get(), s->storage_.get(),
                    [] { return store::TimerQueue::systemNowMs(); });
    addCommandMethods(s->dispatcher_, s->box_.get(), s->storage_.get());
    addMetaMethods(s->dispatcher_, s->box_.get());
    addPassageMethods(s->dispatcher_, s->box_.get());
    addSearchMethods(s->dispatcher_, s->box_.get(), &s->peers_, s->core_.get(), s->storage_.get());
    defineStripTopic(&s->topics_, s->box_.get());
  });
  return session;
}

CoreSession::~CoreSession() { stop(); }

void CoreSession::stop() {
  if (!core_) return;
  core_->post([this] {
    binder_.reset();
    publisher_.reset();
    box_.reset();
  });
  core_->stop();
}

}  // namespace velisk::host
