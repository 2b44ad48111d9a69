// CoreSession: the data folder, local storage, methods and core thread.
#include "host/core_session.h"

#include <chrono>

#include "host/core_methods.h"
#include "store/data_folder.h"

namespace velisk::host {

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
  session->core_ = std::make_unique<EventLoop>();
  return session;
}

CoreSession::~CoreSession() { stop(); }

void CoreSession::stop() {
  if (core_) core_->stop();
}

}  // namespace velisk::host
