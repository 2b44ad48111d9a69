// Writes a data folder whose default box holds the generated novel: chapters
// of ten scenes of about 2,000 words, for the interface's benchmarks (the
// editor and the binder on a book of a real size).
// usage: make_novel_box DATA_DIR [--scenes N] [--language CODE]
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "inputs.h"
#include "model/project_model.h"
#include "store/active_box.h"
#include "store/box_store.h"
#include "store/data_folder.h"
#include "store/file_system.h"
#include "store/save_status.h"
#include "store/timers.h"

namespace {

using velisk::Status;
namespace model = velisk::model;
namespace store = velisk::store;

// Main creates the data folder and starts an ActiveBox over a DesktopBoxStore at that folder's
// default box path. The novel is not built up front: novelBox is handed over as the environment's
// fallback callback, which returns a finished ProjectModel. Success is printed only after the box
// has closed without an error, and each failure goes to stderr with exit code 1.
constexpr int kScenesPerChapter = 10;

std::unique_ptr<model::ProjectModel> novelBox(int scenes, const std::string& language) {
  auto box = model::ProjectModel::create();
  std::vector<velisk::bench::Scene> novel = velisk::bench::makeNovel();
  std::string chapter;
  for (int i = 0; i < scenes; ++i) {
    if (i % kScenesPerChapter == 0) {
      // Integer division numbers the chapters from 1: scene index 25 falls under the folder made
      // at index 20, which is 20 / 10 + 1, "Chapter 3". The returned id is kept for the next nine
      // scenes.
      chapter =
          *box->addFolder(box->rootId(), "Chapter " + std::to_string(i / kScenesPerChapter + 1));
    }
    // The index wraps, so asking for more scenes than the novel has reuses its texts: with 300
    // scenes, index 300 gets the text of index 0 under the title "Scene 301".
    const std::u16string& text = novel[static_cast<std::size_t>(i) % novel.size()].text;
    (void)box->addDoc(chapter, "Scene " + std::to_string(i + 1), text);
  }
  if (!language.empty()) {
    model::MetaPatch patch;
    patch.language = std::optional<std::string>(language);
    (void)box->setMeta(box->rootId(), patch);
  }
  return box;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_novel_box DATA_DIR [--scenes N] [--language CODE]\n");
    return 2;
  }
  std::string folder = argv[1];
  int scenes = velisk::bench::kScenes;
  std::string language;
  // Options are read as name and value pairs, so a last name without a value is not looked at.
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string_view option = argv[i];
    if (option == "--scenes") scenes = std::atoi(argv[i + 1]);
    if (option == "--language") language = argv[i + 1];
  }
  auto fs = store::newPosixFileSystem();
  if (Status made = fs->makeFolders(folder); !made) {
    std::fprintf(stderr, "make_novel_box: %s\n", made.message().c_str());
    return 1;
  }
  store::ManualTimers timers(store::TimerQueue::systemNowMs());
  store::SaveStatusBoard status;
  store::DesktopBoxStore boxes(fs.get(), store::defaultBoxPath(folder), &timers, &status);
  store::ActiveBoxEnv env;
  env.store = &boxes;
  // Captures by reference, which holds because scenes and language are locals of main that outlive
  // the box.
  env.fallback = [&] { return novelBox(scenes, language); };
  auto box = store::ActiveBox::start(std::move(env));
  if (!box) {
    std::fprintf(stderr, "make_novel_box: %s\n", box.status().message().c_str());
    return 1;
  }
  Status closed = (*box)->close();
  if (!closed) {
    std::fprintf(stderr, "make_novel_box: %s\n", closed.message().c_str());
    return 1;
  }
  std::printf("%s: %d scenes\n", folder.c_str(), scenes);
  return 0;
}
