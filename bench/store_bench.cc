// Benchmarks of the box store on the generated novel with a long history: the
// flush after one keystroke (derived view, daily words, journal append, on an
// in-memory file system so the disk flush is left out), a compaction, and
// opening the box cold from its snapshot and 200 journal records.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inputs.h"
#include "model/project_model.h"
#include "store/active_box.h"
#include "store/box_store.h"
#include "store/file_system.h"
#include "store/save_status.h"
#include "store/timers.h"

namespace velisk::bench {
namespace {

constexpr char kBoxPath[] = "/data/tavlo/project.tavlo";

// The novel typed into a box: 30 chapters of 10 scenes, each scene typed as
// its appends with one commit each.
std::unique_ptr<model::ProjectModel> typedNovel(std::vector<std::string>* scenes) {
  auto model = model::ProjectModel::create();
  std::vector<Scene> novel = makeNovel();
  std::string chapter;
  for (std::size_t i = 0; i < novel.size(); ++i) {
    if (i % 10 == 0) chapter = *model->addFolder(model->rootId(), "Chapter");
    std::string scene = *model->addDoc(chapter, "Scene");
    scenes->push_back(scene);
    std::size_t at = 0;
    for (std::uint8_t length : novel[i].appendLengths) {
      (void)model->appendText(scene, std::u16string_view(novel[i].text).substr(at, length));
      at += length;
    }
  }
  return model;
}

// An open box on an in-memory file system, with a clock moved by hand.
struct Bench {
  std::unique_ptr<store::FileSystem> fs = store::newMemoryFileSystem();
  store::ManualTimers timers{1.7e12};
  store::SaveStatusBoard status;
  std::unique_ptr<store::DesktopBoxStore> boxes;
  std::unique_ptr<store::ActiveBox> box;
  std::vector<std::string> scenes;

  Bench() {
    (void)fs->makeFolders("/data/tavlo");
    boxes = std::make_unique<store::DesktopBoxStore>(fs.get(), kBoxPath, &timers, &status);
    auto model = std::make_shared<std::unique_ptr<model::ProjectModel>>(typedNovel(&scenes));
    store::ActiveBoxEnv env;
    env.store = boxes.get();
    env.fallback = [model] { return std::move(*model); };
    box = std::move(store::ActiveBox::start(std::move(env)).value());
  }
};

Bench& bench() {
  static Bench* b = new Bench;
  return *b;
}

void BM_FlushAfterKeystroke(benchmark::State& state) {
  Bench& b = bench();
  std::size_t k = 0;
  for (auto _ : state) {
    const std::string& scene = b.scenes[k++ % b.scenes.size()];
    (void)b.box->lp().insertText(scene, 0, u"x");
    b.box->bump();
    if (b.boxes->journalIncrements() > 150) {  // keep compactions out of the figure
      state.PauseTiming();
      (void)b.boxes->compact(b.box->lp());
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FlushAfterKeystroke)->Unit(benchmark::kMicrosecond);

void BM_Compaction(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) benchmark::DoNotOptimize(b.boxes->compact(b.box->lp()));
}
BENCHMARK(BM_Compaction)->Unit(benchmark::kMillisecond);

// Opens the box from a snapshot and 200 journal records, each iteration on a
// copy of the same two files.
void BM_OpenColdSnapshotAnd200Records(benchmark::State& state) {
  Bench& b = bench();
  (void)b.boxes->compact(b.box->lp());
  for (int i = 0; i < 199; ++i) {
    (void)b.box->lp().insertText(b.scenes[i % b.scenes.size()], 0, u"y");
    b.box->bump();
  }
  std::string snapshot = *b.fs->readFile(kBoxPath);
  std::string journal = *b.fs->readFile(b.boxes->journalPath());
  for (auto _ : state) {
    state.PauseTiming();
    auto fs = store::newMemoryFileSystem();
    (void)fs->makeFolders("/data/tavlo");
    (void)fs->writeFileAtomic(kBoxPath, snapshot);
    (void)fs->writeFileAtomic(b.boxes->journalPath(), journal);
    store::ManualTimers timers{1.7e12};
    store::SaveStatusBoard status;
    store::DesktopBoxStore boxes(fs.get(), kBoxPath, &timers, &status);
    store::ActiveBoxEnv env;
    env.store = &boxes;
    state.ResumeTiming();
    std::optional<Result<std::unique_ptr<store::ActiveBox>>> box =
        store::ActiveBox::start(std::move(env));
    benchmark::DoNotOptimize(box);
    state.PauseTiming();
    box.reset();  // closing compacts: not part of opening
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenColdSnapshotAnd200Records)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace velisk::bench

BENCHMARK_MAIN();
