// The engine's byte encodings: updates (the changes a peer lacks) and
// snapshots (the whole history plus the state of every Text and List, so that
// loading needs no re-integration), and what can be read off a blob without
// decoding its ops. Byte layout: crdt/FORMAT.md.
//
// Every function is pure and thread-compatible. Decoders refuse damaged or
// foreign bytes with kCorruption (naming the region and offset) and a newer
// format with kUnsupportedVersion; they never return part of a result.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/status.h"
#include "crdt/change.h"
#include "crdt/doc.h"
#include "crdt/version.h"

namespace velisk::crdt::encoding {

// What decoding an updates blob gives.
struct DecodedUpdates {
  std::vector<Change> changes;  // in the order they were encoded
  ImportMeta meta;              // as decodeImportMeta reads it
};

// The state part of a snapshot: readable without the history.
struct SnapshotState {
  std::vector<SeqStateRecord> seqStates;  // one per Text or List container
  Frontiers frontiers;                    // of the state
  VersionVector version;                  // of the state
  bool operator==(const SnapshotState&) const = default;
};

struct SnapshotContent {
  std::vector<Change> changes;  // the whole history, in causal order
  SnapshotState state;
  bool operator==(const SnapshotContent&) const = default;
};

// Changes named without a copy; each must outlive the call it is passed to.
using ChangeRefs = std::vector<const Change*>;

// Encodes `changes` (in causal order) as an updates blob.
// REQUIRES: each change's ops are in counter order and contiguous from its
// start; a SeqInsert on a Text carries text only, on a List values only.
Bytes encodeUpdates(const std::vector<Change>& changes);

// Encodes a snapshot. Inserts whose units and origins the state records hold
// are stored once, in the state. REQUIRES: as for encodeUpdates; every
// SeqStateRecord names a distinct Text or List container.
Bytes encodeSnapshot(const SnapshotContent& content);
// The same for a history the caller holds: the bytes equal those of a
// SnapshotContent holding copies of `history` in this order.
Bytes encodeSnapshot(const ChangeRefs& history, const SnapshotState& state);

// Decodes an updates blob. Fails with kInvalidArgument for a snapshot blob.
Result<DecodedUpdates> decodeUpdates(std::span<const std::uint8_t> bytes);

// Decodes a whole snapshot: decodeSnapshotState, then decodeSnapshotHistory.
Result<SnapshotContent> decodeSnapshot(std::span<const std::uint8_t> bytes);

// Decodes the state part of a snapshot only. Every checksum of the blob,
// history included, is verified, so a later decodeSnapshotHistory of the same
// bytes fails only for bytes built to deceive. Fails with kInvalidArgument
// for an updates blob.
Result<SnapshotState> decodeSnapshotState(std::span<const std::uint8_t> bytes);
// The same; `containers` also receives every container the blob names (its
// history included), in table order.
Result<SnapshotState> decodeSnapshotState(std::span<const std::uint8_t> bytes,
                                          std::vector<ContainerId>& containers);

// Decodes the history part of a snapshot. REQUIRES: `state` was decoded from
// the same bytes and is unchanged (inserts stored once are read back from it).
Result<std::vector<Change>> decodeSnapshotHistory(std::span<const std::uint8_t> bytes,
                                                  const SnapshotState& state);
// The same for a caller that no longer holds the state: decodes it again.
Result<std::vector<Change>> decodeSnapshotHistory(std::span<const std::uint8_t> bytes);

// Reads what a blob says about itself without decoding its ops: its kind,
// `start` (for each peer with changes in the blob, the first counter of those
// changes; peers starting at 0 are left out), `end` (one past each peer's last
// counter) and the change count. Every checksum is verified.
Result<ImportMeta> decodeImportMeta(std::span<const std::uint8_t> bytes);

}  // namespace velisk::crdt::encoding
