// Benchmarks of the reading view's summary on the generated novel (300
// scenes of about 2,000 words, 600,000 words in all; `--scenes` counts are
// the benchmark's argument): the whole summary after a keystroke in one
// scene (the recurring names, the length and the contents), and the first
// summary of a box. The length comes from the box's word counts, as in the
// core: made at opening, then kept up to date doc by doc.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "inputs.h"
#include "model/project_model.h"
#include "model/word_count.h"
#include "shell/reading_summary.h"
#include "shell/recurring_names.h"
#include "store/derived_view.h"

namespace velisk::bench {
namespace {

constexpr int kScenesPerChapter = 10;

struct ReadingBook {
  std::unique_ptr<model::ProjectModel> model;
  std::vector<std::string> scenes;
  shell::RecurrenceCache recurrences;
  store::DerivedViewBuilder counts;  // the box's word counts
  shell::CardLines cardLines;
};

std::unique_ptr<ReadingBook> makeBook(int scenes) {
  auto b = std::make_unique<ReadingBook>();
  b->model = model::ProjectModel::create();
  std::vector<Scene> novel = makeNovel();
  std::string chapter;
  for (int i = 0; i < scenes; ++i) {
    if (i % kScenesPerChapter == 0) chapter = *b->model->addFolder(b->model->rootId(), "Chapter");
    b->scenes.push_back(*b->model->addDoc(chapter, "Scene", novel[i % novel.size()].text));
  }
  return b;
}

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

shell::ReadingSummary summaryOf(ReadingBook& b, shell::RecurrenceCache& recurrences,
                                shell::CardLines& cardLines, const model::ProjectPtr& project) {
  store::DerivedViewPtr counts = b.counts.update(project);
  return shell::readingSummary(*project,
                               shell::readingLength(counts->manuscriptWords, counts->scenes),
                               recurrences.names(project), cardLines);
}

shell::ReadingSummary summaryOf(ReadingBook& b, const model::ProjectPtr& project) {
  return summaryOf(b, b.recurrences, b.cardLines, project);
}

// One keystroke in a scene, then the summary the reading view asks for.
void BM_ReadingSummaryAfterKeystroke(benchmark::State& state) {
  auto b = makeBook(static_cast<int>(state.range(0)));
  benchmark::DoNotOptimize(summaryOf(*b, b->model->toProject()));
  std::size_t k = 0;
  for (auto _ : state) {
    const std::string& scene = b->scenes[(k++ * 7) % b->scenes.size()];
    (void)b->model->insertText(scene, 0, u"Anna ");
    model::ProjectPtr project = b->model->toProject();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(summaryOf(*b, project));
    state.SetIterationTime(seconds(start));
  }
  state.counters["words"] = static_cast<double>(summaryOf(*b, b->model->toProject()).length.words);
}
BENCHMARK(BM_ReadingSummaryAfterKeystroke)
    ->Arg(75)
    ->Arg(150)
    ->Arg(300)
    ->Arg(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The first summary of a box: every scene read once for its names, the
// box's word counts made at its opening.
void BM_ReadingSummaryFirst(benchmark::State& state) {
  auto b = makeBook(static_cast<int>(state.range(0)));
  model::ProjectPtr project = b->model->toProject();
  b->counts.update(project);
  for (auto _ : state) {
    shell::RecurrenceCache recurrences;
    shell::CardLines cardLines;
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(summaryOf(*b, recurrences, cardLines, project));
    state.SetIterationTime(seconds(start));
  }
}
BENCHMARK(BM_ReadingSummaryFirst)
    ->Arg(150)
    ->Arg(300)
    ->Arg(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The first summary's parts alone, each on a fresh cache: the length counted
// afresh (what the box's word counts spare), the contents and the recurring
// names.
void BM_ReadingFirstPart(benchmark::State& state) {
  auto b = makeBook(static_cast<int>(state.range(0)));
  model::ProjectPtr project = b->model->toProject();
  for (auto _ : state) {
    model::WordCounter words;
    shell::RecurrenceCache recurrences;
    auto start = std::chrono::steady_clock::now();
    switch (state.range(1)) {
      case 0:
        benchmark::DoNotOptimize(shell::readingLength(*project, words));
        break;
      case 1:
        benchmark::DoNotOptimize(shell::readingContents(*project));
        break;
      default:
        benchmark::DoNotOptimize(recurrences.names(project));
    }
    state.SetIterationTime(seconds(start));
  }
  state.SetLabel(state.range(1) == 0 ? "length" : state.range(1) == 1 ? "contents" : "names");
}
BENCHMARK(BM_ReadingFirstPart)
    ->ArgsProduct({{600}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velisk::bench

BENCHMARK_MAIN();
