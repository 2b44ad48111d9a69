// Snapshot and update round trips: what one doc exports, a fresh doc imports to
// the same state and version; importing a blob twice changes nothing; the meta
// read off a blob agrees with what importing it does; damaged bytes are refused
// and leave the doc untouched.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "random_edits.h"
#include "replica_set.h"
#include "run_config.h"
#include "test_support.h"

namespace velisk::crdt {
namespace {

// Everything observable about a doc, to tell whether an import touched it.
struct Observed {
  std::string json;
  VersionVector version;
  // Kept beside `version` because a doc can hold ops that its shown state does not include, as
  // after a checkout.
  VersionVector oplogVersion;
  Frontiers frontiers;
  // Compares all four members, so a single EXPECT_EQ catches a change in any of them.
  bool operator==(const Observed&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup and prints failed comparisons with
// it.
void PrintTo(const Observed& o, std::ostream* out) {
  *out << o.json << " at " << frontiersToJson(o.frontiers);
}

Observed observe(const Doc& doc) {
  return {doc.toJson(), doc.version(), doc.oplogVersion(), doc.frontiers()};
}

// A history made by three replicas, with a version in its middle.
struct History {
  // Default options: no blob is dropped, no replica checks out the past and none undoes.
  explicit History(std::uint64_t seed) : set(3, seed) {}
  ReplicaSet set;
  VersionVector middle;
  Bytes upToMiddle;  // every change up to `middle`
};

// Fills `h` in two halves with a full sync after each. A failed assertion returns from this helper
// only, so a caller that loops over seeds checks HasFatalFailure() before going on.
void makeHistory(History& h) {
  VELISK_ASSERT_OK(h.set.run(propertySteps(200)));
  VELISK_ASSERT_OK(h.set.syncAll());
  // The sync has just made the three replicas equal, so replica 0 speaks for all. The version and
  // the blob must be taken together, before the second run adds changes, or they would describe
  // different points.
  h.middle = h.set.doc(0).version();
  h.upToMiddle = h.set.doc(0).exportUpdates();
  VELISK_ASSERT_OK(h.set.run(propertySteps(200)));
  // Syncing again lets a test take any of the three replicas as its source.
  VELISK_ASSERT_OK(h.set.syncAll());
}

// Uses EXPECT because ASSERT needs a function that returns void; callers assert on the returned
// result where going on makes no sense.
Result<ImportResult> importInto(Doc& doc, const Bytes& bytes) {
  Result<ImportResult> result = doc.import(bytes);
  EXPECT_TRUE(result.isOk()) << result.status().toString();
  return result;
}

TEST(RoundTrip, SnapshotsAndUpdatesRebuildTheSameDoc) {
  for (std::uint64_t seed : propertySeeds(4000, 8, {4094 /* synced replicas differ */})) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    History h(seed);
    makeHistory(h);
    if (::testing::Test::HasFatalFailure()) return;
    Doc& source = h.set.doc(0);
    const Observed expected = observe(source);
    // The damaged-blob test compares snapshot bytes before and after, which proves something only
    // if two exports of an unchanged doc are equal.
    EXPECT_EQ(source.exportSnapshot(), source.exportSnapshot()) << "snapshots are not stable";

    struct Road {
      const char* name;
      std::vector<Bytes> blobs;
    };
    // Blobs are imported in the order listed. In "second part first" the early ops lack their
    // predecessors and have to wait until upToMiddle arrives. "snapshot of a copy" comes from
    // replica 2, which the last sync made equal to the source.
    const Road roads[] = {
        {"snapshot", {source.exportSnapshot()}},
        {"updates", {source.exportUpdates()}},
        {"updates in two parts", {h.upToMiddle, source.exportUpdates(h.middle)}},
        {"second part first", {source.exportUpdates(h.middle), h.upToMiddle}},
        {"snapshot of a copy", {h.set.doc(2).exportSnapshot()}},
    };
    for (const Road& road : roads) {
      SCOPED_TRACE(road.name);
      // A peer id outside kReplicaPeers, so the copy is not one of the peers that wrote the
      // history.
      Doc copy(PeerId{31337});
      // An import with ops left pending also counts as ok, so the comparisons below are what prove
      // that the blobs were applied in full.
      for (const Bytes& blob : road.blobs) ASSERT_TRUE(importInto(copy, blob).isOk());
      EXPECT_EQ(observe(copy), expected);
      // Not part of Observed, so it is compared separately.
      EXPECT_EQ(copy.oplogFrontiers(), source.oplogFrontiers());
      EXPECT_EQ(describeState(copy), describeState(source));
      // The copy exports what the source does: a second generation is the same.
      Doc second(PeerId{31338});
      ASSERT_TRUE(importInto(second, copy.exportSnapshot()).isOk());
      EXPECT_EQ(observe(second), expected);
    }
  }
}

TEST(RoundTrip, ImportingABlobTwiceChangesNothing) {
  History h(4100);
  makeHistory(h);
  Doc& source = h.set.doc(1);
  for (const Bytes& blob :
       {source.exportSnapshot(), source.exportUpdates(), source.exportUpdates(h.middle)}) {
    Doc doc(PeerId{7});
    // Starting from the first half makes the full exports overlap what the doc holds, while the
    // export since the middle continues it.
    ASSERT_TRUE(importInto(doc, h.upToMiddle).isOk());
    ASSERT_TRUE(importInto(doc, blob).isOk());
    const Observed once = observe(doc);
    int events = 0;
    // Subscribed after the first import, so only events of the repeated one are counted.
    doc.subscribe([&](const DocEvent&) { ++events; });
    Result<ImportResult> again = importInto(doc, blob);
    ASSERT_TRUE(again.isOk());
    EXPECT_TRUE(again->applied.empty());
    EXPECT_TRUE(again->pending.empty());
    EXPECT_EQ(observe(doc), once);
    EXPECT_EQ(events, 0) << "an import that changed nothing sent an event";
  }
}

TEST(RoundTrip, ImportMetaAgreesWithWhatImportDoes) {
  for (std::uint64_t seed : propertySeeds(4200, 6)) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    History h(seed);
    makeHistory(h);
    if (::testing::Test::HasFatalFailure()) return;
    Doc& source = h.set.doc(2);
    const VersionVector latest = source.version();

    Result<ImportMeta> snapshot = Doc::decodeImportMeta(source.exportSnapshot());
    ASSERT_TRUE(snapshot.isOk()) << snapshot.status().toString();
    EXPECT_EQ(snapshot->kind, BlobKind::kSnapshot);
    // A snapshot builds on nothing, so its start must be empty.
    EXPECT_TRUE(snapshot->start.empty());
    EXPECT_EQ(snapshot->end, latest);
    EXPECT_GT(snapshot->changeCount, 0u);

    struct Part {
      const char* name;
      VersionVector from;      // what the blob was exported from
      VersionVector receiver;  // the version of the doc that imports it
    };
    // The rows cross where a blob starts with what its receiver holds. In the third the first half
    // arrives a second time and must not disturb the result.
    const Part parts[] = {
        {"everything into a fresh doc", {}, {}},
        {"the second half onto the first", h.middle, h.middle},
        {"everything onto the first half", {}, h.middle},
        {"nothing new", latest, latest},
    };
    for (const Part& part : parts) {
      SCOPED_TRACE(part.name);
      Bytes blob = source.exportUpdates(part.from);
      Result<ImportMeta> meta = Doc::decodeImportMeta(blob);
      ASSERT_TRUE(meta.isOk()) << meta.status().toString();
      EXPECT_EQ(meta->kind, BlobKind::kUpdates);
      EXPECT_TRUE(meta->end.includesAll(meta->start));
      EXPECT_TRUE(part.from.includesAll(meta->start)) << "the blob builds on ops it was cut from";
      // Checks both directions: a blob cut from the latest version has no changes, and the others
      // have at least one.
      EXPECT_EQ(meta->changeCount == 0, part.from == latest);

      Doc doc(PeerId{8});
      // Brings the doc to the receiver's version before the blob under test; an empty version
      // needs no import.
      if (part.receiver == h.middle) {
        ASSERT_TRUE(importInto(doc, h.upToMiddle).isOk());
      } else if (part.receiver == latest) {
        ASSERT_TRUE(importInto(doc, source.exportUpdates()).isOk());
      }
      ASSERT_EQ(doc.version(), part.receiver);
      Result<ImportResult> result = importInto(doc, blob);
      ASSERT_TRUE(result.isOk());
      // Importing only adds, so the new version must be the union of what the receiver held and
      // where the blob ends.
      VersionVector expected = part.receiver;
      expected.merge(meta->end);
      EXPECT_EQ(doc.version(), expected);
      // In each row the receiver already holds the version the blob was cut from, so no op has to
      // wait.
      EXPECT_TRUE(result->pending.empty());
      EXPECT_TRUE(meta->end.includesAll(result->applied));
      // A doc that held nothing must apply the whole blob; other receivers may already have part
      // of it, so for them only the upper bound above is checked.
      if (part.receiver.empty()) {
        EXPECT_EQ(result->applied, meta->end);
      }
    }
  }
}

// Damage of one kind at one place, by the byte position it acts on.
struct Damage {
  const char* name;
  // Takes the bytes by value, so the intact blob can be reused for the next damage. REQUIRES: at <
  // bytes.size().
  Bytes (*apply)(Bytes bytes, std::size_t at, std::uint8_t mask);
};

const Damage kDamages[] = {
    {"flip",
     [](Bytes b, std::size_t at, std::uint8_t mask) {
       // The mask must not be 0, which would leave the byte as it was: 0x41 with mask 0x01 becomes
       // 0x40, with mask 0 it stays 0x41.
       b[at] ^= mask;
       return b;
     }},
    {"truncate",
     [](Bytes b, std::size_t at, std::uint8_t) {
       // Keeps the first `at` bytes: place 0 gives an empty blob, the last place cuts off one
       // byte.
       b.resize(at);
       return b;
     }},
    {"drop a byte",
     [](Bytes b, std::size_t at, std::uint8_t) {
       b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
       return b;
     }},
};

TEST(RoundTrip, DamagedBlobsAreRefusedAndLeaveTheDocUntouched) {
  History h(4300);
  makeHistory(h);
  Doc& source = h.set.doc(0);
  Rng rng(4300);
  for (const Bytes& blob : {source.exportSnapshot(), source.exportUpdates(h.middle)}) {
    Doc doc(PeerId{9});
    // With half the history in place, a refused import has a state it could spoil, and the intact
    // blob at the end still has something to add.
    ASSERT_TRUE(importInto(doc, h.upToMiddle).isOk());
    const Observed before = observe(doc);
    const Bytes snapshotBefore = doc.exportSnapshot();
    // The first and last bytes, and places spread over the whole blob.
    std::vector<std::size_t> places = {0, 1, blob.size() / 2, blob.size() - 1};
    // With the four fixed places this makes 44, so three kinds of damage give 132 damaged blobs
    // for each intact one.
    for (int i = 0; i < 40; ++i) places.push_back(rng.below(blob.size()));
    for (const Damage& damage : kDamages) {
      for (std::size_t at : places) {
        SCOPED_TRACE(::testing::Message() << damage.name << " at " << at << " of " << blob.size());
        // Drawn from 1 up, so that a flip really changes the byte.
        std::uint8_t mask = static_cast<std::uint8_t>(rng.between(1, 255));
        Bytes damaged = damage.apply(blob, at, mask);
        Result<ImportResult> result = doc.import(damaged);
        // Stops the test here, because after an accepted blob the comparisons with `before` would
        // mean nothing.
        ASSERT_FALSE(result.isOk()) << "a damaged blob was imported";
        StatusCode code = result.status().code();
        // Which of the two codes comes back may depend on the byte hit, so both are accepted.
        EXPECT_TRUE(code == StatusCode::kCorruption || code == StatusCode::kUnsupportedVersion)
            << result.status().toString();
        EXPECT_FALSE(Doc::decodeImportMeta(damaged).isOk()) << "meta read off a damaged blob";
        ASSERT_EQ(observe(doc), before);
      }
    }
    // Compares exported bytes as well, which can reveal leftovers that observe() does not show.
    EXPECT_EQ(doc.exportSnapshot(), snapshotBefore) << "refused imports left something behind";
    // After all the refusals the same doc must still take the intact blob and reach the source's
    // state.
    ASSERT_TRUE(importInto(doc, blob).isOk());
    EXPECT_EQ(doc.toJson(), source.toJson());
  }
}

TEST(RoundTrip, ForeignBytesAreRefused) {
  // The empty input is among the cases; the others are 1, 4, 64 and 2 bytes long.
  const Bytes cases[] = {
      {}, {0}, {0xFF, 0xFF, 0xFF, 0xFF}, Bytes(64, 0), {'{', '}'},
  };
  for (const Bytes& bytes : cases) {
    SCOPED_TRACE(::testing::Message() << bytes.size() << " bytes");
    // A fresh doc for each case, so that one input cannot affect the check of the next.
    Doc doc(PeerId{10});
    const Observed before = observe(doc);
    EXPECT_FALSE(doc.import(bytes).isOk());
    EXPECT_FALSE(Doc::decodeImportMeta(bytes).isOk());
    EXPECT_EQ(observe(doc), before);
  }
}

}  // namespace
}  // namespace velisk::crdt
