// The public encode and decode functions: they build the tables, write or
// read the sections in order, and check that a blob's meta agrees with what
// its sections hold before anything is returned.
#include "encoding.h"

#include "codec.h"

namespace velisk::crdt::encoding {
namespace {

// The values index a blob's sections directly, so their order is the order of the sections in the
// blob. Meta has to stay 0 in both enums, because decodeImportMeta reads payload 0 whatever the
// kind.
enum SnapshotSection : std::size_t { kSnapshotMeta, kSnapshotState, kSnapshotHistory };
enum UpdatesSection : std::size_t { kUpdatesMeta, kUpdatesChanges };

// Opens a blob of the wanted kind.
Result<BlobFrame> openKind(ByteSpan bytes, BlobKind kind) {
  Result<BlobFrame> frame = openBlob(bytes);
  // A well-formed blob of the other kind is the caller's mistake, hence invalidArgument; damage
  // was already reported by openBlob and passes through unchanged.
  if (frame.isOk() && frame->kind != kind) {
    return Status::invalidArgument(kind == BlobKind::kSnapshot ? "not a snapshot blob: updates"
                                                               : "not an updates blob: snapshot");
  }
  return frame;
}

Status readMetaSection(ByteSpan payload, BlobKind kind, bool tablesToo, MetaFields& meta) {
  Result<SectionStreams> streams = readSection(payload, "meta section");
  if (!streams.isOk()) return streams.status();
  // The meta section has no use for a text stream. Refusing one keeps its content from being
  // dropped unseen.
  if (!streams->text.bytes().empty()) return Status::corruption("meta section: text stream");
  return readMeta(streams->fields.bytes(), kind, tablesToo, meta);
}

// The decoded changes must be what the meta announced.
Status checkAgainstMeta(const std::vector<Change>& changes, const ImportMeta& meta) {
  // Recomputes the versions and the count from the changes themselves. decodeImportMeta does
  // without this comparison, as it never reads the changes.
  ImportMeta found;
  computeVersions(refsOf(changes), found);
  if (found.start != meta.start || found.end != meta.end || found.changeCount != meta.changeCount)
    return Status::corruption("meta section disagrees with the changes");
  return Status::ok();
}

// The state records by container table index.
std::vector<const SeqStateRecord*> recordsByContainer(const std::vector<SeqStateRecord>& records,
                                                      const TableBuilder& tables) {
  // Containers without a record keep a null entry. The pointers lead into `records`, which must
  // outlive the result, and each record's container must already be in `tables`.
  std::vector<const SeqStateRecord*> out(tables.containers().size(), nullptr);
  for (const SeqStateRecord& r : records) out[tables.containerIndex(r.container)] = &r;
  return out;
}

// Decodes a snapshot's meta; `state` receives its frontiers and version.
Status readSnapshotMeta(const BlobFrame& frame, bool tablesToo, SnapshotState& state,
                        MetaFields& meta) {
  meta.state = &state;
  return readMetaSection(frame.payloads[kSnapshotMeta], BlobKind::kSnapshot, tablesToo, meta);
}

}  // namespace

// The tables must be complete before the first section is written, since the sections refer to
// peers and containers by index. There is no state here, so both writers get a null pointer for it
// and the changes carry all inserted content themselves.
Bytes encodeUpdates(const std::vector<Change>& list) {
  const ChangeRefs changes = refsOf(list);
  TableBuilder tables;
  tables.addChanges(changes);
  tables.finish();
  ImportMeta meta;
  meta.kind = BlobKind::kUpdates;
  computeVersions(changes, meta);
  std::vector<SectionParts> sections(sectionCount(BlobKind::kUpdates));
  writeMeta(meta, nullptr, tables, sections[kUpdatesMeta].fields);
  writeChanges(changes, tables, nullptr, sections[kUpdatesChanges]);
  return writeBlob(BlobKind::kUpdates, sections);
}

Bytes encodeSnapshot(const SnapshotContent& content) {
  return encodeSnapshot(refsOf(content.changes), content.state);
}

Bytes encodeSnapshot(const ChangeRefs& history, const SnapshotState& state) {
  TableBuilder tables;
  for (const SeqStateRecord& record : state.seqStates) tables.addSeqState(record);
  tables.addChanges(history);
  // A peer may occur in the version or the frontiers without a change in `history`. It still needs
  // a table entry, because peerIndex throws for a peer that was not added.
  for (const auto& entry : state.version.entries()) tables.addPeer(entry.first);
  for (const OpId& id : state.frontiers) tables.addPeer(id.peer);
  tables.finish();
  ImportMeta meta;
  meta.kind = BlobKind::kSnapshot;
  computeVersions(history, meta);
  std::vector<SectionParts> sections(sectionCount(BlobKind::kSnapshot));
  writeMeta(meta, &state, tables, sections[kSnapshotMeta].fields);
  writeSeqStates(state.seqStates, tables, sections[kSnapshotState]);
  // The index borrows the records of `state`. Through it, an insert that the state fully holds
  // need not have its content written again in the history.
  StateIndex index(recordsByContainer(state.seqStates, tables));
  writeChanges(history, tables, &index, sections[kSnapshotHistory]);
  return writeBlob(BlobKind::kSnapshot, sections);
}

Result<DecodedUpdates> decodeUpdates(std::span<const std::uint8_t> bytes) {
  Result<BlobFrame> frame = openKind(bytes, BlobKind::kUpdates);
  if (!frame.isOk()) return frame.status();
  MetaFields meta;
  VELISK_RETURN_IF_ERROR(
      readMetaSection(frame->payloads[kUpdatesMeta], BlobKind::kUpdates, true, meta));
  Result<SectionStreams> streams = readSection(frame->payloads[kUpdatesChanges], "changes section");
  if (!streams.isOk()) return streams.status();
  Result<std::vector<Change>> changes =
      readChanges(*streams, meta.tables, meta.meta.changeCount, nullptr, "changes section");
  if (!changes.isOk()) return changes.status();
  VELISK_RETURN_IF_ERROR(checkAgainstMeta(*changes, meta.meta));
  return DecodedUpdates{std::move(changes).value(), std::move(meta.meta)};
}

Result<SnapshotState> decodeSnapshotState(std::span<const std::uint8_t> bytes) {
  std::vector<ContainerId> containers;
  return decodeSnapshotState(bytes, containers);
}

Result<SnapshotState> decodeSnapshotState(std::span<const std::uint8_t> bytes,
                                          std::vector<ContainerId>& containers) {
  Result<BlobFrame> frame = openKind(bytes, BlobKind::kSnapshot);
  if (!frame.isOk()) return frame.status();
  SnapshotState state;
  MetaFields meta;
  VELISK_RETURN_IF_ERROR(readSnapshotMeta(*frame, true, state, meta));
  Result<SectionStreams> streams = readSection(frame->payloads[kSnapshotState], "state section");
  if (!streams.isOk()) return streams.status();
  Result<std::vector<SeqStateRecord>> records = readSeqStates(*streams, meta.tables);
  if (!records.isOk()) return records.status();
  state.seqStates = std::move(records).value();
  // Assigned only after everything has decoded, so `containers` keeps its former content on
  // failure.
  containers = meta.tables.containers;
  return state;
}

Result<std::vector<Change>> decodeSnapshotHistory(std::span<const std::uint8_t> bytes,
                                                  const SnapshotState& state) {
  Result<BlobFrame> frame = openKind(bytes, BlobKind::kSnapshot);
  if (!frame.isOk()) return frame.status();
  // The meta's frontiers and version need somewhere to go, but only the caller's sequence records
  // are used below.
  SnapshotState ignored;
  MetaFields meta;
  VELISK_RETURN_IF_ERROR(readSnapshotMeta(*frame, true, ignored, meta));
  // Rebuilds the container lookup that recordsByContainer needs, in table order. A repeated
  // container is added once, so a table of three entries with one repeat gives two, and the
  // indexes would no longer match those used in the blob.
  TableBuilder containers;
  for (const ContainerId& id : meta.tables.containers) containers.addContainer(id);
  if (containers.containers().size() != meta.tables.containers.size()) {
    return Status::corruption("meta section: container table repeats a container");
  }
  // Adding the state's containers must not make the table grow: one more means that the state
  // names a container this blob does not know.
  for (const SeqStateRecord& record : state.seqStates) {
    containers.addContainer(record.container);
  }
  if (containers.containers().size() != meta.tables.containers.size()) {
    return Status::invalidArgument("state does not belong to this snapshot");
  }
  Result<SectionStreams> streams =
      readSection(frame->payloads[kSnapshotHistory], "history section");
  if (!streams.isOk()) return streams.status();
  // readChanges reads insert content back from these records, so `state` must be the one decoded
  // from the same blob.
  StateIndex index(recordsByContainer(state.seqStates, containers));
  Result<std::vector<Change>> changes =
      readChanges(*streams, meta.tables, meta.meta.changeCount, &index, "history section");
  if (!changes.isOk()) return changes.status();
  VELISK_RETURN_IF_ERROR(checkAgainstMeta(*changes, meta.meta));
  return changes;
}

Result<std::vector<Change>> decodeSnapshotHistory(std::span<const std::uint8_t> bytes) {
  Result<SnapshotState> state = decodeSnapshotState(bytes);
  if (!state.isOk()) return state.status();
  return decodeSnapshotHistory(bytes, *state);
}

Result<SnapshotContent> decodeSnapshot(std::span<const std::uint8_t> bytes) {
  Result<SnapshotState> state = decodeSnapshotState(bytes);
  if (!state.isOk()) return state.status();
  // Passing the state in spares a second decoding of the state section, which the one-argument
  // overload would do.
  Result<std::vector<Change>> changes = decodeSnapshotHistory(bytes, *state);
  if (!changes.isOk()) return changes.status();
  return SnapshotContent{std::move(changes).value(), std::move(state).value()};
}

Result<ImportMeta> decodeImportMeta(std::span<const std::uint8_t> bytes) {
  // Uses openBlob and not openKind, since either kind is accepted. The local `state` only gives a
  // snapshot's frontiers and version a place to land, and the `false` below stops the reading
  // before the tables.
  Result<BlobFrame> frame = openBlob(bytes);
  if (!frame.isOk()) return frame.status();
  SnapshotState state;
  MetaFields meta;
  meta.state = &state;
  VELISK_RETURN_IF_ERROR(readMetaSection(frame->payloads[0], frame->kind, false, meta));
  return meta.meta;
}

}  // namespace velisk::crdt::encoding
