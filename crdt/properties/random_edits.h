// Random inputs for the property tests of the document engine: a portable seeded
// generator, unicode texts and values of every kind, and random edits of every
// container kind that check, right after each edit, that it did what it should.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "crdt/doc.h"
#include "crdt/value.h"

namespace velisk::crdt {

// Seeded random choices (xoshiro256**, seeded by splitmix64): the same seed gives
// the same run with every compiler and standard library. Not thread-safe.
class Rng {
 public:
  explicit Rng(std::uint64_t seed);

  std::uint64_t next();
  // Uniform in [0, n). REQUIRES: n > 0.
  std::uint32_t below(std::size_t n);
  // Uniform in [lo, hi]. REQUIRES: lo <= hi.
  std::uint32_t between(std::uint32_t lo, std::uint32_t hi);
  // True with probability `p` / 100.
  bool percent(std::uint32_t p);
  // REQUIRES: !items.empty().
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[below(items.size())];
  }

 private:
  std::array<std::uint64_t, 4> state_;
};

// UTF-16 to UTF-8 (the inputs here never hold lone surrogates).
std::string toUtf8(std::u16string_view text);
// The UTF-16 offsets between characters of `text`, 0 and size() included: never
// one inside a surrogate pair.
std::vector<std::uint32_t> characterBoundaries(std::u16string_view text);
// Up to `maxChars` characters mixing ASCII, accents, combining marks, CJK, line
// breaks and characters beyond the BMP (surrogate pairs in UTF-16).
std::u16string randomText(Rng& rng, std::uint32_t maxChars);
// A text close to `text`, as a writer makes it: one to three splices.
std::u16string mutateText(Rng& rng, std::u16string_view text);
// A value of any kind, with lists and maps nested up to `depth` levels.
Value randomValue(Rng& rng, int depth = 2);
// A key from a small pool (so that peers collide), escapes and unicode included.
std::string randomKey(Rng& rng);

// The root containers the random edits work on.
inline constexpr std::string_view kBodyText = "body";
inline constexpr std::string_view kNotesText = "notes";
inline constexpr std::string_view kMetaMap = "meta";
inline constexpr std::string_view kItemsList = "items";
inline constexpr std::string_view kBinderTree = "binder";

enum class EditKind : std::uint8_t {
  kTextInsert,
  kTextRemove,
  kTextUpdate,
  kMapSet,
  kMapRemove,
  kListInsert,
  kListPush,
  kListRemove,
  kTreeCreate,
  kTreeMove,
  kTreeCycle,  // a move under the node itself or a descendant: must be refused
  kTreeRemove,
  kTreeData,  // set or remove a key of a node's data map
  kRefused,   // an out-of-range position or unknown node: must be refused
};
inline constexpr std::size_t kEditKindCount = 14;

// Relative weights of the edit kinds; a weight of 0 leaves a kind out.
struct EditMix {
  std::array<std::uint32_t, kEditKindCount> weights{};

  // Every kind, texts and trees favoured.
  static EditMix all();
  // Only the kinds listed, with equal weights.
  static EditMix only(std::initializer_list<EditKind> kinds);
};

// Makes one random edit (left pending, not committed) on the root containers
// above, picked by `mix`, then reads the containers back. Returns a failure that
// names the edit when the document refused a valid edit, accepted an invalid one,
// or shows anything but the expected result. REQUIRES: `doc` is attached.
Status randomEdit(Doc& doc, Rng& rng, const EditMix& mix);

// A node of the binder tree as plain values, with its children in order.
struct TreeNodeView {
  TreeId id;
  ValueMap data;
  std::vector<TreeNodeView> children;
};

// The root containers above as plain values: what a doc shows, or what a test
// rebuilt some other way (from change events, say).
struct StateView {
  std::u16string body;
  std::u16string notes;
  ValueMap meta;
  ValueList items;
  std::vector<TreeNodeView> binder;  // top-level nodes
};

// Every root container above as read through the handles.
StateView readState(Doc& doc);
// One line per container, the tree one line per node with its data map, children
// in order: two views with the same state give the same string.
std::string describe(const StateView& view);
// describe(readState(doc)): a second view of the state beside Doc::toJson().
std::string describeState(Doc& doc);

// Checks the binder tree of `doc` is a forest: every live node is reached once
// from the top level, its parent lists it among its children, and no cycle.
Status checkTree(Doc& doc);

}  // namespace velisk::crdt
