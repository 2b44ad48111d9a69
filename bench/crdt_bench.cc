// crdt_bench: the engine's benchmarks (texts, cursors, trees, the novel, memory) on
// the inputs of inputs.h. Runs as a Google Benchmark program, or with --json-lines
// prints one {"measure","value","unit"} line per measure for bench/compare-loro.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "crdt/doc.h"
#include "inputs.h"

namespace velisk::bench {
namespace {

using crdt::Doc;

constexpr double kKiB = 1024.0;
constexpr double kMiB = 1024.0 * 1024.0;
// The documents that make edits use this peer; the import measures give their receiving copy peer
// 2.
constexpr crdt::PeerId kPeer = 1;
constexpr int kCursors = 1000;

// A measure that cannot be taken (an engine call failed); the runner reports it
// and goes on with the next measure.
struct MeasureFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void check(const Status& status, std::string_view what) {
  if (!status.isOk()) throw MeasureFailed(std::string(what) + ": " + status.toString());
}

template <typename T>
T take(Result<T> result, std::string_view what) {
  // Tested before value(), which would otherwise throw std::bad_variant_access; the runners catch
  // MeasureFailed, not that.
  if (!result.isOk()) throw MeasureFailed(std::string(what) + ": " + result.status().toString());
  return std::move(result.value());
}

// Times one call of `run` on the steady clock, which clock adjustments don't move. Callers assign
// results to variables declared outside the lambda, so destroying those results is not timed.
template <typename F>
double timeMs(F&& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Bytes the heap has handed out and not taken back (small blocks and mmapped ones).
double heapInUseBytes() {
  // Summed as doubles, so the difference of two readings can be negative without wrapping.
  const struct mallinfo2 info = mallinfo2();
  return double(info.uordblks) + double(info.hblkhd);
}

// ---- Fixtures: each input and document is built once, on first use. ----

const Trace& paperTrace() {
  // If take throws, the static stays uninitialized and the next call tries again, so each measure
  // that needs the trace reports the failure itself.
  static const Trace trace = [] {
    return take(loadTrace("automerge-paper"), "loading automerge-paper");
  }();
  return trace;
}

// The automerge-paper trace applied with one commit per splice, and the versions
// at 50% and 99% of its splices.
struct PaperDoc {
  std::unique_ptr<Doc> doc;
  crdt::Frontiers halfFrontiers;
  crdt::VersionVector last1Version;
};

// Replays the splices in order into the text "text". Both versions are recorded before the splice
// at their index is applied: with 1000 splices, halfFrontiers is the state after 500 and
// last1Version the state after 990, which leaves the last 10 for the tail export.
PaperDoc applyTrace(const Trace& trace) {
  PaperDoc out{std::make_unique<Doc>(kPeer), {}, {}};
  crdt::TextRef text = out.doc->text("text");
  const std::size_t half = trace.splices.size() / 2;
  const auto last1 = std::size_t(double(trace.splices.size()) * 0.99);
  for (std::size_t i = 0; i < trace.splices.size(); i++) {
    if (i == half) out.halfFrontiers = out.doc->frontiers();
    if (i == last1) out.last1Version = out.doc->version();
    const Splice& s = trace.splices[i];
    // The removal comes first and the insertion uses the same position, so a splice with both
    // replaces text in place. Empty halves are skipped.
    if (s.del > 0) check(text.remove(s.pos, s.del), "remove");
    if (!s.text.empty()) check(text.insert(s.pos, std::u16string_view(s.text)), "insert");
    out.doc->commit();
  }
  return out;
}

// Shared and mutable: paper.checkoutHalf moves this document to an older version and must bring it
// back, because the cursor fixtures read its current text.
PaperDoc& paperDoc() {
  static PaperDoc doc = applyTrace(paperTrace());
  return doc;
}

const crdt::Bytes& paperSnapshot() {
  static const crdt::Bytes bytes = paperDoc().doc->exportSnapshot();
  return bytes;
}

// Cursor positions spread evenly over the final text.
std::vector<std::uint32_t> cursorPositions() {
  // The product is widened to 64 bits because 999 times a length of 5,000,000 no longer fits in
  // 32. With a length of 5000 the positions are 0, 5, 10 up to 4995, so in a text that is not
  // empty they stay below its end.
  const std::uint32_t length = paperDoc().doc->text("text").lengthUtf16();
  std::vector<std::uint32_t> positions;
  for (int i = 0; i < kCursors; i++)
    positions.push_back(std::uint32_t(std::uint64_t(i) * length / kCursors));
  return positions;
}

std::vector<crdt::Cursor> createCursors(const std::vector<std::uint32_t>& positions) {
  const crdt::TextRef text = paperDoc().doc->text("text");
  std::vector<crdt::Cursor> cursors;
  cursors.reserve(positions.size());
  for (std::uint32_t p : positions) {
    std::optional<crdt::Cursor> cursor = text.cursorAt(p);
    if (!cursor) throw MeasureFailed("no cursor at " + std::to_string(p));
    cursors.push_back(std::move(*cursor));
  }
  return cursors;
}

const std::vector<Scene>& novel() {
  static const std::vector<Scene> scenes = makeNovel();
  return scenes;
}

// Types each scene into a text of its own, one commit per append. appendLengths splits the scene's
// text completely: lengths 4 and 7 insert at positions 0 and 4.
std::unique_ptr<Doc> typeNovel() {
  auto doc = std::make_unique<Doc>(kPeer);
  for (int s = 0; s < kScenes; s++) {
    const Scene& scene = novel()[std::size_t(s)];
    crdt::TextRef text = doc->text(sceneName(s));
    const std::u16string_view all(scene.text);
    std::uint32_t pos = 0;
    for (std::uint8_t n : scene.appendLengths) {
      check(text.insert(pos, all.substr(pos, n)), "novel insert");
      pos += n;
      doc->commit();
    }
  }
  return doc;
}

Doc& novelDoc() {
  static const std::unique_ptr<Doc> doc = typeNovel();
  return *doc;
}

const crdt::Bytes& novelSnapshot() {
  static const crdt::Bytes bytes = novelDoc().exportSnapshot();
  return bytes;
}

const TreeWork& treeWork() {
  static const TreeWork work = makeTreeWork();
  return work;
}

// parents and nodes are in creation order, so the indexes in TreeCreate and TreeMoveStep address
// them directly.
struct TreeDoc {
  std::unique_ptr<Doc> doc;
  std::vector<crdt::TreeId> parents;
  std::vector<crdt::TreeId> nodes;
};

// The parents, then each node with its data map, one commit per node.
TreeDoc createTree() {
  const TreeWork& work = treeWork();
  TreeDoc out{std::make_unique<Doc>(kPeer), {}, {}};
  crdt::TreeRef tree = out.doc->tree("tree");
  out.parents.reserve(work.parents);
  out.nodes.reserve(work.creates.size());
  for (std::uint32_t p = 0; p < work.parents; p++) {
    out.parents.push_back(take(tree.create(), "tree create"));
    out.doc->commit();
  }
  for (const TreeCreate& c : work.creates) {
    const crdt::TreeId node = take(tree.create(out.parents[c.parent]), "tree create");
    crdt::MapRef data = tree.data(node);
    check(data.set("title", c.title), "map set");
    check(data.set("words", double(c.words)), "map set");
    check(data.set("status", c.status), "map set");
    out.doc->commit();
    out.nodes.push_back(node);
  }
  return out;
}

const UpdateWork& updateWork() {
  static const UpdateWork work = makeUpdateWork();
  return work;
}

// ---- The measures ----

// One sample of a measure: milliseconds of its timed part (setup excluded), or a
// size for the size measures.
struct Measure {
  const char* key;
  const char* unit;
  // True when sample() returns milliseconds: medianOf then warms it up and repeats short samples.
  // A size is taken once per sample.
  bool timed;
  std::function<double()> sample;
};

// Building the list runs no measure and loads no fixture; that happens inside sample(). A filtered
// run therefore builds just the fixtures its own measures need.
std::vector<Measure> allMeasures() {
  std::vector<Measure> m;
  m.push_back({"paper.apply", "ms", true, [] {
                 // Declared outside the timed lambda, so freeing the finished document is left out
                 // of the time.
                 PaperDoc doc;
                 return timeMs([&] { doc = applyTrace(paperTrace()); });
               }});
  m.push_back(
      {"paper.snapshot", "KiB", false, [] { return double(paperSnapshot().size()) / kKiB; }});
  m.push_back({"paper.importRead", "ms", true, [] {
                 Doc copy(2);
                 std::u16string text;
                 // Covers the import up to a readable string; the comparison with the trace's
                 // recorded end text stays outside the timing.
                 const double ms = timeMs([&] {
                   take(copy.import(paperSnapshot()), "import snapshot");
                   text = copy.text("text").toU16String();
                 });
                 if (text != paperTrace().endContent) throw MeasureFailed("imported text differs");
                 return ms;
               }});
  m.push_back({"paper.exportTail", "ms", true, [] {
                 PaperDoc& paper = paperDoc();
                 crdt::Bytes bytes;
                 return timeMs([&] { bytes = paper.doc->exportUpdates(paper.last1Version); });
               }});
  m.push_back({"paper.exportTailSize", "KiB", false, [] {
                 PaperDoc& paper = paperDoc();
                 return double(paper.doc->exportUpdates(paper.last1Version).size()) / kKiB;
               }});
  m.push_back({"paper.checkoutHalf", "ms", true, [] {
                 PaperDoc& paper = paperDoc();
                 // Starts from the latest version even if an earlier sample failed before it could
                 // return there.
                 paper.doc->checkoutToLatest();
                 std::u16string text;
                 const double ms = timeMs([&] {
                   check(paper.doc->checkout(paper.halfFrontiers), "checkout");
                   text = paper.doc->text("text").toU16String();
                 });
                 // The other measures share this document and expect its latest version.
                 paper.doc->checkoutToLatest();
                 return ms;
               }});
  m.push_back({"paper.memory", "MiB", false, [] {
                 // The trace is loaded before the first heap reading, so its own memory is not
                 // counted. `doc` lives until the return value has been computed, so the second
                 // reading still includes it.
                 const Trace& trace = paperTrace();
                 const double before = heapInUseBytes();
                 const PaperDoc doc = applyTrace(trace);
                 return (heapInUseBytes() - before) / kMiB;
               }});
  m.push_back({"cursors.create", "ms", true, [] {
                 // Computing the positions also builds the paper document, which keeps both
                 // outside the timing.
                 const std::vector<std::uint32_t> positions = cursorPositions();
                 std::vector<crdt::Cursor> cursors;
                 return timeMs([&] { cursors = createCursors(positions); });
               }});
  m.push_back({"cursors.resolve", "ms", true, [] {
                 // Created once and reused by later samples, so resolving is all that is timed.
                 static const std::vector<crdt::Cursor> cursors = createCursors(cursorPositions());
                 const Doc& doc = *paperDoc().doc;
                 std::uint64_t sum = 0;
                 const double ms = timeMs([&] {
                   for (const crdt::Cursor& c : cursors) {
                     sum += take(doc.cursorPosition(c), "cursor position").position;
                   }
                 });
                 // Uses the sum, so the compiler cannot drop the loop as dead code.
                 benchmark::DoNotOptimize(sum);
                 return ms;
               }});
  m.push_back({"text.update", "ms", true, [] {
                 const UpdateWork& work = updateWork();
                 // Each sample needs a fresh document at the base text, because the updates carry
                 // it through all the versions in turn.
                 Doc doc(kPeer);
                 crdt::TextRef text = doc.text("text");
                 check(text.insert(0, std::u16string_view(work.base)), "insert");
                 doc.commit();
                 const double ms = timeMs([&] {
                   for (const std::u16string& v : work.versions) {
                     check(text.update(std::u16string_view(v)), "update");
                     doc.commit();
                   }
                 });
                 if (text.toU16String() != work.versions.back()) {
                   throw MeasureFailed("updated text differs");
                 }
                 return ms;
               }});
  m.push_back({"tree.create", "ms", true, [] {
                 TreeDoc tree;
                 return timeMs([&] { tree = createTree(); });
               }});
  m.push_back({"tree.move", "ms", true, [] {
                 // The moves are valid just for a newly created tree: makeTreeWork drew each index
                 // from the child counts left by the moves before it. Every sample therefore
                 // builds its own tree, untimed, and replays the steps in order.
                 TreeDoc t = createTree();
                 crdt::TreeRef tree = t.doc->tree("tree");
                 return timeMs([&] {
                   for (const TreeMoveStep& step : treeWork().moves) {
                     check(tree.move(t.nodes[step.node], t.parents[step.parent], step.index),
                           "tree move");
                     t.doc->commit();
                   }
                 });
               }});
  m.push_back({"novel.apply", "ms", true, [] {
                 std::unique_ptr<Doc> doc;
                 return timeMs([&] { doc = typeNovel(); });
               }});
  m.push_back(
      {"novel.snapshot", "KiB", false, [] { return double(novelSnapshot().size()) / kKiB; }});
  m.push_back({"novel.export", "ms", true, [] {
                 const Doc& doc = novelDoc();
                 crdt::Bytes bytes;
                 return timeMs([&] { bytes = doc.exportSnapshot(); });
               }});
  m.push_back({"novel.importRead", "ms", true, [] {
                 // The snapshot is fetched here, so building it on first use is not timed.
                 const crdt::Bytes& bytes = novelSnapshot();
                 Doc copy(2);
                 std::size_t units = 0;
                 const double ms = timeMs([&] {
                   take(copy.import(bytes), "import snapshot");
                   for (int s = 0; s < kScenes; s++)
                     units += copy.text(sceneName(s)).toU16String().size();
                 });
                 std::size_t expected = 0;
                 for (const Scene& scene : novel()) expected += scene.text.size();
                 // Compares the total number of UTF-16 units, not the text itself.
                 if (units != expected) throw MeasureFailed("imported novel differs");
                 return ms;
               }});
  return m;
}

// The value printed for a measure: the median of `runs` samples; a timed sample
// under 20 ms is the mean of as many repetitions as fill 20 ms.
double medianOf(const Measure& measure, int runs) {
  // The result is thrown away; without this call the first sample would include loading the trace
  // or building a document.
  if (measure.timed) measure.sample();  // warm-up, and builds the fixtures
  std::vector<double> samples;
  for (int r = 0; r < runs; r++) {
    double total = 0;
    int count = 0;
    // A measure of 3 ms runs 7 times (21 ms) and yields the mean, 3; one of 30 ms runs once.
    // `total` holds the timed parts alone, so untimed setup makes the real duration longer. The
    // cap of 1000 ends the loop for samples close to 0 ms.
    do {
      total += measure.sample();
      count++;
    } while (measure.timed && total < 20 && count < 1000);
    samples.push_back(total / count);
  }
  std::sort(samples.begin(), samples.end());
  // Five samples give the one at index 2; four give the mean of those at 1 and 2. `runs` must be
  // at least 1, which main ensures.
  const std::size_t mid = samples.size() / 2;
  return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

int runJsonLines(int runs, const std::string& filter) {
  // An empty filter becomes ".", which matches every key. The search accepts a match anywhere, so
  // "paper" selects all the paper measures.
  const std::regex pattern(filter.empty() ? std::string(".") : filter);
  int failures = 0;
  for (const Measure& measure : allMeasures()) {
    if (!std::regex_search(measure.key, pattern)) continue;
    try {
      const double value = medianOf(measure, runs);
      std::printf("{\"measure\":\"%s\",\"value\":%.6g,\"unit\":\"%s\"}\n", measure.key, value,
                  measure.unit);
    } catch (const MeasureFailed& e) {
      // Failures go to stderr, which keeps stdout pure JSON lines. The remaining measures still
      // run, but the exit code becomes 1.
      std::fprintf(stderr, "crdt_bench: %s: %s\n", measure.key, e.what());
      failures++;
    }
    // Flushed per measure, so a reader on a pipe gets each result as soon as it is ready.
    std::fflush(stdout);
  }
  return failures == 0 ? 0 : 1;
}

void registerBenchmarks() {
  for (const Measure& measure : allMeasures()) {
    // Captures the measure by copy: the benchmarks run after this function has returned and its
    // list is gone.
    auto* b = benchmark::RegisterBenchmark(measure.key, [measure](benchmark::State& state) {
      try {
        for (auto _ : state) {
          const double value = measure.sample();
          if (measure.timed) {
            // The library expects seconds, and the sample is in milliseconds.
            state.SetIterationTime(value / 1e3);
          } else {
            // Manual timing needs some time for each iteration, so a size reports a nominal one;
            // the real result is the counter named after its unit.
            state.SetIterationTime(1e-9);
            state.counters[measure.unit] = value;
          }
        }
      } catch (const MeasureFailed& e) {
        state.SkipWithError(e.what());
      }
    });
    b->UseManualTime()->Unit(benchmark::kMillisecond);
    // Fixed at one iteration, since the nominal time would otherwise make the library keep raising
    // the count.
    if (!measure.timed) b->Iterations(1);
  }
}

}  // namespace
}  // namespace velisk::bench

// --json-lines [--runs=N] [--filter=REGEX]: JSON lines for compare-loro.
// Otherwise the usual Google Benchmark flags (--benchmark_filter=...).
int main(int argc, char** argv) {
  bool jsonLines = false;
  int runs = 5;
  std::string filter;
  for (int i = 1; i < argc; i++) {
    const std::string_view arg(argv[i]);
    if (arg == "--json-lines") {
      jsonLines = true;
    } else if (arg.starts_with("--runs=")) {
      // atoi gives 0 for text that is not a number; the minimum of 1 keeps medianOf from indexing
      // an empty list. It reads argv[i] because it needs a terminated string.
      runs = std::max(1, std::atoi(argv[i] + std::strlen("--runs=")));
    } else if (arg.starts_with("--filter=")) {
      filter = std::string(arg.substr(std::strlen("--filter=")));
    }
  }
  // Returns before Google Benchmark is initialized, so its flags have no effect in this mode.
  if (jsonLines) return velisk::bench::runJsonLines(runs, filter);
  velisk::bench::registerBenchmarks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
