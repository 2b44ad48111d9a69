// SeqState with tiny chunks (so every split path runs): local edits against a
// plain string, and concurrent inserts integrated in every order.
#include "seq_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace velisk::crdt {
namespace {

// Drives SeqState through long seeded edit sequences, hand-built records and permuted concurrent
// inserts, and compares the outcome with a plain string, a second SeqState or literal values. A
// local edit goes through ids: originsAt() turns a visible position into an insert's origins,
// integrate() places the text under an id and returns where it landed, and spansAt() turns a
// visible range into the id spans that erase() takes. An OpId names the first unit of an insert
// and the others follow it, so each test must advance its counter by the units inserted.
TEST(SeqStateTest, RandomLocalEditsMatchAPlainString) {
  for (std::size_t capacity : {2u, 3u, 8u}) {
    SeqState s(true, capacity);
    std::u16string model;
    // The seed is fixed for each capacity, so a failing step number can be reached again.
    std::mt19937 rng(42 + static_cast<unsigned>(capacity));
    Counter next = 0;
    for (int step = 0; step < 1500; ++step) {
      // An empty model forces an insert, which also keeps the erase branch from taking a remainder
      // by zero. Otherwise two rolls in three insert, so the text grows.
      if (model.empty() || rng() % 3 != 0) {
        auto pos = static_cast<std::uint32_t>(rng() % (model.size() + 1));
        std::u16string piece(1 + rng() % 4, static_cast<char16_t>(u'a' + rng() % 26));
        SeqInsert ins = s.originsAt(pos);
        ins.text = piece;
        // Nothing is concurrent here, so the text must land exactly where its origins were asked
        // for.
        ASSERT_EQ(s.integrate(OpId{1, next}, ins), pos);
        // Counters count UTF-16 units, not inserts: a piece of 3 at counter 10 takes 10 to 12, and
        // the next piece starts at 13.
        next += static_cast<Counter>(piece.size());
        model.insert(pos, piece);
      } else {
        auto pos = static_cast<std::uint32_t>(rng() % model.size());
        // The count stops at the end of the text: with 7 units and pos 5, min(5, 2) allows 1 or 2.
        auto count =
            static_cast<std::uint32_t>(1 + rng() % std::min<std::size_t>(5, model.size() - pos));
        // One visible range may need several spans, since neighbouring units need not have
        // consecutive ids. Spans name ids, so erasing one does not shift the next.
        for (const IdSpan& span : s.spansAt(pos, count)) s.erase(span);
        model.erase(pos, count);
      }
      ASSERT_EQ(s.text(), model) << "step " << step;
      s.checkInvariants();
    }
    // With a single chunk no split would have happened, and the small capacities would have tested
    // nothing.
    EXPECT_GT(s.chunkCount(), 1u);
  }
}

TEST(SeqStateTest, TypingAndBackspacingAtACaretMatchAPlainString) {
  // Edits mostly at a caret that moves with them (the cached position's
  // paths), sometimes elsewhere, so the cache meets splits and moved runs.
  for (std::size_t capacity : {2u, 3u, 8u, 64u}) {
    SeqState s(true, capacity);
    std::u16string model;
    std::mt19937 rng(7 + static_cast<unsigned>(capacity));
    Counter next = 0;
    std::uint32_t caret = 0;
    for (int step = 0; step < 2000; ++step) {
      const unsigned roll = rng() % 10;
      if (roll == 0) caret = static_cast<std::uint32_t>(rng() % (model.size() + 1));
      // Rolls 0 to 6 type, 7 and 8 backspace, 9 deletes forward. At caret 0 every roll types,
      // because decrementing the unsigned caret there would wrap.
      if (roll < 7 || caret == 0) {
        std::u16string piece(1 + rng() % 2, static_cast<char16_t>(u'a' + rng() % 26));
        SeqInsert ins = s.originsAt(caret);
        ins.text = piece;
        ASSERT_EQ(s.integrate(OpId{1, next}, ins), caret);
        next += static_cast<Counter>(piece.size());
        model.insert(caret, piece);
        caret += static_cast<std::uint32_t>(piece.size());
      } else if (roll < 9) {
        --caret;  // a backspace
        for (const IdSpan& span : s.spansAt(caret, 1)) s.erase(span);
        model.erase(caret, 1);
      } else if (caret < model.size()) {
        // The caret stays put: the unit after it goes and the next one takes its position.
        for (const IdSpan& span : s.spansAt(caret, 1)) s.erase(span);  // a forward delete
        model.erase(caret, 1);
      }
      ASSERT_EQ(s.text(), model) << "step " << step;
      s.checkInvariants();
    }
  }
}

TEST(SeqStateTest, LoadJoinsARunToTheOneItContinues) {
  SeqState s(true);
  SeqStateRecord record;
  // The second run starts at counter 2, right after units 0 and 1, and its left origin is unit 1,
  // the last of the first run. That makes it a plain continuation.
  record.runs = {SeqRun{OpId{1, 0}, 2, std::nullopt, std::nullopt, false},
                 SeqRun{OpId{1, 2}, 3, OpId{1, 1}, std::nullopt, false}};
  record.text = u"hello";
  VersionVector version;
  // The version is an exclusive end: 5 covers counters 0 to 4, exactly the units of the two runs.
  version.set(1, 5);
  ASSERT_TRUE(s.load(std::move(record), version));
  s.checkInvariants();
  EXPECT_EQ(s.runCount(), 1u);
  EXPECT_EQ(s.text(), u"hello");
}

TEST(SeqStateTest, TinyChunksHoldWhatOneChunkHoldsForManyPeers) {
  // The same inserts and deletes of four peers, typed in runs at random
  // places or made concurrently at one place, into chunks of 2 or 3 runs
  // (every split and index move runs) and into one large chunk: the same
  // document, ids and places.
  for (std::size_t capacity : {2u, 3u}) {
    SeqState small(true, capacity);
    SeqState large(true, 4096);
    std::mt19937 rng(11 + static_cast<unsigned>(capacity));
    std::vector<Counter> next(4, 0);
    for (int step = 0; step < 1500; ++step) {
      const PeerId peer = 1 + rng() % 4;
      if (rng() % 5 == 0) {
        // Every peer inserts at one place without seeing the others.
        const auto pos = static_cast<std::uint32_t>(rng() % (large.length() + 1));
        // The origins are read once, before any of the four inserts, so all share the same
        // neighbours and integrate() has to order them itself.
        const SeqInsert at = large.originsAt(pos);
        for (PeerId other = 1; other <= 4; ++other) {
          SeqInsert ins = at;
          ins.text = std::u16string(1 + rng() % 2, static_cast<char16_t>(u'a' + other));
          // The id takes the counter before the next line advances it.
          const OpId id{other, next[other - 1]};
          next[other - 1] += static_cast<Counter>(ins.text.size());
          ASSERT_EQ(small.integrate(id, ins), large.integrate(id, ins));
        }
      } else if (large.empty() || rng() % 3 != 0) {
        const auto pos = static_cast<std::uint32_t>(rng() % (large.length() + 1));
        for (std::uint32_t i = 0, n = 1 + rng() % 3; i < n; ++i) {
          // The origins are read again for each unit, so each one attaches to the unit typed just
          // before it.
          SeqInsert ins = large.originsAt(pos + i);
          ins.text = std::u16string(1, static_cast<char16_t>(u'a' + peer));
          const OpId id{peer, next[peer - 1]++};
          ASSERT_EQ(small.integrate(id, ins), large.integrate(id, ins));
        }
      } else {
        const auto pos = static_cast<std::uint32_t>(rng() % large.length());
        const auto count =
            static_cast<std::uint32_t>(1 + rng() % std::min(4u, large.length() - pos));
        // The spans come from the large state but are erased in both, which works because ids,
        // unlike chunk layout, are common to the two.
        for (const IdSpan& span : large.spansAt(pos, count)) {
          small.erase(span);
          large.erase(span);
        }
      }
      ASSERT_EQ(small.text(), large.text()) << "step " << step;
      small.checkInvariants();
    }
    large.checkInvariants();
    for (PeerId peer = 1; peer <= 4; ++peer) {
      // Every counter below next was integrated, so placeOf() has a value to dereference. Erased
      // units are checked too, which comparing the texts alone would miss.
      for (Counter c = 0; c < next[peer - 1]; ++c) {
        const OpId unit{peer, c};
        ASSERT_EQ(small.placeOf(unit)->position, large.placeOf(unit)->position);
        ASSERT_EQ(small.placeOf(unit)->live, large.placeOf(unit)->live);
      }
    }
    EXPECT_GT(small.chunkCount(), 100u);
  }
}

TEST(SeqStateTest, TypingExtendsOneRun) {
  SeqState s(true);
  for (Counter i = 0; i < 100; ++i) {
    // Each unit continues the one before it in both counter and place, so the run grows instead of
    // a new one starting.
    SeqInsert ins = s.originsAt(static_cast<std::uint32_t>(i));
    ins.text = u"x";
    s.integrate(OpId{1, i}, ins);
  }
  EXPECT_EQ(s.runCount(), 1u);
  EXPECT_EQ(s.length(), 100u);
}

TEST(SeqStateTest, BackspacingJoinsTheDeletedUnitsIntoOneRun) {
  SeqState s(true);
  SeqInsert ins = s.originsAt(0);
  ins.text = u"abcdefgh";
  s.integrate(OpId{1, 0}, ins);
  // Erases h, g, f, e and d, the last visible unit each time. The loop ends at pos 2, so the
  // unsigned counter never wraps.
  for (std::uint32_t pos = 7; pos >= 3; --pos) {
    for (const IdSpan& span : s.spansAt(pos, 1)) s.erase(span);
  }
  EXPECT_EQ(s.text(), u"abc");
  EXPECT_EQ(s.runCount(), 2u);  // "abc", then the five deleted units
  // Deleting the unit between two deleted stretches joins all three.
  for (const IdSpan& span : s.spansAt(1, 1)) s.erase(span);
  for (const IdSpan& span : s.spansAt(1, 1)) s.erase(span);
  EXPECT_EQ(s.text(), u"a");
  EXPECT_EQ(s.runCount(), 2u);
  s.checkInvariants();
}

TEST(SeqStateTest, ConcurrentInsertsConvergeInEveryOrder) {
  // "ac" by peer 1; then three peers insert between a and c, one of them
  // after another peer's insert.
  SeqInsert base;
  base.text = u"ac";
  struct Edit {
    OpId id;
    SeqInsert ins;
  };
  std::vector<Edit> edits;
  for (PeerId peer : {5u, 3u, 4u}) {
    SeqInsert ins;
    // All three inserts name a and c as neighbours, so none of them knows of the others.
    ins.originLeft = OpId{1, 0};
    ins.originRight = OpId{1, 1};
    ins.text = std::u16string(2, static_cast<char16_t>(u'0' + peer));
    edits.push_back({OpId{peer, 0}, ins});
  }
  std::string expected;
  // next_permutation() visits all six orders only when it starts from the sorted one.
  std::vector<int> order = {0, 1, 2};
  do {
    SeqState s(true, 2);
    s.integrate(OpId{1, 0}, base);
    for (int i : order) s.integrate(edits[i].id, edits[i].ins);
    s.checkInvariants();
    std::u16string text = s.text();
    std::string got(text.begin(), text.end());
    // The first order sets the reference for the others; the literal check after the loop then
    // pins the text itself.
    if (expected.empty()) expected = got;
    EXPECT_EQ(got, expected);
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(expected, "a334455c");  // runs stay whole, lower peer first
}

TEST(SeqStateTest, PlacesOfLiveAndDeletedUnits) {
  SeqState s(true, 2);
  SeqInsert ins;
  ins.text = u"abcdef";
  s.integrate(OpId{1, 0}, ins);
  // The span is peer, first counter, length: counters 1 and 2, which are b and c.
  s.erase(IdSpan{1, 1, 2});  // "adef"
  EXPECT_EQ(s.placeOf(OpId{1, 3})->position, 1u);
  EXPECT_FALSE(s.placeOf(OpId{1, 2})->live);
  // An erased unit reports the number of live units before it: only a precedes c, so 1, the same
  // position as the live d.
  EXPECT_EQ(s.placeOf(OpId{1, 2})->position, 1u);
  EXPECT_FALSE(s.placeOf(OpId{9, 0}).has_value());
  // With false, the call returns the erased part of the six units.
  EXPECT_EQ(s.piecesOf(IdSpan{1, 0, 6}, false), (std::vector<IdSpan>{{1, 1, 2}}));
  EXPECT_EQ(s.textOf(IdSpan{1, 1, 2}), u"bc");
  EXPECT_EQ(s.idAt(1), (OpId{1, 3}));
}

TEST(SeqStateTest, LoadRefusesRecordsThatCannotBeAState) {
  // "ab" typed by peer 1, "c" by peer 2 after it, then "d" continuing "ab"
  // (a run split by the insert of "c").
  const SeqRun ab{OpId{1, 0}, 2, std::nullopt, std::nullopt, false};
  const SeqRun c{OpId{2, 0}, 1, OpId{1, 1}, std::nullopt, false};
  // The last field marks the run as deleted. Its unit still needs its character in the record's
  // text, so the good case passes "abcd" but shows "abc".
  const SeqRun d{OpId{1, 2}, 1, OpId{1, 1}, std::nullopt, true};
  // Starts at counter 1, which ab already holds.
  const SeqRun abAgain{OpId{1, 1}, 1, OpId{1, 0}, std::nullopt, false};
  struct Case {
    const char* name;
    std::vector<SeqRun> runs;
    std::u16string text;
    bool loads;
  };
  const std::vector<Case> cases = {
      {"good", {ab, c, d}, u"abcd", true},
      {"empty run", {ab, SeqRun{OpId{3, 0}, 0, std::nullopt, std::nullopt, false}}, u"ab", false},
      {"text too short", {ab, c, d}, u"abc", false},
      {"text too long", {ab, c}, u"abcd", false},
      {"unit held twice", {ab, abAgain}, u"abb", false},
      {"negative counter",
       {SeqRun{OpId{1, -1}, 1, std::nullopt, std::nullopt, false}},
       u"a",
       false},
      {"unit past the version",
       {ab, c, SeqRun{OpId{1, 2}, 2, OpId{1, 1}, std::nullopt, false}},
       u"abcde",
       false},
      {"peer outside the version",
       {SeqRun{OpId{7, 0}, 1, std::nullopt, std::nullopt, false}},
       u"a",
       false},
  };
  VersionVector version;
  // Peer 1 may hold counters 0 to 2 and peer 2 only counter 0, so a run of two units from counter
  // 2 reaches 3 and is refused.
  version.set(1, 3);
  version.set(2, 1);
  for (const Case& k : cases) {
    SeqState s(true, 2);
    SeqStateRecord record;
    record.runs = k.runs;
    record.text = k.text;
    EXPECT_EQ(s.load(std::move(record), version), k.loads) << k.name;
    s.checkInvariants();
    // A refused record must leave the state empty, not partly filled.
    EXPECT_EQ(s.text(), k.loads ? u"abc" : u"") << k.name;
    // The state stays usable either way.
    SeqInsert ins = s.originsAt(s.length());
    ins.text = u"z";
    s.integrate(OpId{9, 0}, ins);
    s.checkInvariants();
    EXPECT_EQ(s.text(), k.loads ? u"abcz" : u"z") << k.name;
  }
}

}  // namespace
}  // namespace velisk::crdt
