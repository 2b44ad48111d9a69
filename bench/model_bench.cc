// Benchmarks of the document model on the generated novel (300 scenes of 2,000
// words typed as small appends, one commit each): the view after a keystroke
// and after a structural change, word counts, emphasis spans, checkpoints, past
// views and the word diff.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "inputs.h"
#include "model/markup.h"
#include "model/project_model.h"
#include "model/word_count.h"
#include "model/word_diff.h"

namespace velisk::bench {
namespace {

using model::ProjectModel;

// Times the document model's operations, nearly all of them on one shared book. The first call of
// novelBook() types the novel into a ProjectModel and later calls hand out the same Book, so the
// keystrokes, titles and checkpoints of one benchmark stay in the model for those that run after
// it. Benchmarks that only read texts take a view with toProject(), directly or through the copies
// bookTexts() makes. The word diff uses made-up words and leaves the book alone.
struct Book {
  std::unique_ptr<ProjectModel> model;
  std::vector<std::string> scenes;
  std::string firstHalfCheckpoint;
};

// The novel typed into a box: 30 chapters of 10 scenes, each scene typed as its
// appends with one commit each; a checkpoint is marked halfway.
Book& novelBook() {
  // The initializer of the static runs once, so the typing falls in the setup of whichever
  // benchmark asks first, ahead of its timed loop. The Book is never deleted.
  static Book* book = [] {
    auto* b = new Book;
    b->model = ProjectModel::create();
    std::vector<Scene> novel = makeNovel();
    std::string chapter;
    for (std::size_t i = 0; i < novel.size(); ++i) {
      if (i % 10 == 0) chapter = *b->model->addFolder(b->model->rootId(), "Chapter");
      std::string scene = *b->model->addDoc(chapter, "Scene");
      b->scenes.push_back(scene);
      std::size_t at = 0;
      // Each length cuts the next slice at the running offset: lengths 3 and 5 append units 0 to
      // 2, then 3 to 7.
      for (std::uint8_t length : novel[i].appendLengths) {
        (void)b->model->appendText(scene, std::u16string_view(novel[i].text).substr(at, length));
        at += length;
      }
      // Runs after scene i is typed: with 300 scenes i is 150, so the checkpoint holds 151 scenes,
      // the last one opening the sixteenth chapter.
      if (i == novel.size() / 2) b->firstHalfCheckpoint = *b->model->markCheckpoint("half", 1);
    }
    // Builds a view during setup, so that no benchmark times the first toProject() of this model.
    b->model->toProject();
    return b;
  }();
  return *book;
}

void BM_ToProjectAfterKeystroke(benchmark::State& state) {
  Book& book = novelBook();
  std::size_t k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Moves on one scene per iteration and wraps at the end, which spreads the inserts over the
    // book instead of growing a single text.
    const std::string& scene = book.scenes[k++ % book.scenes.size()];
    (void)book.model->insertText(scene, 0, u"x");
    state.ResumeTiming();
    benchmark::DoNotOptimize(book.model->toProject());
  }
}
BENCHMARK(BM_ToProjectAfterKeystroke)->Unit(benchmark::kMicrosecond);

void BM_ToProjectFullRebuild(benchmark::State& state) {
  Book& book = novelBook();
  int n = 0;
  for (auto _ : state) {
    // The clock stops for the edit, so only toProject() is measured. The rising n makes each title
    // differ from the one before it.
    state.PauseTiming();
    (void)book.model->setTitle(book.scenes[0], "Scene " + std::to_string(n++));
    state.ResumeTiming();
    benchmark::DoNotOptimize(book.model->toProject());
  }
}
BENCHMARK(BM_ToProjectFullRebuild)->Unit(benchmark::kMillisecond);

std::vector<std::u16string> bookTexts() {
  Book& book = novelBook();
  model::ProjectPtr view = book.model->toProject();
  std::vector<std::u16string> texts;
  for (const std::string& id : book.scenes) texts.push_back(view->node(id)->content);
  return texts;
}

void BM_CountWordsWholeBookCold(benchmark::State& state) {
  std::vector<std::u16string> texts = bookTexts();
  for (auto _ : state) {
    std::int64_t total = 0;
    for (const std::u16string& text : texts) total += model::countWords(text);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_CountWordsWholeBookCold)->Unit(benchmark::kMillisecond);

void BM_CountWordsWholeBookWarm(benchmark::State& state) {
  Book& book = novelBook();
  model::ProjectPtr view = book.model->toProject();
  model::WordCounter counter;
  auto countAll = [&] {
    std::int64_t total = 0;
    for (const std::string& id : book.scenes) {
      model::NodePtr node = view->nodePtr(id);
      total += counter.sceneWordCount(id, node->content, node);
    }
    return total;
  };
  // Runs the counter over the book once before timing. The timed calls then pass the same ids,
  // texts and nodes of one unchanged view, and still include the node lookups.
  countAll();
  for (auto _ : state) benchmark::DoNotOptimize(countAll());
}
BENCHMARK(BM_CountWordsWholeBookWarm)->Unit(benchmark::kMicrosecond);

void BM_EmphasisSpansWholeBook(benchmark::State& state) {
  std::vector<std::u16string> texts = bookTexts();
  for (auto _ : state) {
    std::size_t spans = 0;
    for (const std::u16string& text : texts) spans += model::emphasisSpans(text).size();
    benchmark::DoNotOptimize(spans);
  }
}
BENCHMARK(BM_EmphasisSpansWholeBook)->Unit(benchmark::kMillisecond);

void BM_MarkCheckpoint(benchmark::State& state) {
  Book& book = novelBook();
  // Starts above the 1 given to the halfway checkpoint and rises by one per call.
  double at = 10;
  for (auto _ : state) benchmark::DoNotOptimize(book.model->markCheckpoint("bench", at++, true));
}
BENCHMARK(BM_MarkCheckpoint)->Unit(benchmark::kMicrosecond);

void BM_ProjectAtFirstHalf(benchmark::State& state) {
  Book& book = novelBook();
  for (auto _ : state) benchmark::DoNotOptimize(book.model->projectAt(book.firstHalfCheckpoint));
}
BENCHMARK(BM_ProjectAtFirstHalf)->Unit(benchmark::kMillisecond);

// Two 5,000-word versions of a scene, every twentieth word changed.
void BM_WordDiff5000Words5Percent(benchmark::State& state) {
  Rng rng(7);
  std::u16string past, present;
  for (int i = 0; i < 5000; ++i) {
    std::u16string word;
    // The word's length n is drawn once, in the loop's initializer; drawing it in the condition
    // would change the limit at each letter.
    for (std::uint32_t k = 0, n = 2 + rng.below(7); k < n; ++k) {
      word.push_back(char16_t(u'a' + rng.below(26)));
    }
    past += word + u" ";
    // Replaces words 7, 27, 47 and so on in the present text only: 250 of 5,000, the 5 percent of
    // the name.
    present += (i % 20 == 7 ? u"changed" : word) + u" ";
  }
  for (auto _ : state) benchmark::DoNotOptimize(model::wordDiff(past, present));
}
BENCHMARK(BM_WordDiff5000Words5Percent)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velisk::bench

BENCHMARK_MAIN();
