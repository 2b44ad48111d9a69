// Random texts, values and edits for the property tests, each edit checked
// against what the public reads show right after it.
#include "random_edits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>

namespace velisk::crdt {
namespace {

// The state `x` is taken by reference and moves on by a fixed step at each call, so repeated calls
// on one variable give a sequence. The xor-shift and multiply steps can each be undone, so
// different states give different results.
std::uint64_t splitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Appends one UTF-16 unit below U+10000 and a surrogate pair from there up, so a single character
// can lengthen `out` by two. U+1D11E becomes 0xD11E after the subtraction: its top ten bits, 0x34,
// give 0xD834 and its low ten, 0x11E, give 0xDD1E.
void appendCodePoint(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Characters beyond plain ASCII letters: accents, a combining mark, Greek,
// Cyrillic, CJK, a zero-width joiner, the replacement character, and characters
// beyond the BMP up to the last code point.
constexpr char32_t kSpecialChars[] = {0x00E9, 0x00DF, 0x0301,  0x03B1,  0x0436,  0x4E2D,  0x6587,
                                      0x200D, 0xFFFD, 0x1F600, 0x1F469, 0x1D11E, 0x20BB7, 0x10FFFF};

// Out of 100 rolls, 55 give a lowercase letter, 10 a space, 5 a newline, 5 an uppercase letter,
// and the remaining 25 a special character. The thresholds are cumulative, so changing one also
// shifts the share of the next branch.
char32_t randomChar(Rng& rng) {
  std::uint32_t roll = rng.below(100);
  if (roll < 55) return U'a' + rng.below(26);
  if (roll < 65) return U' ';
  if (roll < 70) return U'\n';
  if (roll < 75) return U'A' + rng.below(26);
  return kSpecialChars[rng.below(std::size(kSpecialChars))];
}

// Numbers whose JSON form and encoding are easy to get wrong.
constexpr double kSpecialNumbers[] = {0.0,
                                      -0.0,
                                      1.0,
                                      -1.0,
                                      0.5,
                                      0.1,
                                      -2.75,
                                      1e21,
                                      1e-7,
                                      5e-324,
                                      1.7976931348623157e308,
                                      9007199254740993.0,
                                      123456789012345.0,
                                      -4096.0};

double randomNumber(Rng& rng) {
  switch (rng.below(3)) {
    case 0:
      return kSpecialNumbers[rng.below(std::size(kSpecialNumbers))];
    case 1:
      // The draw covers 0 to 2000000, so the result is a whole number from -1000000 to 1000000.
      // The cast to a signed type has to come before the subtraction, or small draws would wrap
      // around.
      return static_cast<double>(static_cast<std::int64_t>(rng.below(2000001)) - 1000000);
    default: {
      // Any 64-bit pattern can come up here, including very small and very large magnitudes.
      // Infinities and NaN are replaced, since NaN does not equal itself and would fail the
      // comparisons made after an edit.
      double d = std::bit_cast<double>(rng.next());
      return std::isfinite(d) ? d : 2.5;
    }
  }
}

// The pool is kept small so that keys repeat: sets then often overwrite an existing key, and
// replicas often write to the same one. Nested maps in random values draw from it too.
const std::vector<std::string>& keyPool() {
  static const std::vector<std::string> kKeys = {"title",
                                                 "status",
                                                 "label",
                                                 "k1",
                                                 "k2",
                                                 "k3",
                                                 "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87",
                                                 "\xF0\x9F\x94\x91 key",
                                                 "quote\"back\\slash",
                                                 "tab\there",
                                                 ""};
  return kKeys;
}

// For messages only. The limit counts UTF-8 bytes including the quotes: a 90-byte result keeps its
// first 77 bytes and gets the closing marks added, which makes 81.
std::string quoted(std::u16string_view text) {
  std::string out = "\"" + toUtf8(text) + "\"";
  return out.size() > 80 ? out.substr(0, 77) + "...\"" : out;
}

std::string hexBytes(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  // Reading each byte as unsigned matters where plain char is signed: a byte such as 0xC3 would
  // otherwise be negative, and its shifted value would index outside `kHex`.
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string valuesJson(const ValueList& values) { return Value(values).toJson(); }

// Each failed check in this file is reported through here, so a valid edit that the doc refuses
// and an edit with a wrong result carry the same code and differ only in their message.
Status mismatch(std::string what) { return Status::corruption(what); }

// The sorted live nodes of the binder tree (sorted so that a seed replays).
std::vector<TreeId> liveNodes(const TreeRef& tree) {
  std::vector<TreeId> nodes = tree.nodes();
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

// Appends `node` and its descendants to `out`, stopping past `limit` nodes (so
// that a cycle in the children lists cannot recurse forever).
void collectSubtree(const TreeRef& tree, TreeId node, std::vector<TreeId>& out,
                    std::size_t limit = 100000) {
  // The size is tested before the push, so `out` can end up with limit + 1 nodes but no more.
  // checkTree relies on that one extra entry to see that too many nodes were reached.
  if (out.size() > limit) return;
  out.push_back(node);
  for (const TreeId& child : tree.children(node)) collectSubtree(tree, child, out, limit);
}

// Recurses through children() from `parent`, where std::nullopt stands for the top level, and
// keeps the sibling order the doc gives. There is no node limit here, unlike in collectSubtree, so
// the children lists must be free of cycles.
std::vector<TreeNodeView> readTree(TreeRef& tree, std::optional<TreeId> parent) {
  std::vector<TreeNodeView> nodes;
  for (const TreeId& node : tree.children(parent)) {
    nodes.push_back({node, tree.data(node).entries(), readTree(tree, node)});
  }
  return nodes;
}

// Writes one line per node, parents before children, indented two spaces per level. Sibling order
// and nesting therefore both show in the text, which lets callers compare whole trees as strings.
void describeNodes(const std::vector<TreeNodeView>& nodes, int depth, std::ostringstream& out) {
  for (const TreeNodeView& node : nodes) {
    out << std::string(depth * 2, ' ') << toString(node.id) << " " << Value(node.data).toJson()
        << "\n";
    describeNodes(node.children, depth + 1, out);
  }
}

std::string treeText(TreeRef tree) {
  std::ostringstream out;
  describeNodes(readTree(tree, std::nullopt), 0, out);
  return out.str();
}

// ---- One edit per kind ------------------------------------------------------

TextRef pickText(Doc& doc, Rng& rng) { return doc.text(rng.percent(75) ? kBodyText : kNotesText); }

Status textInsert(Doc& doc, Rng& rng) {
  TextRef text = pickText(doc, rng);
  std::u16string before = text.toU16String();
  // The position is a UTF-16 offset, even when the piece is passed as UTF-8 below. Picking from
  // the boundaries keeps the insert from landing between the two halves of a surrogate pair.
  std::uint32_t pos = rng.pick(characterBoundaries(before));
  std::u16string piece = randomText(rng, rng.percent(10) ? 40 : 6);
  // randomText may return nothing, and this edit is meant to change the text, so an empty piece is
  // replaced by one letter.
  if (piece.empty()) piece = u"x";
  bool asUtf8 = rng.percent(30);
  Status status = asUtf8 ? text.insert(pos, toUtf8(piece)) : text.insert(pos, piece);
  std::string what = "text insert of " + quoted(piece) + " at " + std::to_string(pos) + " in " +
                     quoted(before) + (asUtf8 ? " (utf-8)" : "");
  if (!status.isOk()) return mismatch(what + " refused: " + status.toString());
  std::u16string expected = before;
  expected.insert(pos, piece);
  if (text.toU16String() != expected || text.lengthUtf16() != expected.size()) {
    return mismatch(what + " shows " + quoted(text.toU16String()));
  }
  // The UTF-8 read is checked apart from the UTF-16 one, so a fault in just one of the two forms
  // is still found. The message gives the first differing byte and up to eight bytes from each
  // side in hex, because the quoted text may be cut short.
  if (std::string utf8 = text.toString(); utf8 != toUtf8(expected)) {
    std::string want = toUtf8(expected);
    std::size_t at =
        std::mismatch(utf8.begin(), utf8.end(), want.begin(), want.end()).first - utf8.begin();
    return mismatch(what + ": toString differs from byte " + std::to_string(at) + " (" +
                    std::to_string(utf8.size()) + " bytes, " + std::to_string(want.size()) +
                    " expected): " + hexBytes(utf8.substr(at, 8)) + " for " +
                    hexBytes(want.substr(at, 8)));
  }
  return Status::ok();
}

Status textRemove(Doc& doc, Rng& rng) {
  TextRef text = pickText(doc, rng);
  std::u16string before = text.toU16String();
  std::vector<std::uint32_t> bounds = characterBoundaries(before);
  // The boundaries of an empty text are just {0}, so fewer than two means there is nothing to
  // remove and the edit counts as passed.
  if (bounds.size() < 2) return Status::ok();
  // The last boundary is left out as a start, so at least one character remains to remove. With
  // boundaries {0, 1, 3, 4}, a start index of 1 and a span of 1 give pos 1 and len 2, which takes
  // a whole surrogate pair.
  std::size_t first = rng.below(bounds.size() - 1);
  std::size_t last = std::min(bounds.size() - 1, first + rng.between(1, 6));
  std::uint32_t pos = bounds[first];
  std::uint32_t len = bounds[last] - pos;
  std::string what = "text remove of " + std::to_string(len) + " at " + std::to_string(pos) +
                     " in " + quoted(before);
  Status status = text.remove(pos, len);
  if (!status.isOk()) return mismatch(what + " refused: " + status.toString());
  std::u16string expected = before;
  expected.erase(pos, len);
  if (text.toU16String() != expected)
    return mismatch(what + " shows " + quoted(text.toU16String()));
  return Status::ok();
}

Status textUpdate(Doc& doc, Rng& rng) {
  TextRef text = pickText(doc, rng);
  std::u16string before = text.toU16String();
  // Mostly the new text is a light change of the old one, so the two share long stretches; in 15
  // of 100 cases it is drawn afresh. Either way it may equal the old text, and the check below
  // still holds.
  std::u16string after = rng.percent(15) ? randomText(rng, 30) : mutateText(rng, before);
  bool asUtf8 = rng.percent(30);
  Status status = asUtf8 ? text.update(toUtf8(after)) : text.update(after);
  std::string what = "text update of " + quoted(before) + " to " + quoted(after);
  if (!status.isOk()) return mismatch(what + " refused: " + status.toString());
  if (text.toU16String() != after) return mismatch(what + " shows " + quoted(text.toU16String()));
  return Status::ok();
}

// Sets or removes a key of `map` and checks every entry afterwards.
Status mapEdit(MapRef map, Rng& rng, bool set, const std::string& where) {
  // The expected entries are a copy taken before the edit and changed alongside it. Comparing the
  // full map afterwards also catches an edit that disturbs some other key.
  ValueMap expected = map.entries();
  if (set) {
    std::string key = randomKey(rng);
    Value value = randomValue(rng);
    Status status = map.set(key, value);
    std::string what = where + " set of \"" + key + "\" to " + value.toJson();
    if (!status.isOk()) return mismatch(what + " refused: " + status.toString());
    expected[key] = value;
    if (map.get(key) != value) return mismatch(what + ": get differs");
    if (map.entries() != expected)
      return mismatch(what + " shows " + Value(map.entries()).toJson());
  } else {
    // A removal needs a key that is present, since the checks below expect remove() to succeed. An
    // empty map is therefore skipped and counts as passed.
    if (expected.empty()) return Status::ok();
    std::vector<std::string> keys = map.keys();
    std::string key = rng.pick(keys);
    Status status = map.remove(key);
    std::string what = where + " remove of \"" + key + "\"";
    if (!status.isOk()) return mismatch(what + " refused: " + status.toString());
    expected.erase(key);
    if (map.get(key).has_value()) return mismatch(what + ": the key is still there");
    if (map.entries() != expected)
      return mismatch(what + " shows " + Value(map.entries()).toJson());
  }
  if (map.size() != expected.size()) return mismatch(where + ": size differs from entries");
  std::vector<std::string> keys = map.keys();
  if (!std::is_sorted(keys.begin(), keys.end())) return mismatch(where + ": keys not sorted");
  return Status::ok();
}

Status listEdit(Doc& doc, Rng& rng, EditKind kind) {
  ListRef list = doc.list(kItemsList);
  ValueList expected = list.values();
  std::uint32_t length = static_cast<std::uint32_t>(expected.size());
  std::string what;
  Status status;
  if (kind == EditKind::kListInsert) {
    // The upper bound is included, so an index equal to the length is drawn too and inserts at the
    // end.
    std::uint32_t index = rng.between(0, length);
    Value value = randomValue(rng, 1);
    what = "list insert of " + value.toJson() + " at " + std::to_string(index);
    status = list.insert(index, value);
    expected.insert(expected.begin() + index, value);
  } else if (kind == EditKind::kListPush) {
    Value value = randomValue(rng, 1);
    what = "list push of " + value.toJson();
    status = list.push(value);
    expected.push_back(value);
  } else {
    if (length == 0) return Status::ok();
    std::uint32_t index = rng.below(length);
    // The count is capped at what follows the index: with 5 items and index 4 just one can go,
    // whatever was drawn. The edit is thus always valid, and a refusal is a failure.
    std::uint32_t count = std::min(length - index, rng.between(1, 3));
    what = "list remove of " + std::to_string(count) + " at " + std::to_string(index);
    status = list.remove(index, count);
    expected.erase(expected.begin() + index, expected.begin() + index + count);
  }
  what += " in " + valuesJson(list.values());
  if (!status.isOk()) return mismatch(what + " refused: " + status.toString());
  if (list.values() != expected || list.length() != expected.size()) {
    return mismatch(what + " shows " + valuesJson(list.values()));
  }
  for (std::uint32_t i = 0; i < expected.size(); ++i) {
    if (list.get(i) != expected[i])
      return mismatch(what + ": get(" + std::to_string(i) + ") differs");
  }
  // `length` is the size before the edit. An insert or push adds one item at most, so length + 5
  // lies past the end for all three kinds.
  if (list.get(length + 5).has_value()) return mismatch(what + ": get past the end has a value");
  return Status::ok();
}

// Checks that `node` stands under `parent` at `index` (std::nullopt: last).
Status checkPlace(const TreeRef& tree, TreeId node, std::optional<TreeId> parent,
                  std::optional<std::uint32_t> index, const std::string& what) {
  if (!tree.contains(node) || tree.isDeleted(node)) return mismatch(what + ": node is not live");
  // The answer is an optional within an optional: an empty outer one means the tree has no parent
  // to report, while an empty inner one means the node stands at the top level. Both have to be
  // told apart before the comparison with `parent`.
  auto actualParent = tree.parent(node);
  if (!actualParent.has_value() || *actualParent != parent) {
    return mismatch(what + ": parent differs");
  }
  std::vector<TreeId> siblings = tree.children(parent);
  auto at = std::find(siblings.begin(), siblings.end(), node);
  if (at == siblings.end()) return mismatch(what + ": node missing from its parent's children");
  // The siblings are read after the edit and include the node itself, so the last place is size -
  // 1.
  std::size_t expectedIndex = index.has_value() ? *index : siblings.size() - 1;
  if (static_cast<std::size_t>(at - siblings.begin()) != expectedIndex) {
    return mismatch(what + ": lands at index " + std::to_string(at - siblings.begin()) + " of " +
                    std::to_string(siblings.size()) + ", not " + std::to_string(expectedIndex));
  }
  return Status::ok();
}

// Returns the top level in 30 of 100 cases, and whenever `nodes` is empty, which also keeps pick()
// from being called on an empty list.
std::optional<TreeId> pickParent(Rng& rng, const std::vector<TreeId>& nodes) {
  if (nodes.empty() || rng.percent(30)) return std::nullopt;
  return rng.pick(nodes);
}

std::string nodeName(std::optional<TreeId> node) { return node ? toString(*node) : "top"; }

Status treeEdit(Doc& doc, Rng& rng, EditKind kind) {
  TreeRef tree = doc.tree(kBinderTree);
  std::vector<TreeId> nodes = liveNodes(tree);
  // The other kinds need a live node to pick. With an empty tree they turn into a create, so a
  // tree edit does something even at the start of a run.
  if (kind != EditKind::kTreeCreate && nodes.empty()) kind = EditKind::kTreeCreate;
  switch (kind) {
    case EditKind::kTreeCreate: {
      std::optional<TreeId> parent = pickParent(rng, nodes);
      std::uint32_t count = static_cast<std::uint32_t>(tree.children(parent).size());
      std::optional<std::uint32_t> index;
      if (rng.percent(60)) index = rng.between(0, count);
      std::string what = "tree create under " + nodeName(parent);
      Result<TreeId> node = tree.create(parent, index);
      if (!node.isOk()) return mismatch(what + " refused: " + node.status().toString());
      return checkPlace(tree, *node, parent, index, what);
    }
    case EditKind::kTreeMove: {
      TreeId node = rng.pick(nodes);
      std::vector<TreeId> subtree;
      collectSubtree(tree, node, subtree);
      std::vector<TreeId> outside;
      // The new parent may not be the node itself or one of its descendants, as that move would
      // make a cycle and be refused. If the subtree is the whole tree, nothing is left and
      // pickParent gives the top level.
      for (const TreeId& n : nodes) {
        if (std::find(subtree.begin(), subtree.end(), n) == subtree.end()) outside.push_back(n);
      }
      std::optional<TreeId> parent = pickParent(rng, outside);
      std::vector<TreeId> siblings = tree.children(parent);
      // The index counts the siblings with the moved node taken out, which matters when the parent
      // stays the same. Moving B within [A, B, C] leaves [A, C], so index 2 gives [A, C, B] and
      // checkPlace finds B at 2.
      siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
      std::optional<std::uint32_t> index;
      if (rng.percent(60)) index = rng.between(0, static_cast<std::uint32_t>(siblings.size()));
      std::string what = "tree move of " + toString(node) + " under " + nodeName(parent) +
                         (index ? " at " + std::to_string(*index) : "");
      Status status = tree.move(node, parent, index);
      if (!status.isOk()) return mismatch(what + " refused: " + status.toString());
      return checkPlace(tree, node, parent, index, what);
    }
    case EditKind::kTreeCycle: {
      TreeId node = rng.pick(nodes);
      std::vector<TreeId> subtree;
      collectSubtree(tree, node, subtree);
      // The subtree starts with the node itself, so this covers a move under itself as well as
      // under a descendant. Both must be refused.
      TreeId parent = rng.pick(subtree);
      std::string before = treeText(tree);
      Status status = tree.move(node, parent);
      std::string what = "tree move of " + toString(node) + " under its own " + toString(parent);
      if (status.isOk()) return mismatch(what + " accepted");
      if (treeText(tree) != before) return mismatch(what + " changed the tree");
      return Status::ok();
    }
    case EditKind::kTreeRemove: {
      TreeId node = rng.pick(nodes);
      // The subtree has to be collected before the removal, while its children can still be read.
      // Afterwards none of these nodes may count as contained, though only the removed node itself
      // is checked for the deleted mark.
      std::vector<TreeId> subtree;
      collectSubtree(tree, node, subtree);
      std::string what = "tree remove of " + toString(node);
      Status status = tree.remove(node);
      if (!status.isOk()) return mismatch(what + " refused: " + status.toString());
      for (const TreeId& gone : subtree) {
        if (tree.contains(gone)) return mismatch(what + ": " + toString(gone) + " still live");
      }
      if (!tree.isDeleted(node)) return mismatch(what + ": not marked deleted");
      for (const TreeId& n : liveNodes(tree)) {
        if (std::find(subtree.begin(), subtree.end(), n) != subtree.end()) {
          return mismatch(what + ": nodes() still lists " + toString(n));
        }
      }
      return Status::ok();
    }
    default: {
      TreeId node = rng.pick(nodes);
      return mapEdit(tree.data(node), rng, rng.percent(80), "data of " + toString(node));
    }
  }
}

// An edit that must fail with kInvalidArgument and change nothing.
Status refusedEdit(Doc& doc, Rng& rng) {
  std::string before = doc.toJson();
  TextRef text = doc.text(kBodyText);
  ListRef list = doc.list(kItemsList);
  TreeRef tree = doc.tree(kBinderTree);
  const TreeId unknown{0xDEADBEEFULL, 999999};
  std::uint32_t textEnd = text.lengthUtf16();
  std::uint32_t listEnd = list.length();
  Status status;
  std::string what;
  std::uint32_t choice = rng.below(6);
  switch (choice) {
    case 0:
      what = "text insert past the end";
      status = text.insert(textEnd + 1 + rng.below(3), u"z");
      break;
    case 1:
      what = "text remove past the end";
      // A length of textEnd + 1 runs past the end from any start: in a text of 10 units, start 4
      // and length 11 would end at 15. The empty text is handled apart because below(0) would
      // divide by zero.
      status = text.remove(textEnd == 0 ? 0 : rng.below(textEnd), textEnd + 1);
      break;
    case 2:
      what = "list insert past the end";
      status = list.insert(listEnd + 1, Value(1));
      break;
    case 3:
      what = "list remove past the end";
      status = list.remove(listEnd, 1);
      break;
    case 4:
      what = "tree create under an unknown node";
      status = tree.create(unknown).status();
      break;
    default:
      what = "tree move of an unknown node";
      status = tree.move(unknown, std::nullopt);
      break;
  }
  if (status.isOk()) return mismatch(what + " accepted");
  // Choices 0 to 3 are the text and list position errors, and only these must fail with this exact
  // code. The two tree cases may fail with any code. Keep the position cases first if you add
  // more.
  bool isPosition = choice < 4;
  if (isPosition && status.code() != StatusCode::kInvalidArgument) {
    return mismatch(what + " failed with " + status.toString() + ", not InvalidArgument");
  }
  if (doc.toJson() != before) return mismatch(what + " changed the document");
  return Status::ok();
}

}  // namespace

// `seed` is a local copy that splitMix moves on for each word. The four words are therefore all
// different, so the state cannot be all zero, which would make the generator return zero forever;
// this holds for seed 0 too.
Rng::Rng(std::uint64_t seed) {
  for (std::uint64_t& s : state_) s = splitMix(seed);
}

// One step of xoshiro256**. The result and `t` must be taken before the state changes, and the
// order of the xors matters because later ones read words that earlier ones have just updated. Any
// change here makes existing seeds replay other edits.
std::uint64_t Rng::next() {
  std::uint64_t result = std::rotl(state_[1] * 5, 7) * 9;
  std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = std::rotl(state_[3], 45);
  return result;
}

// `n` must not be zero. It should also fit in 32 bits, as the remainder is cut to that size.
std::uint32_t Rng::below(std::size_t n) { return static_cast<std::uint32_t>(next() % n); }

// Both ends are included and `hi` must not be below `lo`. The sum is done in std::size_t so that,
// where that type has 64 bits, the full 32-bit range does not wrap to zero. Equal ends still use
// up one draw.
std::uint32_t Rng::between(std::uint32_t lo, std::uint32_t hi) {
  return lo + below(std::size_t{hi} - lo + 1);
}

bool Rng::percent(std::uint32_t p) { return below(100) < p; }

std::string toUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      // Joins the two halves of a pair and steps over the second. For 0xD83D 0xDE00 this is
      // 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80. The text is expected to
      // hold matched pairs.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Lists the UTF-16 offsets at which a text can be cut without splitting a surrogate pair. Offset 0
// and the end are always included, so the list is never empty: a letter, a pair and a letter give
// {0, 1, 3, 4}. A combining mark counts as a character of its own.
std::vector<std::uint32_t> characterBoundaries(std::u16string_view text) {
  std::vector<std::uint32_t> bounds;
  for (std::uint32_t i = 0; i <= text.size(); ++i) {
    bool insidePair = i > 0 && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000 &&
                      text[i - 1] >= 0xD800 && text[i - 1] < 0xDC00;
    if (!insidePair) bounds.push_back(i);
  }
  return bounds;
}

// `maxChars` counts code points, so the result can have up to twice as many UTF-16 units. It can
// also be empty.
std::u16string randomText(Rng& rng, std::uint32_t maxChars) {
  std::u16string out;
  std::uint32_t count = rng.between(0, maxChars);
  for (std::uint32_t i = 0; i < count; ++i) appendCodePoint(out, randomChar(rng));
  return out;
}

std::u16string mutateText(Rng& rng, std::u16string_view text) {
  std::u16string out(text);
  std::uint32_t splices = rng.between(1, 3);
  for (std::uint32_t i = 0; i < splices; ++i) {
    // The boundaries are worked out again for each splice, since the one before has moved the
    // offsets. When `first` and `last` coincide, the splice is a plain insert; an empty random
    // piece makes it a plain removal.
    std::vector<std::uint32_t> bounds = characterBoundaries(out);
    std::size_t first = rng.below(bounds.size());
    std::size_t last = std::min(bounds.size() - 1, first + rng.between(0, 8));
    out.replace(bounds[first], bounds[last] - bounds[first], randomText(rng, 8));
  }
  return out;
}

Value randomValue(Rng& rng, int depth) {
  // Lists and maps are only drawn while `depth` is above zero, and each level passes on one less,
  // so the nesting ends. At depth 0 the result is a null, a boolean, a number, a string or bytes.
  switch (rng.below(depth > 0 ? 7 : 5)) {
    case 0:
      return Value(Null{});
    case 1:
      return Value(rng.percent(50));
    case 2:
      return Value(randomNumber(rng));
    case 3:
      return Value(toUtf8(randomText(rng, 8)));
    case 4: {
      Bytes bytes(rng.below(9));
      for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(rng.below(256));
      return Value(std::move(bytes));
    }
    case 5: {
      ValueList list(rng.below(4));
      for (Value& v : list) v = randomValue(rng, depth - 1);
      return Value(std::move(list));
    }
    default: {
      ValueMap map;
      std::uint32_t count = rng.below(4);
      // The right side of an assignment is evaluated first, so the value is drawn before its key.
      // Keys may repeat, in which case the later value wins and the map has fewer than `count`
      // entries.
      for (std::uint32_t i = 0; i < count; ++i) map[randomKey(rng)] = randomValue(rng, depth - 1);
      return Value(std::move(map));
    }
  }
}

std::string randomKey(Rng& rng) { return rng.pick(keyPool()); }

EditMix EditMix::all() {
  EditMix mix;
  // The weights stand in the order of EditKind, which randomEdit uses as the index, so a new or
  // moved kind needs its weight at the same place. They add up to 70, so a weight of 14 is one
  // edit in five.
  mix.weights = {14, 7, 5, 8, 3, 5, 3, 3, 7, 6, 1, 2, 5, 1};
  return mix;
}

EditMix EditMix::only(std::initializer_list<EditKind> kinds) {
  EditMix mix;
  // Assigns rather than adds, so a kind listed twice still weighs 1 and all the listed kinds are
  // equally likely.
  for (EditKind kind : kinds) mix.weights[static_cast<std::size_t>(kind)] = 1;
  return mix;
}

Status randomEdit(Doc& doc, Rng& rng, const EditMix& mix) {
  std::uint32_t total = 0;
  for (std::uint32_t w : mix.weights) total += w;
  // Picks an index in proportion to its weight by taking weights off the roll until it fits. With
  // weights 14, 7, 5, a roll of 20 drops to 6 after the first and stops at index 1. At least one
  // weight must be above zero, or below() would divide by zero.
  std::uint32_t roll = rng.below(total);
  std::size_t index = 0;
  while (roll >= mix.weights[index]) roll -= mix.weights[index++];
  EditKind kind = static_cast<EditKind>(index);
  switch (kind) {
    case EditKind::kTextInsert:
      return textInsert(doc, rng);
    case EditKind::kTextRemove:
      return textRemove(doc, rng);
    case EditKind::kTextUpdate:
      return textUpdate(doc, rng);
    case EditKind::kMapSet:
    case EditKind::kMapRemove:
      return mapEdit(doc.map(kMetaMap), rng, kind == EditKind::kMapSet, "map");
    case EditKind::kListInsert:
    case EditKind::kListPush:
    case EditKind::kListRemove:
      return listEdit(doc, rng, kind);
    case EditKind::kRefused:
      return refusedEdit(doc, rng);
    // All tree kinds end up here, including the edits of a node's data, which treeEdit handles in
    // its own default branch.
    default:
      return treeEdit(doc, rng, kind);
  }
}

// Reads the same five root containers that the edits above write to. A container added to the
// edits must be added here and in describe() too, or differences in it would go unnoticed.
StateView readState(Doc& doc) {
  TreeRef binder = doc.tree(kBinderTree);
  return {doc.text(kBodyText).toU16String(), doc.text(kNotesText).toU16String(),
          doc.map(kMetaMap).entries(), doc.list(kItemsList).values(),
          readTree(binder, std::nullopt)};
}

// Gives the text by which two states are compared, so it has to depend on nothing but the content.
// The body's size is in UTF-16 units, not in the bytes printed after it.
std::string describe(const StateView& view) {
  std::ostringstream out;
  out << "body " << view.body.size() << " " << toUtf8(view.body) << "\n";
  out << "notes " << toUtf8(view.notes) << "\n";
  out << "meta " << Value(view.meta).toJson() << "\n";
  out << "items " << valuesJson(view.items) << "\n";
  out << "binder\n";
  describeNodes(view.binder, 0, out);
  return out.str();
}

std::string describeState(Doc& doc) { return describe(readState(doc)); }

Status checkTree(Doc& doc) {
  TreeRef tree = doc.tree(kBinderTree);
  std::vector<TreeId> nodes = liveNodes(tree);
  std::vector<TreeId> reached;
  // All roots share one list, capped at one node more than nodes() holds. A node reached twice or
  // a cycle below a root makes the list too long, and a cycle cut off from the top leaves its
  // nodes missing; either way the comparison fails.
  for (const TreeId& root : tree.roots()) collectSubtree(tree, root, reached, nodes.size());
  std::sort(reached.begin(), reached.end());
  if (reached != nodes) {
    return mismatch("the tree reaches " + std::to_string(reached.size()) + " nodes from the top, " +
                    "nodes() lists " + std::to_string(nodes.size()));
  }
  for (const TreeId& node : nodes) {
    auto parent = tree.parent(node);
    if (!parent.has_value()) return mismatch("live node " + toString(node) + " has no parent");
    // The inner optional may be empty, in which case these are the top-level nodes. Counting
    // exactly one finds a node listed twice as well as one missing from its parent's children.
    std::vector<TreeId> siblings = tree.children(*parent);
    if (std::count(siblings.begin(), siblings.end(), node) != 1) {
      return mismatch("node " + toString(node) + " is not once among its parent's children");
    }
  }
  return Status::ok();
}

}  // namespace velisk::crdt
