// Builds the benchmark inputs (see inputs.h); every draw matches bench/js/inputs.js.
#include "inputs.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace velisk::bench {
namespace {

// These seeds and the sizes below determine the generated inputs; changing one changes the digests
// and makes earlier results incomparable.
constexpr std::uint32_t kNovelSeed = 20261220;
constexpr std::uint32_t kTreeSeed = 7;
constexpr std::uint32_t kUpdateSeed = 99;
constexpr std::uint32_t kTreeParents = 100;
constexpr std::uint32_t kTreeNodes = 10000;
constexpr std::uint32_t kTreeMoves = 10000;
constexpr std::size_t kUpdateTextLength = 100000;
constexpr int kUpdateEdits = 100;
constexpr const char* kStatuses[] = {"draft", "revised", "final"};

#ifndef VELISK_SHARED_DEFAULT
#define VELISK_SHARED_DEFAULT "../shared"
#endif

// The whole content of a gzip file; kNotFound or kCorruption when it cannot be read.
Result<std::string> gunzipFile(const std::string& file) {
  gzFile in = gzopen(file.c_str(), "rb");
  if (in == nullptr) return Status::notFound("trace file: " + file);
  std::string out;
  char buffer[1 << 16];
  int n = 0;
  while ((n = gzread(in, buffer, sizeof buffer)) > 0) out.append(buffer, std::size_t(n));
  // gzread returns 0 at the end and a negative number on error. The result is kept so the file is
  // closed on both paths, and a partly read text is discarded.
  const bool failed = n < 0;
  gzclose(in);
  if (failed) return Status::corruption("cannot gunzip trace file: " + file);
  return out;
}

// UTF-8 to UTF-16; the input comes from a JSON parser, so it is valid UTF-8.
std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells how many continuation bytes follow. The mask then keeps its payload
    // bits: for 0xE2, extra is 2 and the mask 0x0F, which leaves 2.
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); k++) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += std::size_t(extra) + 1;
    // Beyond 16 bits a surrogate pair is needed: U+1F600 becomes 0xF600, then 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return out;
}

char16_t randomLetter(Rng& rng) { return char16_t(u'a' + rng.below(26)); }

// Text typed by a writer: `words` words of 1 to 9 letters with sentences,
// commas and paragraphs.
std::u16string proseText(Rng& rng, int words) {
  std::u16string text;
  bool capital = true;
  for (int w = 0; w < words; w++) {
    // The order of draws is part of the input: length, letters, then r. Swapping or skipping one
    // shifts everything drawn after it.
    const std::uint32_t letters = 1 + rng.below(9);
    const std::size_t start = text.size();
    for (std::uint32_t i = 0; i < letters; i++) text.push_back(randomLetter(rng));
    if (capital) text[start] = char16_t(text[start] - u'a' + u'A');
    // One draw picks both the separator and the next capital: 0 to 1 ends a paragraph, 2 to 9 a
    // sentence, 10 to 13 adds a comma. It is drawn for the last word too, which gets a full stop
    // regardless.
    const std::uint32_t r = rng.below(100);
    capital = r < 10;
    if (w + 1 == words) {
      text += u".";
    } else if (r < 2) {
      text += u".\n\n";
    } else if (r < 10) {
      text += u". ";
    } else if (r < 14) {
      text += u", ";
    } else {
      text += u" ";
    }
  }
  return text;
}

// FNV-1a over 32-bit words.
class Digest {
 public:
  void add(std::uint32_t x) { h_ = (h_ ^ x) * 16777619u; }
  void addText(std::u16string_view s) {
    // The length goes in first, so "ab" then "c" differs from "a" then "bc".
    add(std::uint32_t(s.size()));
    for (char16_t c : s) add(c);
  }
  void addText(std::string_view s) {
    add(std::uint32_t(s.size()));
    for (char c : s) add(static_cast<unsigned char>(c));
  }
  std::string hex() const {
    char out[9];
    std::snprintf(out, sizeof out, "%08x", h_);
    return out;
  }

 private:
  std::uint32_t h_ = 0x811c9dc5u;
};

}  // namespace

// Relies on unsigned arithmetic wrapping at 32 bits. The state advances by a fixed step, so a seed
// fully determines the sequence.
std::uint32_t Rng::nextU32() {
  state_ += 0x6d2b79f5u;
  std::uint32_t t = state_;
  t = (t ^ (t >> 15)) * (t | 1u);
  t ^= t + (t ^ (t >> 7)) * (t | 61u);
  return t ^ (t >> 14);
}

std::string sharedDir() {
  // An empty variable counts as unset.
  const char* env = std::getenv("VELISK_SHARED");
  return env != nullptr && *env != '\0' ? env : VELISK_SHARED_DEFAULT;
}

Result<Trace> loadTrace(std::string_view name) {
  const std::string file =
      sharedDir() + "/data/traces/sequential/" + std::string(name) + ".json.gz";
  Result<std::string> text = gunzipFile(file);
  if (!text) return text.status();
  // The last argument turns off exceptions: malformed JSON comes back as a discarded value, which
  // has to be tested before any member is read.
  const nlohmann::json json = nlohmann::json::parse(text.value(), nullptr, false);
  if (json.is_discarded() || !json.contains("txns")) {
    return Status::corruption("not an editing trace: " + file);
  }
  Trace trace;
  for (const auto& txn : json["txns"]) {
    // Transactions are flattened into one list of splices; each patch is position, deleted length,
    // inserted text.
    for (const auto& patch : txn["patches"]) {
      if (!patch.is_array() || patch.size() != 3) {
        return Status::corruption("bad patch in trace: " + file);
      }
      trace.splices.push_back({patch[0].get<std::uint32_t>(), patch[1].get<std::uint32_t>(),
                               toUtf16(patch[2].get<std::string>())});
    }
  }
  trace.endContent = toUtf16(json.value("endContent", std::string()));
  return trace;
}

std::vector<Scene> makeNovel() {
  Rng rng(kNovelSeed);
  std::vector<Scene> scenes;
  scenes.reserve(kScenes);
  for (int s = 0; s < kScenes; s++) {
    Scene scene;
    scene.text = proseText(rng, kWordsPerScene);
    for (std::size_t pos = 0; pos < scene.text.size();) {
      // Pieces are 1 to 10 units and the last is cut to what remains, so the lengths add up to the
      // text's size and fit in a byte.
      const std::size_t n = std::min<std::size_t>(1 + rng.below(10), scene.text.size() - pos);
      scene.appendLengths.push_back(std::uint8_t(n));
      pos += n;
    }
    scenes.push_back(std::move(scene));
  }
  return scenes;
}

std::string sceneName(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "scene-%03d", index);
  return name;
}

TreeWork makeTreeWork() {
  Rng rng(kTreeSeed);
  TreeWork work;
  work.parents = kTreeParents;
  // childCount and parentOf simulate the tree while the steps are drawn, so that each index is
  // valid when its move is replayed.
  std::vector<std::uint32_t> childCount(kTreeParents, 0);
  std::vector<std::uint32_t> parentOf;
  for (std::uint32_t i = 0; i < kTreeNodes; i++) {
    TreeCreate create;
    create.parent = rng.below(kTreeParents);
    create.title = "Scene " + std::to_string(i);
    create.words = rng.below(5000);
    create.status = kStatuses[rng.below(3)];
    parentOf.push_back(create.parent);
    childCount[create.parent]++;
    work.creates.push_back(std::move(create));
  }
  for (std::uint32_t k = 0; k < kTreeMoves; k++) {
    TreeMoveStep move;
    move.node = rng.below(kTreeNodes);
    move.parent = rng.below(kTreeParents);
    // The node leaves its old parent before the index is drawn. Moving within a parent of 5
    // children leaves 4, so the index ranges from 0 to 4.
    childCount[parentOf[move.node]]--;
    move.index = rng.below(childCount[move.parent] + 1);
    childCount[move.parent]++;
    parentOf[move.node] = move.parent;
    work.moves.push_back(move);
  }
  return work;
}

UpdateWork makeUpdateWork() {
  Rng rng(kUpdateSeed);
  UpdateWork work;
  // 20000 words average about 6 units each with their separators, roughly 120000 in all, enough to
  // cut 100000 from.
  work.base = proseText(rng, 20000).substr(0, kUpdateTextLength);
  std::u16string current = work.base;
  for (int e = 0; e < kUpdateEdits; e++) {
    // The position may equal the size, which makes the edit an append; the deletion is then cut to
    // 0.
    const std::uint32_t pos = rng.below(std::uint32_t(current.size()) + 1);
    const std::uint32_t del = std::min<std::uint32_t>(rng.below(20), current.size() - pos);
    std::u16string insert;
    const std::uint32_t insertLength = rng.below(20);
    for (std::uint32_t i = 0; i < insertLength; i++) insert.push_back(randomLetter(rng));
    current.replace(pos, del, insert);
    // Stores the full text after each edit, and the next edit builds on it.
    work.versions.push_back(current);
  }
  return work;
}

// Each line holds a name, a count and a digest; the tree line counts 10000 creates plus 10000
// moves. Fields must be added in the same order on both sides being compared. If the trace cannot
// be loaded, the whole call fails and no lines are returned.
Result<std::vector<std::string>> inputDigests() {
  std::vector<std::string> lines;
  {
    Result<Trace> trace = loadTrace("automerge-paper");
    if (!trace) return trace.status();
    Digest d;
    for (const Splice& s : trace.value().splices) {
      d.add(s.pos);
      d.add(s.del);
      d.addText(s.text);
    }
    lines.push_back("automerge-paper " + std::to_string(trace.value().splices.size()) + " " +
                    d.hex());
  }
  {
    Digest d;
    std::size_t appends = 0;
    for (const Scene& scene : makeNovel()) {
      d.addText(scene.text);
      // The piece lengths count too, so the same text split differently gives another digest.
      for (std::uint8_t n : scene.appendLengths) d.add(n);
      appends += scene.appendLengths.size();
    }
    lines.push_back("novel " + std::to_string(appends) + " " + d.hex());
  }
  {
    const TreeWork work = makeTreeWork();
    Digest d;
    for (const TreeCreate& c : work.creates) {
      d.add(c.parent);
      d.addText(c.title);
      d.add(c.words);
      d.addText(c.status);
    }
    for (const TreeMoveStep& m : work.moves) {
      d.add(m.node);
      d.add(m.parent);
      d.add(m.index);
    }
    lines.push_back("tree " + std::to_string(work.creates.size() + work.moves.size()) + " " +
                    d.hex());
  }
  {
    const UpdateWork work = makeUpdateWork();
    Digest d;
    d.addText(work.base);
    for (const std::u16string& v : work.versions) d.addText(v);
    lines.push_back("update " + std::to_string(work.versions.size()) + " " + d.hex());
  }
  return lines;
}

}  // namespace velisk::bench
