// The benchmark inputs: editing traces read from the shared data, and the
// generated novel, tree and minimal-diff workloads. bench/js/inputs.js builds the
// same inputs draw for draw, so the peers get exactly the same work.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace velisk::bench {

// mulberry32: a small 32-bit PRNG, chosen because it is as easy to write in JS.
class Rng {
 public:
  explicit Rng(std::uint32_t seed) : state_(seed) {}
  std::uint32_t nextU32();
  // An integer in [0, n). REQUIRES: n > 0.
  std::uint32_t below(std::uint32_t n) { return nextU32() % n; }

 private:
  std::uint32_t state_;
};

// One edit of a trace: delete `del` units at `pos`, then insert `text` there.
// Positions and lengths are UTF-16 units.
struct Splice {
  std::uint32_t pos = 0;
  std::uint32_t del = 0;
  std::u16string text;
};

struct Trace {
  std::vector<Splice> splices;
  std::u16string endContent;
};

// The shared data folder: $VELISK_SHARED, else the build's default (the
// repository's ../shared).
std::string sharedDir();

// Reads sequential/<name>.json.gz of the shared editing traces. Fails with
// kNotFound when the file is missing and kCorruption when it does not parse.
Result<Trace> loadTrace(std::string_view name);

// One scene of the novel: its text, typed as appends of `appendLengths` units.
struct Scene {
  std::u16string text;
  std::vector<std::uint8_t> appendLengths;
};

inline constexpr int kScenes = 300;
inline constexpr int kWordsPerScene = 2000;

// The novel: 300 scenes of 2,000 words typed as appends of 1 to 10 characters
// (about 671,000 appends in all).
std::vector<Scene> makeNovel();
// The root text container of scene `index`: "scene-007".
std::string sceneName(int index);

// The tree workload: `parents` top-level nodes, then nodes appended under a
// parent with a 3-key data map (title, words, status), then moves of a node
// under a parent at an index valid at that moment (counted among the target's
// children without the moved node).
struct TreeCreate {
  std::uint32_t parent = 0;
  std::string title;
  std::uint32_t words = 0;
  std::string status;
};
struct TreeMoveStep {
  std::uint32_t node = 0;
  std::uint32_t parent = 0;
  std::uint32_t index = 0;
};
struct TreeWork {
  std::uint32_t parents = 0;
  std::vector<TreeCreate> creates;
  std::vector<TreeMoveStep> moves;
};
// 100 parents, 10,000 nodes, 10,000 moves.
TreeWork makeTreeWork();

// A 100,000-unit text and the 100 successive whole texts a host passes to a
// minimal-diff update, each one splice away from the previous.
struct UpdateWork {
  std::u16string base;
  std::vector<std::u16string> versions;
};
UpdateWork makeUpdateWork();

// One line per input, "<name> <count> <digest>", identical to what
// bench/js/inputs.js prints when both build the same inputs.
Result<std::vector<std::string>> inputDigests();

}  // namespace velisk::bench
