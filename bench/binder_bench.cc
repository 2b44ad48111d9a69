// Benchmarks of the binder's core side on a book of 500 scenes (50 chapters of
// 10, the generated novel's texts, one scene in five untitled): one keystroke's
// update (words of the derived view, binder cache, JSON of the changed rows),
// and a collapse that walks the tree again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "binder/binder.h"
#include "inputs.h"
#include "model/project_model.h"
#include "store/derived_view.h"

namespace velisk::bench {
namespace {

constexpr int kBookScenes = 500;
constexpr int kScenesPerChapter = 10;

struct BinderBook {
  std::unique_ptr<model::ProjectModel> model;
  std::vector<std::string> chapters;
  std::vector<std::string> scenes;
  store::DerivedViewBuilder figures;
  binder::BinderCache cache;
  binder::BinderInput input;

  // The input for the model's current view.
  binder::BinderInput& current() {
    input.project = model->toProject();
    input.figures = figures.update(input.project);
    return input;
  }
};

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

BinderBook& book() {
  static BinderBook* b = [] {
    auto* b = new BinderBook;
    b->model = model::ProjectModel::create();
    std::vector<Scene> novel = makeNovel();
    for (int i = 0; i < kBookScenes; ++i) {
      if (i % kScenesPerChapter == 0) {
        b->chapters.push_back(*b->model->addFolder(b->model->rootId(), "Chapter"));
      }
      std::string title = i % 5 == 0 ? "" : "Scene " + std::to_string(i + 1);
      b->scenes.push_back(
          *b->model->addDoc(b->chapters.back(), title, novel[i % novel.size()].text));
    }
    b->input.open = {b->scenes[0]};
    b->input.cursorScene = b->scenes[0];
    b->input.boxName = "Bench";
    b->cache.update(b->current());
    return b;
  }();
  return *b;
}

// One keystroke in a scene, as the core publishes it: the derived view's words,
// the binder update, and the JSON of the rows it reports. The model's edit and
// view are outside the timing (model_bench measures them). Timed by hand:
// pausing the benchmark's clock costs more than the work measured.
void BM_BinderKeystroke(benchmark::State& state) {
  BinderBook& b = book();
  std::size_t k = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    const std::string& scene = b.scenes[(k++ * 7) % b.scenes.size()];
    (void)b.model->insertText(scene, 0, u"x ");  // a new word: the row changes
    b.input.project = b.model->toProject();
    auto start = std::chrono::steady_clock::now();
    b.input.figures = b.figures.update(b.input.project);
    binder::BinderUpdate update = b.cache.update(b.input);
    nlohmann::json json = binder::rowsJson(*update.state, update.changedRows);
    benchmark::DoNotOptimize(json);
    state.SetIterationTime(seconds(start));
    rows += update.changedRows.size();
  }
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BinderKeystroke)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The binder update alone after a keystroke (figures already computed). The
// previous view and figures are released outside the timing: freeing the
// derived view's per-doc map is the store's cost, counted in BM_BinderKeystroke.
void BM_BinderCacheUpdateAfterKeystroke(benchmark::State& state) {
  BinderBook& b = book();
  std::size_t k = 0;
  for (auto _ : state) {
    const std::string& scene = b.scenes[(k++ * 7) % b.scenes.size()];
    (void)b.model->insertText(scene, 0, u"x ");
    store::DerivedViewPtr previous = b.input.figures;
    model::ProjectPtr previousProject = b.input.project;
    b.current();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(b.cache.update(b.input));
    state.SetIterationTime(seconds(start));
  }
}
BENCHMARK(BM_BinderCacheUpdateAfterKeystroke)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Collapsing or expanding a chapter: the tree is walked, rows of unchanged
// nodes are kept, the markers are recomputed.
void BM_BinderCollapseToggle(benchmark::State& state) {
  BinderBook& b = book();
  b.current();
  std::size_t k = 0;
  for (auto _ : state) {
    const std::string& chapter = b.chapters[k++ % b.chapters.size()];
    if (!b.input.collapsed.erase(chapter)) b.input.collapsed.insert(chapter);
    benchmark::DoNotOptimize(b.cache.update(b.input));
  }
}
BENCHMARK(BM_BinderCollapseToggle)->Unit(benchmark::kMicrosecond);

// The whole state as JSON (the first publication, or after a layout change).
void BM_BinderStateJson(benchmark::State& state) {
  BinderBook& b = book();
  binder::BinderStatePtr binderState = b.cache.update(b.current()).state;
  for (auto _ : state) benchmark::DoNotOptimize(binder::toJson(*binderState));
}
BENCHMARK(BM_BinderStateJson)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velisk::bench

BENCHMARK_MAIN();
