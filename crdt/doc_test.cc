// Doc: containers, concurrent edits, versions, checkout, fork, events,
// cursors and imports with missing predecessors (exchanged as op log records,
// so these tests do not depend on the byte encodings).
#include "crdt/doc.h"

#include <gtest/gtest.h>

#include "doc_impl.h"

namespace velisk::crdt {
namespace {

// Sends `from` every change `to` lacks, as records.
Result<ImportResult> sync(const Doc& from, Doc& to) {
  // The start of the range is the receiver's op log version, not its shown version, so a detached
  // receiver still asks only for what its log lacks.
  return to.impl().importChanges(
      from.impl().oplog().changesBetween(to.oplogVersion(), from.oplogVersion()));
}

// A failed ASSERT returns from this helper only: the test is marked failed, but its caller runs
// on. The second sync finds b already holding a's changes, so it carries just b's own.
void syncBoth(Doc& a, Doc& b) {
  ASSERT_TRUE(sync(a, b).isOk());
  ASSERT_TRUE(sync(b, a).isOk());
  ASSERT_EQ(a.toJson(), b.toJson());
}

TEST(DocTest, TextEditsReadBackInUtf16Units) {
  Doc doc(1);
  auto text = doc.text("t");
  ASSERT_TRUE(text.insert(0, "héllo").isOk());
  // Position 5 is the end of "héllo" because é is one UTF-16 unit, although it takes two bytes in
  // UTF-8.
  ASSERT_TRUE(text.insert(5, u"\U0001F600").isOk());  // two units
  EXPECT_EQ(text.lengthUtf16(), 7u);
  ASSERT_TRUE(text.remove(1, 1).isOk());
  EXPECT_EQ(text.toString(), "hllo\U0001F600");
  // After the removal the text has 6 units, so position 99 lies past the end, and a removal of 9
  // units from 3 would run to 12. Both must be refused rather than clamped.
  EXPECT_EQ(text.insert(99, "x").code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(text.remove(3, 9).code(), StatusCode::kInvalidArgument);
  doc.commit();
  doc.impl().checkInvariants();
}

TEST(DocTest, ConcurrentTypingAtOnePlaceDoesNotInterleave) {
  Doc a(1), b(2);
  ASSERT_TRUE(a.text("t").insert(0, "[]").isOk());
  a.commit();
  ASSERT_TRUE(sync(a, b).isOk());
  for (char c : std::string("aaaa")) {
    // The length minus one is the place just before "]": 1 for the first letter, 2 for the second.
    // Each letter is committed alone, so the run has to hold together across separate commits.
    ASSERT_TRUE(a.text("t").insert(a.text("t").lengthUtf16() - 1, std::string(1, c)).isOk());
    a.commit();
  }
  for (char c : std::string("bbbb")) {
    ASSERT_TRUE(b.text("t").insert(b.text("t").lengthUtf16() - 1, std::string(1, c)).isOk());
    b.commit();
  }
  syncBoth(a, b);
  std::string merged = a.text("t").toString();
  // Either order of the two runs is accepted. What matters is that neither run is split, and
  // syncBoth has already checked that both documents chose the same order.
  EXPECT_TRUE(merged == "[aaaabbbb]" || merged == "[bbbbaaaa]") << merged;
}

TEST(DocTest, ConcurrentDeleteAndInsertKeepTheInsert) {
  Doc a(1), b(2);
  ASSERT_TRUE(a.text("t").insert(0, "abcdef").isOk());
  a.commit();
  ASSERT_TRUE(sync(a, b).isOk());
  // This removes units 1 to 4, "bcde", so both neighbours of b's coming insert, "c" and "d", are
  // gone on this side.
  ASSERT_TRUE(a.text("t").remove(1, 4).isOk());  // "af"
  a.commit();
  ASSERT_TRUE(b.text("t").insert(3, "XY").isOk());  // "abcXYdef"
  b.commit();
  syncBoth(a, b);
  // The deleted units stay behind as tombstones, so "XY" still finds its place between "c" and "d"
  // and ends up between "a" and "f".
  EXPECT_EQ(a.text("t").toString(), "aXYf");
}

TEST(DocTest, MapConcurrentSetsResolveByLamportThenPeer) {
  Doc a(1), b(2);
  ASSERT_TRUE(a.map("m").set("k", "from a").isOk());
  a.commit();
  ASSERT_TRUE(b.map("m").set("k", "from b").isOk());
  b.commit();
  syncBoth(a, b);
  EXPECT_EQ(a.map("m").get("k")->asString(), "from b");  // same Lamport, higher peer
  // Having seen b's write, a now writes with a higher Lamport time. That is compared before the
  // peer, so peer 1 wins this round.
  ASSERT_TRUE(a.map("m").set("k", Value(ValueMap{{"n", 1}})).isOk());
  a.commit();
  syncBoth(a, b);
  EXPECT_EQ(b.map("m").get("k")->toJson(), "{\"n\":1}");
  ASSERT_TRUE(b.map("m").remove("k").isOk());
  b.commit();
  syncBoth(a, b);
  // A removal competes like a set: it is the later write, so it wins on a too, and the removed key
  // no longer counts towards the size.
  EXPECT_EQ(a.map("m").size(), 0u);
}

TEST(DocTest, ListInsertPushRemove) {
  Doc doc(1);
  auto list = doc.list("l");
  ASSERT_TRUE(list.push("b").isOk());
  ASSERT_TRUE(list.insert(0, "a").isOk());
  ASSERT_TRUE(list.push(3).isOk());
  // The list is ["a","b",3] here, so index 1 takes out "b" and moves 3 down to index 1.
  ASSERT_TRUE(list.remove(1).isOk());
  EXPECT_EQ(Value(list.values()).toJson(), "[\"a\",3]");
  EXPECT_EQ(list.get(1)->asNumber(), 3);
  EXPECT_FALSE(list.get(2).has_value());
}

TEST(DocTest, TreeCreateMoveDeleteAndOrder) {
  Doc doc(1);
  auto tree = doc.tree("tree");
  TreeId a = *tree.create();
  TreeId b = *tree.create();
  // Without arguments a node becomes the last root. Index 0 puts this one ahead of the two earlier
  // roots, giving c, a, b.
  TreeId c = *tree.create(std::nullopt, 0);
  EXPECT_EQ(tree.roots(), (std::vector<TreeId>{c, a, b}));
  TreeId child = *tree.create(a);
  EXPECT_EQ(tree.children(a), std::vector<TreeId>{child});
  EXPECT_EQ(tree.move(a, child).code(), StatusCode::kInvalidArgument);  // cycle
  // The child leaves a for b, so that the removal of b below reaches it as a descendant.
  ASSERT_TRUE(tree.move(child, b, 0).isOk());
  // The result is a nested optional: the outer one tells whether there is an answer for the node,
  // the inner one holds the parent and is empty for a root.
  EXPECT_EQ(tree.parent(child), std::optional<std::optional<TreeId>>(b));
  ASSERT_TRUE(tree.remove(b).isOk());
  EXPECT_TRUE(tree.isDeleted(child));  // below a deleted node
  EXPECT_FALSE(tree.contains(b));
  // A deleted node cannot take new children, and the error is the one for a missing node, not the
  // one for a bad argument.
  EXPECT_EQ(tree.create(b).status().code(), StatusCode::kNotFound);
  ASSERT_TRUE(tree.data(a).set("title", "One").isOk());
  doc.commit();
  // The id of a node's data map is built from the node's own id, so replicas that know the node
  // name the same map without exchanging anything more.
  EXPECT_EQ(tree.data(a).id().toString(), "cid:" + toString(a) + ":Map");
  doc.impl().checkInvariants();
}

TEST(DocTest, ConcurrentMovesNeverMakeACycle) {
  Doc a(1), b(2);
  auto ta = a.tree("tree");
  TreeId x = *ta.create();
  TreeId y = *ta.create();
  a.commit();
  ASSERT_TRUE(sync(a, b).isOk());
  // Each move is valid where it is made, since neither document has seen the other. The cycle
  // arises only when the two are merged, so the check made on a local move cannot catch it.
  ASSERT_TRUE(ta.move(x, y).isOk());  // x under y
  a.commit();
  ASSERT_TRUE(b.tree("tree").move(y, x).isOk());  // y under x
  b.commit();
  syncBoth(a, b);
  // The later move (b's, higher peer at equal Lamport) would close a cycle and is ignored.
  EXPECT_EQ(ta.parent(x), std::optional<std::optional<TreeId>>(y));
  // The outer optional must hold a value before the next line dereferences it. An empty inner one
  // then shows that y stayed a root.
  ASSERT_TRUE(ta.parent(y).has_value());
  EXPECT_EQ(*ta.parent(y), std::nullopt);
  a.impl().checkInvariants();
  b.impl().checkInvariants();
}

TEST(DocTest, VersionsAndFrontiers) {
  Doc a(1), b(2);
  ASSERT_TRUE(a.text("t").insert(0, "ab").isOk());
  a.commit();
  ASSERT_TRUE(sync(a, b).isOk());
  ASSERT_TRUE(b.text("t").insert(2, "c").isOk());
  b.commit();
  ASSERT_TRUE(a.text("t").insert(0, "z").isOk());
  a.commit();
  ASSERT_TRUE(sync(b, a).isOk());
  // A frontier names the last op itself, a version the counter after it. Peer 1 made "ab" as
  // counters 0 and 1 and "z" as 2, so its frontier is 2 and its version 3. Both peers appear
  // because "c" and "z" were made concurrently.
  EXPECT_EQ(a.oplogFrontiers(), (Frontiers{{1, 2}, {2, 0}}));
  VersionVector v = a.oplogVersion();
  EXPECT_EQ(v.get(1), 3);
  EXPECT_EQ(v.get(2), 1);
  EXPECT_EQ(*a.versionToFrontiers(v), a.oplogFrontiers());
  EXPECT_EQ(*a.frontiersToVersion(a.oplogFrontiers()), v);
  // The op of peer 2 was made on top of "ab", so its version includes two ops of peer 1 but not
  // the concurrent "z". That is exactly what b holds.
  EXPECT_EQ(*a.frontiersToVersion({{2, 0}}), b.oplogVersion());
  EXPECT_EQ(compare(b.oplogVersion(), v), VersionOrder::kLess);
  EXPECT_EQ(a.frontiersToVersion({{9, 0}}).status().code(), StatusCode::kNotFound);
  EXPECT_EQ(frontiersToJson({{7, 1}}), "[{\"peer\":\"7\",\"counter\":1}]");
  EXPECT_EQ(*frontiersFromJson(frontiersToJson(a.oplogFrontiers())), a.oplogFrontiers());
}

TEST(DocTest, CheckoutShowsThePastAndRefusesEdits) {
  Doc doc(1);
  auto text = doc.text("t");
  ASSERT_TRUE(text.insert(0, "one").isOk());
  ASSERT_TRUE(doc.map("m").set("k", 1).isOk());
  doc.commit();
  // Taken after the commit, so this point covers both the text "one" and the value 1.
  Frontiers first = doc.frontiers();
  ASSERT_TRUE(text.insert(3, " two").isOk());
  ASSERT_TRUE(doc.map("m").set("k", 2).isOk());
  TreeId node = *doc.tree("tree").create();
  doc.commit();
  std::vector<DocEvent> events;
  // Subscribing after the second commit keeps local events out of the count, so the numbers below
  // come from the checkouts alone.
  doc.subscribe([&](const DocEvent& e) { events.push_back(e); });

  ASSERT_TRUE(doc.checkout(first).isOk());
  EXPECT_TRUE(doc.isDetached());
  EXPECT_EQ(text.toString(), "one");
  EXPECT_EQ(doc.map("m").get("k")->asNumber(), 1);
  EXPECT_FALSE(doc.tree("tree").contains(node));
  EXPECT_EQ(doc.frontiers(), first);
  EXPECT_EQ(text.insert(0, "x").code(), StatusCode::kInvalidArgument);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].cause, EventCause::kCheckout);
  // The second batch touched the text, the map and the tree, so going back yields one diff for
  // each of the three containers.
  EXPECT_EQ(events[0].diffs.size(), 3u);

  auto fork = doc.forkAt(first);
  ASSERT_TRUE(fork.isOk());
  // The fork starts at the state doc is showing now, not at doc's latest one, yet it is attached
  // and open to edits.
  EXPECT_EQ((*fork)->toJson(), doc.toJson());
  EXPECT_FALSE((*fork)->isDetached());

  doc.checkoutToLatest();
  EXPECT_FALSE(doc.isDetached());
  EXPECT_EQ(text.toString(), "one two");
  // The return to the latest version is the second event. Making the fork in between raised none
  // on this document.
  EXPECT_EQ(events.size(), 2u);
  EXPECT_EQ(doc.checkout({{1, 99}}).code(), StatusCode::kNotFound);
}

TEST(DocTest, ImportsWhileDetachedShowOnReturn) {
  Doc a(1), b(2);
  ASSERT_TRUE(a.text("t").insert(0, "one").isOk());
  a.commit();
  ASSERT_TRUE(sync(a, b).isOk());
  Frontiers past = b.frontiers();
  ASSERT_TRUE(a.text("t").insert(3, " two").isOk());
  a.commit();
  ASSERT_TRUE(b.checkout(past).isOk());
  ASSERT_TRUE(sync(a, b).isOk());
  EXPECT_EQ(b.text("t").toString(), "one");  // still the past
  // The op log and the shown state move apart while detached: the log takes in the import at once,
  // and the state catches up at checkoutToLatest.
  EXPECT_EQ(b.oplogVersion(), a.oplogVersion());
  b.checkoutToLatest();
  EXPECT_EQ(b.text("t").toString(), "one two");
  ASSERT_TRUE(b.text("t").insert(0, ">").isOk());
}

TEST(DocTest, RootsAndPeers) {
  Doc doc(7);
  EXPECT_EQ(doc.peerId(), 7u);
  EXPECT_FALSE(doc.hasRoot("m", ContainerKind::kMap));
  (void)doc.map("m");
  EXPECT_FALSE(doc.hasRoot("m", ContainerKind::kMap));  // named, but empty
  // A stored Null is a value, not an absence, so the map has an entry and its root begins to
  // exist.
  ASSERT_TRUE(doc.map("m").set("k", Null{}).isOk());
  EXPECT_TRUE(doc.hasRoot("m", ContainerKind::kMap));
  // A root is identified by name and kind together, so a map called "m" says nothing about a text
  // of that name.
  EXPECT_FALSE(doc.hasRoot("m", ContainerKind::kText));
  doc.commit();
  doc.setPeerId(8);
  ASSERT_TRUE(doc.text("t").insert(0, "x").isOk());
  doc.commit();
  // Counters run per peer. Peer 8 starts at 0, and its single inserted unit brings its version to
  // 1, whatever peer 7 did before.
  EXPECT_EQ(doc.oplogVersion().get(8), 1);
  EXPECT_EQ(*ContainerId::parse("cid:root-tree:Tree"),
            ContainerId::root("tree", ContainerKind::kTree));
  EXPECT_EQ(ContainerId::parse("cid:3@9:Map")->toString(), "cid:3@9:Map");
  EXPECT_FALSE(ContainerId::parse("cid:x@y:Map").has_value());
  // The text form puts the counter first, while OpId lists the peer first: "12@345" is counter 12
  // of peer 345.
  EXPECT_EQ(parseOpId("12@345"), (OpId{345, 12}));
}

TEST(DocTest, ForkIsIndependent) {
  Doc doc(1);
  ASSERT_TRUE(doc.text("t").insert(0, "shared").isOk());
  doc.commit();
  auto fork = doc.fork();
  // The peers must differ, or both copies would give the same op ids to different edits and could
  // no longer be merged.
  EXPECT_NE(fork->peerId(), doc.peerId());
  ASSERT_TRUE(fork->text("t").insert(0, ">").isOk());
  fork->commit();
  EXPECT_EQ(doc.text("t").toString(), "shared");
  EXPECT_EQ(fork->text("t").toString(), ">shared");
}

TEST(DocTest, EventsCarryCauseOriginAndDiffs) {
  Doc a(1), b(2);
  std::vector<DocEvent> events;
  b.subscribe([&](const DocEvent& e) { events.push_back(e); });
  ASSERT_TRUE(b.text("t").insert(0, "ab").isOk());
  ASSERT_TRUE(b.text("t").insert(2, "c").isOk());
  EXPECT_TRUE(events.empty());  // nothing before the commit
  b.commit("typing");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].cause, EventCause::kLocal);
  EXPECT_EQ(events[0].origin, "typing");
  ASSERT_EQ(events[0].diffs.size(), 1u);
  ASSERT_EQ(events[0].diffs[0].delta.size(), 1u);
  // "ab" ends at 2, where "c" begins, so the two inserts are joined into one piece and the event
  // holds a single delta entry.
  EXPECT_EQ(events[0].diffs[0].delta[0].insertText, u"abc");

  ASSERT_TRUE(a.map("m").set("k", true).isOk());
  a.commit();
  ASSERT_TRUE(sync(a, b).isOk());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].cause, EventCause::kImport);
  EXPECT_EQ(events[1].diffs[0].container.toString(), "cid:root-m:Map");
  EXPECT_EQ(events[1].diffs[0].map[0].key, "k");
  b.commit();  // nothing pending: no event
  EXPECT_EQ(events.size(), 2u);
}

TEST(DocTest, CursorsFollowTheirCharacter) {
  Doc a(1), b(2);
  auto text = a.text("t");
  ASSERT_TRUE(text.insert(0, "hello world").isOk());
  a.commit();
  Cursor onW = *text.cursorAt(6);
  // The left side ties the cursor to the unit before position 5, the "o" at index 4, rather than
  // to the space after it.
  Cursor afterO = *text.cursorAt(5, Side::kLeft);
  // Position 11 equals the length, so there is no character to hold on to. This cursor marks the
  // end of the text and moves from 11 to 14 with the three inserted units.
  Cursor end = *text.cursorAt(11);
  auto decoded = Cursor::decode(onW.encode());
  ASSERT_TRUE(decoded.isOk());
  ASSERT_TRUE(sync(a, b).isOk());
  ASSERT_TRUE(b.text("t").insert(0, ">> ").isOk());
  b.commit();
  ASSERT_TRUE(sync(b, a).isOk());
  EXPECT_EQ(a.cursorPosition(*decoded)->position, 9u);
  EXPECT_EQ(a.cursorPosition(afterO)->position, 8u);
  EXPECT_EQ(a.cursorPosition(end)->position, 14u);
  ASSERT_TRUE(text.remove(8, 3).isOk());  // " wo"
  a.commit();
  auto gone = a.cursorPosition(onW);
  EXPECT_FALSE(gone->characterExists);
  // The "w" stood at 9 and was deleted with its neighbours at 8 and 10. Its cursor falls back to
  // 8, where the gap closed.
  EXPECT_EQ(gone->position, 8u);
  EXPECT_EQ(Cursor::decode(Bytes{1, 2}).status().code(), StatusCode::kCorruption);
  EXPECT_EQ(Cursor::decode(Bytes{9}).status().code(), StatusCode::kUnsupportedVersion);
}

TEST(DocTest, ChangesWithMissingPredecessorsWaitThenApply) {
  Doc a(1), b(2);
  ASSERT_TRUE(a.text("t").insert(0, "x").isOk());
  a.commit();
  VersionVector afterFirst = a.oplogVersion();
  ASSERT_TRUE(a.text("t").insert(1, "y").isOk());
  a.commit();
  // The log is split at afterFirst: "late" carries "y" at counter 1, and "early", which starts
  // from an empty version, carries "x" at counter 0.
  auto late = a.impl().oplog().changesBetween(afterFirst, a.oplogVersion());
  auto early = a.impl().oplog().changesBetween({}, afterFirst);
  auto first = b.impl().importChanges(late);
  ASSERT_TRUE(first.isOk());
  // Pending gives the end of the waiting range, not its length: "y" has counter 1, so the value is
  // 2 although only one op waits.
  EXPECT_EQ(first->pending.get(1), 2);
  EXPECT_EQ(b.text("t").toString(), "");
  auto second = b.impl().importChanges(early);
  ASSERT_TRUE(second.isOk());
  EXPECT_TRUE(second->pending.empty());
  // The second import delivers just "x" but reports 2, because the arrival of "x" also releases
  // the waiting "y".
  EXPECT_EQ(second->applied.get(1), 2);
  EXPECT_EQ(b.text("t").toString(), "xy");
  EXPECT_TRUE(b.impl().importChanges(early).isOk());  // again: no change
  EXPECT_EQ(b.toJson(), a.toJson());
}

TEST(DocTest, IncrementalUpdatesCarryTheOpsOfJoinedChanges) {
  // Local commits join one change in the log; each slice sent must still name
  // the right units (a backspace deletes the unit before the previous one).
  Doc writer(1), reader(2);
  auto text = writer.text("t");
  VersionVector sent;
  auto ship = [&] {
    writer.commit();
    // An ASSERT here leaves only the lambda. On failure "sent" is not advanced, since that
    // assignment comes after it.
    ASSERT_TRUE(
        reader.impl()
            .importChanges(writer.impl().oplog().changesBetween(sent, writer.oplogVersion()))
            .isOk());
    sent = writer.oplogVersion();
    ASSERT_EQ(reader.text("t").toString(), text.toString());
  };
  ASSERT_TRUE(text.insert(0, "abcdef").isOk());
  ship();
  // The positions take out "f", "e" and then "c", leaving "abd". The first two run backwards like
  // backspaces, and the third breaks that pattern.
  for (std::uint32_t pos : {5u, 4u, 2u}) {
    ASSERT_TRUE(text.remove(pos, 1).isOk());
    ship();
  }
  ASSERT_TRUE(text.insert(1, "XY").isOk());
  ship();
  // Position 3 is right after "XY" in "aXYbd", so "Z" continues that run and the text becomes
  // "aXYZbd".
  ASSERT_TRUE(text.insert(3, "Z").isOk());
  ship();
  // Six commits still form one change, so each shipment after the first was cut out of the middle
  // of it.
  EXPECT_EQ(writer.impl().oplog().changeCount(), 1u);
  EXPECT_EQ(reader.toJson(), writer.toJson());
}

TEST(DocTest, InvalidChangesLeaveTheDocumentUntouched) {
  Doc a(1), b(2);
  ASSERT_TRUE(a.text("t").insert(0, "ab").isOk());
  a.commit();
  auto changes = a.impl().oplog().changesBetween({}, a.oplogVersion());
  Change bad = changes[0];
  // The change itself lacks no predecessor. Only its content names a unit nobody made, so it must
  // be rejected as corrupt instead of waiting as pending.
  std::get<SeqInsert>(bad.ops[0].content).originLeft = OpId{7, 7};  // unknown unit
  auto result = b.impl().importChanges({bad});
  EXPECT_EQ(result.status().code(), StatusCode::kCorruption);
  EXPECT_EQ(b.toJson(), "{}");
  // The log is checked as well as the state: a rejected change left in it would be passed on to
  // other documents.
  EXPECT_TRUE(b.oplogVersion().empty());
}

TEST(DocTest, ASnapshotOpenedFromItsStateStillHasItsHistory) {
  Doc a(1), b(2);
  ASSERT_TRUE(a.text("t").insert(0, "hello world").isOk());
  a.commit();
  VersionVector early = a.oplogVersion();
  Frontiers earlyFrontiers = a.oplogFrontiers();
  // This removes "llo w". The checkout to the earlier point below has to bring those units back,
  // which the final text alone could not do.
  ASSERT_TRUE(a.text("t").remove(2, 5).isOk());
  a.commit();
  ASSERT_TRUE(b.text("t").insert(0, ">").isOk());
  b.commit();
  ASSERT_TRUE(sync(b, a).isOk());
  Bytes snapshot = a.exportSnapshot();
  if (snapshot.empty()) GTEST_SKIP() << "built without the encodings";

  Doc c(3);
  auto loaded = c.import(snapshot);
  ASSERT_TRUE(loaded.isOk());
  EXPECT_EQ(loaded->applied, a.oplogVersion());
  EXPECT_EQ(c.text("t").toString(), a.text("t").toString());
  EXPECT_EQ(c.oplogVersion(), a.oplogVersion());
  EXPECT_EQ(c.oplogFrontiers(), a.oplogFrontiers());
  // Equal exports from the early version show that c holds the same later ops as a, not merely the
  // same resulting text.
  EXPECT_EQ(c.exportUpdates(early), a.exportUpdates(early));
  ASSERT_TRUE(c.checkout(earlyFrontiers).isOk());
  EXPECT_EQ(c.text("t").toString(), "hello world");
  c.checkoutToLatest();
  // Both documents insert the same character at the same index without seeing each other. These
  // are two separate units, so the sync has a real conflict to order.
  ASSERT_TRUE(c.text("t").insert(1, "!").isOk());
  ASSERT_TRUE(a.text("t").insert(1, "!").isOk());
  c.commit();
  a.commit();
  ASSERT_TRUE(sync(a, c).isOk());
  ASSERT_TRUE(sync(c, a).isOk());
  EXPECT_EQ(c.toJson(), a.toJson());
  c.impl().checkInvariants();
}

TEST(DocTest, UpdateMakesAMinimalEdit) {
  Doc doc(1);
  auto text = doc.text("t");
  ASSERT_TRUE(text.insert(0, "The cat sat.\nOn the mat.\n").isOk());
  doc.commit();
  Cursor onMat = *text.cursorAt(20);  // 'm'
  ASSERT_TRUE(text.update("The dog sat.\nOn the mat.\n").isOk());
  doc.commit();
  EXPECT_EQ(text.toString(), "The dog sat.\nOn the mat.\n");
  auto at = doc.cursorPosition(onMat);
  // Had update replaced the whole text, this "m" would be a new unit and the cursor's character
  // gone. Swapping "cat" for "dog" keeps the length, so the position is still 20.
  EXPECT_TRUE(at->characterExists);  // untouched text kept its identity
  EXPECT_EQ(at->position, 20u);
}

}  // namespace
}  // namespace velisk::crdt
