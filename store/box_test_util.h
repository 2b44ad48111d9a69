// For tests of the box store: an in-memory data folder (behind the
// fault-injecting file system), hand-moved timers, local storage and the
// start of an ActiveBox on them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "store/active_box.h"
#include "store/box_store.h"
#include "store/data_folder.h"
#include "store/fault_file_system.h"
#include "store/local_storage.h"
#include "store/timers.h"

namespace velisk::store {

inline constexpr double kTestStartMs = 1.7e12;  // 2023-11-14

// One device: its files, clock, storage and save status. Several boxes may
// be started on one device (two windows on the same files).
struct TestDevice {
  explicit TestDevice(FileSystem* base = nullptr)
      : memory(base ? nullptr : newMemoryFileSystem()),
        fs(base ? base : memory.get()),
        timers(kTestStartMs) {
    EXPECT_TRUE(fs.makeFolders("/data").isOk());
    EXPECT_TRUE(storageFs->makeFolders("/data").isOk());
    storage = FileLocalStorage::open(storageFs.get(), localStoragePath("/data"), wallNow());
  }

  std::chrono::system_clock::time_point wallNow() const {
    return std::chrono::system_clock::time_point(
        std::chrono::milliseconds(static_cast<std::int64_t>(timers.nowMs())));
  }

  model::ModelEnv modelEnv() {
    return model::ModelEnv{[this] { return ++random; }, [this] { return timers.nowMs(); }};
  }

  // A store on this device's files with its own save status.
  std::unique_ptr<DesktopBoxStore> newStore(SaveStatusBoard* board) {
    return std::make_unique<DesktopBoxStore>(&fs, boxPath(), &timers, board);
  }

  Result<std::unique_ptr<ActiveBox>> startBox(DesktopBoxStore* store, bool withStorage = true,
                                              const i18n::Catalogue* catalogue = nullptr) {
    ActiveBoxEnv env;
    env.store = store;
    env.catalogue = catalogue;
    env.storage = withStorage ? storage.get() : nullptr;
    env.modelEnv = modelEnv();
    env.today = [](double) { return std::string("2026-12-20"); };
    return ActiveBox::start(std::move(env));
  }

  static std::string boxPath() { return defaultBoxPath("/data"); }

  std::unique_ptr<FileSystem> memory;
  FaultInjectingFileSystem fs;
  ManualTimers timers;
  // Local storage keeps its own file system, so that faults of the box's
  // files leave it working.
  std::unique_ptr<FileSystem> storageFs = newMemoryFileSystem();
  std::uint64_t random = 0x5eed;
  std::unique_ptr<FileLocalStorage> storage;
};

// The id of the first scene of the Manuscript, depth first ("" when none).
inline std::string firstScene(const model::Project& project) {
  std::vector<std::string> stack = {project.rootId};
  while (!stack.empty()) {
    const model::Node* node = project.node(stack.back());
    stack.pop_back();
    if (!node) continue;
    if (node->isDoc()) return node->id;
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
      stack.push_back(*it);
    }
  }
  return "";
}

// Appends `text` at the end of doc `id`, as typing does.
inline void type(ActiveBox& box, const std::string& id, std::u16string_view text) {
  ASSERT_TRUE(box.lp().appendText(id, text).isOk());
  box.bumpText();
}

}  // namespace velisk::store
