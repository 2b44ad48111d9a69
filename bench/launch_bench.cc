// Benchmarks of the core's part of a launch on the generated novel at 25,
// 300 and 600 scenes (50,000, 600,000 and 1.2 million words): the project as
// the page first receives it, its outline (no texts) and whole (every text),
// each built and written as JSON, and every text as the page then asks for
// them, 64 docs at a time. Their times should grow with the book, linearly.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/open_box.h"
#include "inputs.h"
#include "model/markup.h"
#include "model/project_model.h"

namespace velisk::bench {
namespace {

constexpr int kScenesPerChapter = 10;
constexpr std::size_t kChunkDocs = 64;

struct LaunchBook {
  model::ProjectPtr project;
  std::vector<std::string> scenes;
};

// The novel's first `scenes` scenes, in chapters of ten.
const LaunchBook& book(int scenes) {
  static std::map<int, std::unique_ptr<LaunchBook>> books;
  auto& made = books[scenes];
  if (made) return *made;
  made = std::make_unique<LaunchBook>();
  static const std::vector<Scene> novel = makeNovel();
  auto box = model::ProjectModel::create();
  std::string chapter;
  for (int i = 0; i < scenes; ++i) {
    if (i % kScenesPerChapter == 0) chapter = *box->addFolder(box->rootId(), "Chapter");
    const Scene& scene = novel[static_cast<std::size_t>(i) % novel.size()];
    made->scenes.push_back(*box->addDoc(chapter, "Scene " + std::to_string(i + 1), scene.text));
  }
  made->project = box->toProject();
  return *made;
}

void projectJson(benchmark::State& state, host::ProjectTexts texts) {
  const LaunchBook& b = book(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string json = host::projectToJson(*b.project, texts).dump();
    bytes = json.size();
    benchmark::DoNotOptimize(json);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_ProjectOutline(benchmark::State& state) {
  projectJson(state, host::ProjectTexts::kOutline);
}
BENCHMARK(BM_ProjectOutline)->Arg(25)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_ProjectWhole(benchmark::State& state) { projectJson(state, host::ProjectTexts::kWhole); }
BENCHMARK(BM_ProjectWhole)->Arg(25)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

// Every text written as text.get answers them, 64 docs at a time.
void BM_TextsInChunks(benchmark::State& state) {
  const LaunchBook& b = book(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (std::size_t at = 0; at < b.scenes.size(); at += kChunkDocs) {
      host::Json texts = host::Json::object();
      for (std::size_t i = at; i < std::min(b.scenes.size(), at + kChunkDocs); ++i) {
        const model::Node* node = b.project->node(b.scenes[i]);
        texts[node->id] = host::Json{{"content", model::utf16ToUtf8(node->content)}, {"rev", 0}};
      }
      benchmark::DoNotOptimize(host::Json{{"texts", std::move(texts)}}.dump());
    }
  }
}
BENCHMARK(BM_TextsInChunks)->Arg(25)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velisk::bench

BENCHMARK_MAIN();
