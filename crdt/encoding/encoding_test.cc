// Round trips of updates and snapshots (every op kind, state records, odd
// text, extreme numbers, many peers), the lazy snapshot path, and the import
// meta that is read without decoding ops.
#include "encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "test_fixtures.h"

namespace velisk::crdt::encoding {
namespace {

using testing::HistoryBuilder;
using testing::nodeMap;
using testing::rootList;
using testing::rootText;
using testing::rootTree;
using testing::SeqEditor;
using testing::textInsert;

constexpr PeerId kAlice = 0x1111;
// With its top bit set, this id sorts after kAlice only while peer ids compare as unsigned, which
// the rising order of the peer table rests on.
constexpr PeerId kBob = 0xFFFFFFFFFFFFFFF0ull;

struct HistoryCase {
  const char* name;
  std::vector<Change> changes;
};

// Cases are also picked by position: KindsAreNotMixedUp takes index 1, so a new case belongs after
// that one.
std::vector<HistoryCase> historyCases() {
  std::vector<HistoryCase> cases;
  cases.push_back({"empty", {}});
  {
    HistoryBuilder h;
    // "Hello" takes counters 0 to 4 and ", world" 5 to 11, so the ids {kAlice, 4} and {kAlice, 11}
    // below each name the last unit of an insert. The delete then mixes spans of both peers in one
    // op, and their order has to survive as well.
    h.change(kAlice).add(rootText(), textInsert(u"Hello"));
    h.change(kAlice).add(rootText(), textInsert(u", world", OpId{kAlice, 4}));
    h.change(kBob).add(rootText(), textInsert(u"!", OpId{kAlice, 11}, OpId{kAlice, 2}));
    h.change(kBob).add(rootText(), SeqDelete{{{kAlice, 0, 2}, {kBob, 0, 1}, {kAlice, 7, 3}}});
    cases.push_back({"text inserts and deletes of two peers", h.changes()});
  }
  {
    HistoryBuilder h;
    const std::u16string lone_high(1, char16_t(0xD83D));
    const std::u16string lone_low(1, char16_t(0xDE00));
    // The first insert has characters of two and three UTF-8 bytes and a surrogate pair. The last
    // one is a single zero unit, built by count because a string made from a plain literal would
    // end at the zero.
    h.change(kAlice)
        .add(rootText("t\xC3\xAAte-x"), textInsert(u"\u00e9\u4e16\U0001F600"))
        .add(rootText(), textInsert(u"a" + lone_high))  // a pair split across two ops
        .add(rootText(), textInsert(lone_low + u"b"))
        .add(rootText(), textInsert(std::u16string(1, char16_t(0))));
    cases.push_back({"unicode and surrogates", h.changes()});
  }
  {
    HistoryBuilder h;
    // These sit on both sides of the integer coding: 2^53 (9007199254740992) is the largest whole
    // number stored as an integer, while the next one here, -0.0, the fractions and infinity need
    // all eight bytes.
    const double kDoubles[] = {0.0,
                               -0.0,
                               1.5,
                               -3.0,
                               9007199254740992.0,
                               9007199254740994.0,
                               -1e300,
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::infinity()};
    ValueList values;
    for (double d : kDoubles) values.push_back(Value(d));
    values.push_back(Value());
    values.push_back(Value(true));
    values.push_back(Value(false));
    // Longer than 65535, so a length held in 16 bits would not survive.
    values.push_back(Value(std::string(70000, 'x')));
    values.push_back(Value(Bytes{0, 255, 7}));
    // The empty key sorts first in the map, and readTagged compares keys only from the second one
    // on, so an empty first key is accepted.
    values.push_back(Value(ValueList{Value(1), Value(ValueMap{{"k", Value("v")}, {"", Value()}})}));
    values.push_back(Value(ValueMap{}));
    // Sixteen elements take counters 0 to 15, so the delete that follows covers elements 3 and 4,
    // which are -3.0 and 2^53.
    h.change(kAlice).add(rootList(), SeqInsert{std::nullopt, std::nullopt, {}, values});
    h.change(kAlice).add(rootList(), SeqDelete{{{kAlice, 3, 2}}});
    cases.push_back({"list values of every kind", h.changes()});
  }
  {
    HistoryBuilder h;
    // Taken before the op is added, so the node's id is the id of the very op that creates it. The
    // node maps below are named by that same id.
    const OpId node = h.nextId(kAlice);
    // The last MapSet carries nullopt, meaning no value at all, which must not come back as
    // Value(), a stored null.
    h.change(kAlice)
        .add(rootTree(), TreeMove{node, std::nullopt, false, "a0"})
        .add(nodeMap(node), MapSet{"title", Value("Chapter one")})
        .add(nodeMap(node), MapSet{"", Value(ValueMap{{"nested", Value(ValueList{})}})})
        .add(nodeMap(node), MapSet{"title", std::nullopt});
    const OpId child = h.nextId(kBob);
    h.change(kBob)
        .add(rootTree(), TreeMove{child, node, false, "a0V"})
        .add(rootTree(), TreeMove{child, std::nullopt, false, std::string(300, 'z')})
        .add(rootTree(), TreeMove{node, std::nullopt, true, ""});
    cases.push_back({"tree moves and node maps", h.changes()});
  }
  {
    // Extreme counters, lamports and timestamps, and unusual deps.
    std::vector<Change> changes(3);
    changes[0].peer = kAlice;
    // Ten units from max - 10 use the counters up to max - 1, so the change ends exactly at max,
    // the largest end that a version entry can hold.
    changes[0].start = std::numeric_limits<Counter>::max() - 10;
    changes[0].lamport = std::numeric_limits<Lamport>::max() - 20;
    changes[0].timestamp = std::numeric_limits<std::int64_t>::min();
    // The deps are out of peer order on purpose of the comparison: decoding has to give them back
    // in the order given, not sorted.
    changes[0].deps = {{kBob, 5}, {kAlice, 3}};
    changes[0].ops.push_back({rootText(), changes[0].start, textInsert(u"0123456789")});
    changes[1].peer = kBob;
    changes[1].start = 0;
    changes[1].lamport = 0;
    changes[1].timestamp = std::numeric_limits<std::int64_t>::max();
    changes[2].peer = kBob;  // an empty change, then one that is its own dep
    changes[2].start = 4;
    changes[2].lamport = 7;
    changes[2].timestamp = -5;
    changes[2].deps = {{kBob, 3}};
    // A delete without targets takes no counters, so the op after it starts at 4 too. That next op
    // is a MapSet on a List, which the encoding keeps without matching op kind to container kind.
    changes[2].ops.push_back({rootList(), 4, SeqDelete{}});
    changes[2].ops.push_back({rootList(), 4, MapSet{"k", Value(1)}});
    cases.push_back({"extreme numbers", changes});
  }
  {
    HistoryBuilder h;
    // The multiplier is odd, so the 300 products are distinct modulo 2^64, but they do not rise
    // with p. Peers therefore first appear out of table order, and seven text names are shared
    // among them.
    for (PeerId p = 1; p <= 300; ++p) {
      h.change(p * 0x9E3779B97F4A7C15ull, static_cast<std::int64_t>(p))
          .add(rootText("t" + std::to_string(p % 7)), textInsert(u"x"));
    }
    cases.push_back({"many peers", h.changes()});
  }
  return cases;
}

TEST(EncodingTest, UpdatesRoundTrip) {
  for (const HistoryCase& c : historyCases()) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = encodeUpdates(c.changes);
    Result<DecodedUpdates> back = decodeUpdates(bytes);
    ASSERT_TRUE(back.isOk()) << back.status().toString();
    EXPECT_EQ(back->changes, c.changes);
  }
}

TEST(EncodingTest, ImportMetaAgreesWithTheDecodedChanges) {
  for (const HistoryCase& c : historyCases()) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = encodeUpdates(c.changes);
    Result<ImportMeta> meta = decodeImportMeta(bytes);
    ASSERT_TRUE(meta.isOk()) << meta.status().toString();
    Result<DecodedUpdates> decoded = decodeUpdates(bytes);
    ASSERT_TRUE(decoded.isOk());
    // The expected versions are worked out here from the decoded changes alone, so they check the
    // meta section independently of computeVersions. In the "extreme numbers" case Bob has changes
    // starting at 0 and at 4: his first counter is 0, so he is missing from `start`, and his end
    // is 5.
    std::map<PeerId, Counter> first;
    VersionVector start, end;
    for (const Change& change : decoded->changes) {
      end.extend(change.peer, changeEnd(change));
      auto [it, added] = first.emplace(change.peer, change.start);
      if (!added) it->second = std::min(it->second, change.start);
    }
    for (const auto& [peer, counter] : first) {
      if (counter > 0) start.set(peer, counter);
    }
    EXPECT_EQ(meta->kind, BlobKind::kUpdates);
    EXPECT_EQ(meta->changeCount, decoded->changes.size());
    EXPECT_EQ(meta->start, start);
    EXPECT_EQ(meta->end, end);
    EXPECT_EQ(decoded->meta.start, meta->start);
    EXPECT_EQ(decoded->meta.end, meta->end);
  }
}

TEST(EncodingTest, ImportMetaOfAPartialUpdate) {
  HistoryBuilder h;
  SeqEditor text(h, rootText(), kAlice);
  h.change(kAlice);
  text.insert(0, u"abcdef");
  h.change(kBob);
  h.add(rootList(), MapSet{"x", Value(1)});
  h.change(kAlice);
  text.remove(1, 2);
  // Bob's peer lacks Alice's first change only.
  const std::vector<Change> missing(h.changes().begin() + 2, h.changes().end());
  Result<ImportMeta> meta = decodeImportMeta(encodeUpdates(missing));
  ASSERT_TRUE(meta.isOk());
  VersionVector start, end;
  // "abcdef" took counters 0 to 5 and removing two units takes one counter each, 6 and 7, hence
  // start 6 and end 8. Bob has no change in this blob and so no entry in either version.
  start.set(kAlice, 6);
  end.set(kAlice, 8);
  EXPECT_EQ(meta->start, start);
  EXPECT_EQ(meta->end, end);
  EXPECT_EQ(meta->changeCount, 1u);
}

// A history typed and edited by two peers, with the state an engine holds.
SnapshotContent editedDocument() {
  // Both editors write into the one builder, so h.change must name an editor's peer before that
  // editor is used.
  HistoryBuilder h;
  SeqEditor body(h, rootText(), kAlice);
  SeqEditor bobsView(h, rootText("notes"), kBob);
  h.change(kAlice);
  body.insert(0, u"The quick brown fox");
  h.change(kAlice);
  body.insert(19, u" jumps");  // continues the typed run: merged into one run
  h.change(kAlice);
  // Inserting at 4 splits the typed run, and the removal splits its front again. In document order
  // the runs start at counters 0 (deleted, 2 units), 2 (2 units), 25 ("very ") and 4 (the other 21
  // units). The last is a tail piece whose head lies two runs back, so the state codec has a
  // distance to store.
  body.insert(4, u"very ");
  body.remove(0, 2);
  h.change(kBob);
  // The emoji is a surrogate pair, so this insert is nine units long, not eight.
  bobsView.insert(0, u"a note \U0001F600");
  bobsView.remove(2, 3);
  bobsView.insert(1, u"!");
  h.change(kAlice);
  h.add(rootList(), SeqInsert{std::nullopt, std::nullopt, {}, {Value("x"), Value(2)}});
  SnapshotContent content;
  content.changes = h.changes();
  content.state.seqStates = {body.state(), bobsView.state()};
  SeqStateRecord list{rootList(),
                      {SeqRun{OpId{kAlice, 30}, 2, std::nullopt, std::nullopt, false}},
                      {},
                      {Value("x"), Value(2)}};
  content.state.seqStates.push_back(list);
  content.state.frontiers = {{kAlice, 31}, {kBob, 11}};
  content.state.version.set(kAlice, 32);
  content.state.version.set(kBob, 12);
  return content;
}

TEST(EncodingTest, SnapshotRoundTripsWholeAndInParts) {
  std::vector<SnapshotContent> cases = {SnapshotContent{}, editedDocument()};
  {
    // A Text without runs that no op mentions: its container gets into the table through the state
    // record alone.
    SnapshotContent empty_text;
    empty_text.state.seqStates.push_back(SeqStateRecord{rootText(), {}, {}, {}});
    cases.push_back(empty_text);
  }
  {
    // State records whose runs the history does not explain are kept as they are.
    SnapshotContent odd = editedDocument();
    // The first insert now has another originRight in the state than in the history. It must be
    // stored in full with the history, since reading it back from the state would return the
    // altered origin.
    odd.state.seqStates[0].runs[0].originRight = OpId{kBob, 1};
    cases.push_back(odd);
  }
  for (const SnapshotContent& content : cases) {
    const Bytes bytes = encodeSnapshot(content);
    Result<SnapshotContent> whole = decodeSnapshot(bytes);
    ASSERT_TRUE(whole.isOk()) << whole.status().toString();
    EXPECT_EQ(*whole, content);
    // The lazy path: the state comes first, and the history is then decoded against that same
    // state, because inserts stored once have their units only there.
    Result<SnapshotState> state = decodeSnapshotState(bytes);
    ASSERT_TRUE(state.isOk());
    EXPECT_EQ(*state, content.state);
    Result<std::vector<Change>> history = decodeSnapshotHistory(bytes, *state);
    ASSERT_TRUE(history.isOk()) << history.status().toString();
    EXPECT_EQ(*history, content.changes);
    EXPECT_EQ(decodeSnapshotHistory(bytes).value(), content.changes);
    Result<ImportMeta> meta = decodeImportMeta(bytes);
    ASSERT_TRUE(meta.isOk());
    EXPECT_EQ(meta->kind, BlobKind::kSnapshot);
    EXPECT_EQ(meta->changeCount, content.changes.size());
  }
}

TEST(EncodingTest, SnapshotStoresInsertedTextOnce) {
  // Random letters defeat compression, so sizes show what is stored.
  std::mt19937 rng(7);
  HistoryBuilder h;
  SeqEditor body(h, rootText(), kAlice);
  std::size_t length = 0;
  for (int i = 0; i < 200; ++i) {
    h.change(kAlice);
    std::u16string word;
    for (int k = 0; k < 50; ++k) word += static_cast<char16_t>(u'a' + rng() % 26);
    // The modulus is length + 1 so that appending at the end is possible and the first round, with
    // length 0, gives position 0.
    const std::size_t pos = rng() % (length + 1);
    body.insert(pos, word);
    length += word.size();
  }
  SnapshotContent content;
  content.changes = h.changes();
  content.state.seqStates = {body.state()};
  const Bytes snapshot = encodeSnapshot(content);
  const Bytes updates = encodeUpdates(content.changes);
  // The text is 10000 letters of about 4.7 bits each. A second copy would add nearly 6000 bytes
  // even if packed perfectly, far more than the quarter allowed here for run records.
  EXPECT_LT(snapshot.size(), updates.size() + updates.size() / 4);
  Result<SnapshotContent> back = decodeSnapshot(snapshot);
  ASSERT_TRUE(back.isOk());
  EXPECT_EQ(*back, content);
}

TEST(EncodingTest, LargeTextsRoundTripThroughEveryStreamCodec) {
  // Small alphabet beyond a mebibyte (bit-packed), a wide one (DEFLATE), short (raw).
  std::mt19937 rng(3);
  struct Case {
    std::u16string text;
    double maxBytesPerUnit;
  };
  std::vector<Case> cases = {{u"", 0.7}, {u"", 3.0}, {u"short", 40}};
  // Thirty letters fit in 5 bits, or 0.625 bytes a unit. The limit of 0.7 thus fails if the text
  // is stored at a byte per unit.
  for (int i = 0; i < 1200000; ++i) cases[0].text += static_cast<char16_t>(u'a' + rng() % 30);
  // Each of these characters takes three UTF-8 bytes, so storing them raw would already reach the
  // limit of 3.0 before any framing is added.
  for (int i = 0; i < 700000; ++i) cases[1].text += static_cast<char16_t>(0x4E00 + rng() % 300);
  for (const Case& c : cases) {
    HistoryBuilder h;
    SeqEditor body(h, rootText(), kAlice);
    h.change(kAlice);
    body.insert(0, c.text);
    SnapshotContent content;
    content.changes = h.changes();
    content.state.seqStates = {body.state()};
    const Bytes bytes = encodeSnapshot(content);
    EXPECT_LT(static_cast<double>(bytes.size()), c.maxBytesPerUnit * c.text.size());
    Result<SnapshotState> state = decodeSnapshotState(bytes);
    ASSERT_TRUE(state.isOk()) << state.status().toString();
    EXPECT_EQ(state->seqStates[0].text, c.text);
    EXPECT_EQ(decodeUpdates(encodeUpdates(content.changes))->changes, content.changes);
  }
}

TEST(EncodingTest, KindsAreNotMixedUp) {
  const Bytes updates = encodeUpdates(historyCases()[1].changes);
  const Bytes snapshot = encodeSnapshot(editedDocument());
  // The blobs are intact but handed to the wrong decoder, so the code is kInvalidArgument and not
  // kCorruption. decodeImportMeta accepts both kinds and reports which one it found.
  EXPECT_EQ(decodeSnapshot(updates).status().code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(decodeSnapshotState(updates).status().code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(decodeUpdates(snapshot).status().code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(decodeImportMeta(snapshot)->kind, BlobKind::kSnapshot);
}

TEST(EncodingTest, HistoryNeedsTheStateOfItsOwnSnapshot) {
  const Bytes bytes = encodeSnapshot(editedDocument());
  // This state names a container that the blob does not have, so it is refused as a wrong
  // argument. The empty state below contradicts nothing by itself and fails once an insert has to
  // be read from it.
  SnapshotState foreign;
  foreign.seqStates.push_back(SeqStateRecord{rootText("elsewhere"), {}, {}, {}});
  EXPECT_EQ(decodeSnapshotHistory(bytes, foreign).status().code(), StatusCode::kInvalidArgument);
  SnapshotState none;  // inserts stored once cannot be found
  EXPECT_EQ(decodeSnapshotHistory(bytes, none).status().code(), StatusCode::kCorruption);
}

}  // namespace
}  // namespace velisk::crdt::encoding
