// Writes a data folder whose default box holds the generated novel: chapters
// of ten scenes of about 2,000 words, for the interface's benchmarks (the
// editor and the binder on a book of a real size). With --typed each scene
// is typed as its appends of 1 to 10 characters, one commit each, and a
// checkpoint is marked after each chapter: a box with a writer's history.
// usage: make_novel_box DATA_DIR [--scenes N] [--language CODE] [--typed 1]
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

// The scene typed as its appends, one commit each.
void typeScene(model::ProjectModel* box, const std::string& doc,
               const velisk::bench::Scene& scene) {
  std::size_t at = 0;
  for (std::uint8_t length : scene.appendLengths) {
    (void)box->appendText(doc, std::u16string_view(scene.text).substr(at, length));
    at += length;
  }
}

std::unique_ptr<model::ProjectModel> novelBox(int scenes, const std::string& language, bool typed) {
  auto box = model::ProjectModel::create();
  std::vector<velisk::bench::Scene> novel = velisk::bench::makeNovel();
  std::string chapter;
  for (int i = 0; i < scenes; ++i) {
    if (i % kScenesPerChapter == 0) {
      chapter =
          *box->addFolder(box->rootId(), "Chapter " + std::to_string(i / kScenesPerChapter + 1));
    }
    const velisk::bench::Scene& scene = novel[static_cast<std::size_t>(i) % novel.size()];
    std::string title = "Scene " + std::to_string(i + 1);
    if (!typed) {
      (void)box->addDoc(chapter, title, scene.text);
      continue;
    }
    typeScene(box.get(), *box->addDoc(chapter, title), scene);
    if ((i + 1) % kScenesPerChapter == 0 || i + 1 == scenes) {
      (void)box->markCheckpoint("chapter " + std::to_string(i / kScenesPerChapter + 1), i + 1.0);
    }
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
    std::fprintf(stderr,
                 "usage: make_novel_box DATA_DIR [--scenes N] [--language CODE] [--typed 1]\n");
    return 2;
  }
  std::string folder = argv[1];
  int scenes = velisk::bench::kScenes;
  std::string language;
  bool typed = false;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string_view option = argv[i];
    if (option == "--scenes") scenes = std::atoi(argv[i + 1]);
    if (option == "--language") language = argv[i + 1];
    if (option == "--typed") typed = std::string_view(argv[i + 1]) != "0";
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
  env.fallback = [&] { return novelBox(scenes, language, typed); };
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
