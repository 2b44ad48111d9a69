// Keystrokes and backspaces that join the log's last op skip the open
// change's op: the log, the state, the events and the undo facts must come
// out exactly as when each edit goes through an op.
#include "doc_impl.h"

#include <gtest/gtest.h>

#include <random>

namespace velisk::crdt {
namespace {

constexpr PeerId kPeer = 7;

// The log's changes with their commit times cleared (the two documents
// commit in different seconds at times).
std::vector<Change> changesOf(const DocImpl& doc) {
  std::vector<Change> changes = doc.oplog().changesBetween({}, doc.oplog().version());
  for (Change& change : changes) change.timestamp = 0;
  return changes;
}

std::uint32_t lengthOf(const DocImpl& doc, std::uint32_t container) {
  const SeqState* s = doc.state().findSeq(container);
  return s ? s->length() : 0;
}

std::u16string textOf(const DocImpl& doc, std::uint32_t container) {
  const SeqState* s = doc.state().findSeq(container);
  return s ? s->text() : u"";
}

// Both documents get the same edits: `byPosition` through the editing calls
// that may keep the edit, `byId` through the calls by unit id, which always
// make an op.
struct Pair {
  DocImpl byPosition{kPeer};
  DocImpl byId{kPeer};
  std::uint32_t text = 0;
  std::uint32_t other = 0;
  std::uint32_t map = 0;
  std::vector<DocEvent> events;
  // What each commit did, as the undo manager hears it, for each document.
  std::vector<std::vector<UndoItem>> undoByPosition;
  std::vector<std::vector<UndoItem>> undoById;

  Pair() {
    for (DocImpl* doc : {&byPosition, &byId}) {
      text = doc->containerIndex(ContainerId::root("text", ContainerKind::kText));
      other = doc->containerIndex(ContainerId::root("other", ContainerKind::kText));
      map = doc->containerIndex(ContainerId::root("map", ContainerKind::kMap));
    }
    byPosition.subscribe([this](const DocEvent& e) { events.push_back(e); });
    byPosition.observeCommits([this](const CommitRecord& r) { undoByPosition.push_back(r.items); });
    byId.observeCommits([this](const CommitRecord& r) { undoById.push_back(r.items); });
  }

  void insert(std::uint32_t container, std::uint32_t pos, const std::u16string& piece) {
    ASSERT_TRUE(byPosition.insertText(container, pos, piece).isOk());
    if (pos == 0) {
      // No left unit: the same call either way.
      ASSERT_TRUE(byId.insertText(container, 0, piece).isOk());
      return;
    }
    ASSERT_TRUE(byId.insertAfter(container, *byId.state().findSeq(container)->idAt(pos - 1), piece,
                                 {}, nullptr)
                    .isOk());
  }

  void remove(std::uint32_t container, std::uint32_t pos, std::uint32_t count) {
    ASSERT_TRUE(byPosition.removeRange(container, pos, count).isOk());
    ASSERT_TRUE(
        byId.removeSpans(container, byId.state().findSeq(container)->spansAt(pos, count)).isOk());
  }

  void commit() {
    byPosition.commit("edit");
    byId.commit("edit");
  }
};

TEST(KeptEditTest, TypingAndBackspacingMakeTheSameLogAsOps) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    Pair pair;
    std::mt19937 rng(seed);
    std::uint32_t caret = 0;
    for (int step = 0; step < 3000; ++step) {
      const std::uint32_t length = lengthOf(pair.byPosition, pair.text);
      caret = std::min(caret, length);
      const unsigned roll = rng() % 100;
      if (roll < 3) caret = static_cast<std::uint32_t>(rng() % (length + 1));  // a jump
      if (roll < 55) {
        pair.insert(pair.text, caret, std::u16string(1 + rng() % 3, u'a' + char16_t(rng() % 26)));
        caret = std::min(caret + 1, lengthOf(pair.byPosition, pair.text));
      } else if (roll < 90 && caret > 0) {
        pair.remove(pair.text, caret - 1, 1);  // a backspace
        --caret;
      } else if (roll < 91) {
        // Backspace held down: more deletions than one op joins.
        for (; caret > 0 && rng() % 50 != 0; --caret) {
          pair.remove(pair.text, caret - 1, 1);
          pair.commit();
        }
      } else if (roll < 94) {
        pair.insert(pair.other, 0, u"x");  // another text between keystrokes
      } else if (roll < 97) {
        ASSERT_TRUE(pair.byPosition.mapSet(pair.map, "k", Value(double(step))).isOk());
        ASSERT_TRUE(pair.byId.mapSet(pair.map, "k", Value(double(step))).isOk());
      } else if (length > 0) {
        pair.insert(pair.text, length, u"!");  // a second edit in the same change
      }
      if (rng() % 8 != 0) pair.commit();  // mostly one change per edit
    }
    pair.commit();
    ASSERT_EQ(textOf(pair.byPosition, pair.text), textOf(pair.byId, pair.text));
    EXPECT_EQ(pair.byPosition.toJson(), pair.byId.toJson()) << "seed " << seed;
    EXPECT_EQ(changesOf(pair.byPosition), changesOf(pair.byId)) << "seed " << seed;
    EXPECT_EQ(pair.byPosition.version(), pair.byId.version());
    EXPECT_TRUE(pair.undoByPosition == pair.undoById) << "seed " << seed;
    pair.byPosition.checkInvariants();
    // Every edit was announced: the events rebuild the text from nothing.
    std::u16string rebuilt;
    for (const DocEvent& event : pair.events) {
      for (const ContainerDiff& diff : event.diffs) {
        if (!(diff.container == ContainerId::root("text", ContainerKind::kText))) continue;
        std::size_t at = 0;
        for (const DeltaItem& item : diff.delta) {
          at += item.retain;
          rebuilt.erase(at, item.remove);
          rebuilt.insert(at, item.insertText);
          at += item.insertText.size();
        }
      }
    }
    EXPECT_EQ(rebuilt, textOf(pair.byPosition, pair.text)) << "seed " << seed;
  }
}

TEST(KeptEditTest, PendingEditsStayOutOfTheVersionUntilCommit) {
  DocImpl doc(kPeer);
  const std::uint32_t text = doc.containerIndex(ContainerId::root("text", ContainerKind::kText));
  ASSERT_TRUE(doc.insertText(text, 0, u"ab").isOk());
  doc.commit("");
  const VersionVector committed = doc.version();
  ASSERT_TRUE(doc.insertText(text, 2, u"c").isOk());  // kept for the log's last op
  EXPECT_TRUE(doc.hasPending());
  EXPECT_EQ(doc.version(), committed);
  EXPECT_EQ(doc.oplog().changeCount(), 1u);
  doc.setPeer(kPeer + 1);  // the kept units stay the first peer's
  doc.commit("");
  EXPECT_EQ(doc.version().get(kPeer), 3);
  EXPECT_EQ(doc.version().get(kPeer + 1), 0);
  EXPECT_EQ(textOf(doc, text), u"abc");
  doc.checkInvariants();
}

}  // namespace
}  // namespace velisk::crdt
