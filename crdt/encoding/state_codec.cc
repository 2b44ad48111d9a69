// The state section of a snapshot: every Text and List container's runs in
// document order (deleted ones included) as columns, Text units as WTF-8 in
// the section's text stream, List elements in a values column.
//
// Invariants of an encoded state section:
// (1) A record's run lengths sum to its units: the text it reads from the
//     text stream (Text) or the values it reads (List).
// (2) A run that continues the previous one (its id goes on from the previous
//     run's end, its originLeft is the previous run's last unit, its
//     originRight the previous run's) is one shape byte and a length.
// (3) A tail piece (a run split off an earlier run of the record, whose
//     originLeft is the unit before its own first) names that earlier run by
//     its distance back; its originRight is coded against that run's.
// (4) Other runs code their id and origins against their neighbours.
#include <array>
#include <limits>
#include <unordered_map>

#include "codec.h"

namespace velisk::crdt::encoding {
namespace {

enum Column : std::size_t {
  kRecords,        // per record: container index, run count
  kRunShapes,      // per run: (RunKind << 1) | deleted
  kRunLengths,     // per run
  kRunIdTags,      // ids of explicit runs (see IdContext)
  kRunIdCounters,  // and, for a tail piece, its distance back to its head minus 1
  kOriginTags,     // origins of explicit runs, originRight of tail pieces
  kOriginCounters,
  kValues,  // List elements
  kColumnCount,
};

constexpr std::array<const char*, kColumnCount> kColumnNames = {
    "records column",         "run shapes column",      "run lengths column",
    "run id tags column",     "run id counters column", "origin tags column",
    "origin counters column", "state values column"};

struct OpIdHash {
  std::size_t operator()(const OpId& id) const {
    return std::hash<std::uint64_t>()(id.peer * 0x9E3779B97F4A7C15ull ^
                                      static_cast<std::uint32_t>(id.counter));
  }
};

constexpr std::uint64_t kDeletedBit = 1;
enum RunKind : std::uint64_t { kExplicit = 0, kContinues = 1, kTail = 2 };

OpId endOf(const SeqRun& run) {
  return {run.id.peer, static_cast<Counter>(run.id.counter + run.length)};
}
std::optional<OpId> lastUnitOf(const SeqRun& run) {
  if (run.length == 0) return std::nullopt;
  return OpId{run.id.peer, static_cast<Counter>(run.id.counter + run.length - 1)};
}
bool continues(const SeqRun& run, const SeqRun& previous) {
  return run.id == endOf(previous) && run.originLeft == lastUnitOf(previous) &&
         run.originRight == previous.originRight;
}

// What the neighbours of a run that does not continue predict for it: its id
// the previous run's end; its originLeft the previous run's last unit (typed
// right after it) or the unit before its own first (a split piece); its
// originRight the next run's first unit (typed before it) or the previous
// run's originRight (pieces of one insert share it).
IdContext idContext(const SeqRun* previous) {
  if (previous == nullptr) return {};
  const OpId end = endOf(*previous);
  return {end.peer, end.counter, end, std::nullopt};
}
IdContext leftContext(const SeqRun& run, const SeqRun* previous) {
  return {run.id.peer, run.id.counter - 1,
          previous != nullptr ? lastUnitOf(*previous) : std::nullopt,
          OpId{run.id.peer, run.id.counter - 1}};
}
IdContext tailRightContext(const SeqRun& run, const SeqRun& head, const SeqRun* next) {
  return {run.id.peer, run.id.counter, head.originRight,
          next != nullptr ? std::optional<OpId>(next->id) : std::nullopt};
}
IdContext rightContext(const SeqRun& run, const SeqRun* previous, const SeqRun* next) {
  return {run.id.peer, run.id.counter,
          next != nullptr ? std::optional<OpId>(next->id) : std::nullopt,
          previous != nullptr ? previous->originRight : std::nullopt};
}

}  // namespace

void writeSeqStates(const std::vector<SeqStateRecord>& records, const TableBuilder& tables,
                    SectionParts& out) {
  std::array<ByteWriter, kColumnCount> c;
  // Run index by the id one past its end, to find the heads of tail pieces.
  std::unordered_map<OpId, std::size_t, OpIdHash> runEndingAt;
  std::size_t units = 0;  // a byte each in WTF-8 for the ASCII most text is
  for (const SeqStateRecord& record : records) units += record.text.size();
  out.text.reserve(out.text.size() + units);
  for (const SeqStateRecord& record : records) {
    c[kRecords].varint(tables.containerIndex(record.container));
    c[kRecords].varint(record.runs.size());
    const std::vector<SeqRun>& runs = record.runs;
    runEndingAt.clear();
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const SeqRun& run = runs[i];
      const SeqRun* previous = i > 0 ? &runs[i - 1] : nullptr;
      const SeqRun* next = i + 1 < runs.size() ? &runs[i + 1] : nullptr;
      RunKind kind = kExplicit;
      std::size_t head = 0;
      if (previous != nullptr && continues(run, *previous)) {
        kind = kContinues;
      } else if (run.originLeft == OpId{run.id.peer, run.id.counter - 1}) {
        auto it = runEndingAt.find(run.id);
        if (it != runEndingAt.end()) kind = kTail, head = it->second;
      }
      c[kRunShapes].varint((std::uint64_t{kind} << 1) | (run.deleted ? kDeletedBit : 0));
      c[kRunLengths].varint(run.length);
      if (kind == kTail) {
        c[kRunIdCounters].varint(i - head - 1);
        writeId(c[kOriginTags], c[kOriginCounters], run.originRight,
                tailRightContext(run, runs[head], next), tables);
      } else if (kind == kExplicit) {
        writeId(c[kRunIdTags], c[kRunIdCounters], run.id, idContext(previous), tables);
        writeId(c[kOriginTags], c[kOriginCounters], run.originLeft, leftContext(run, previous),
                tables);
        writeId(c[kOriginTags], c[kOriginCounters], run.originRight,
                rightContext(run, previous, next), tables);
      }
      runEndingAt[endOf(run)] = i;
    }
    if (record.container.kind == ContainerKind::kText) {
      out.text.wtf8(record.text);
    } else {
      for (const Value& v : record.values) writeValue(c[kValues], v);
    }
  }
  for (const ByteWriter& column : c) {
    out.fields.varint(column.size());
    out.fields.bytes(column.data());
  }
}

namespace {

// Reads `count` runs of one record in a single pass. An originRight coded as
// "the next run's first unit" is patched when that run's id is read.
// Failures stick to the readers.
void readRuns(std::array<ByteReader, kColumnCount>& c, const Tables& tables, std::size_t count,
              std::vector<SeqRun>& runs, std::uint64_t& units) {
  constexpr std::int64_t kMaxCounter = std::numeric_limits<Counter>::max();
  constexpr OpId kNextRun{0, -1};  // no real id has a negative counter
  ByteReader& shapes = c[kRunShapes];
  ByteReader& lengths = c[kRunLengths];
  runs.reserve(count);
  bool pendingRight = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t shape = shapes.varint();
    const std::uint64_t kind = shape >> 1;
    if (kind > kTail || (i == 0 && kind != kExplicit)) {
      shapes.fail("bad run shape");
      return;
    }
    const SeqRun* previous = i > 0 ? &runs[i - 1] : nullptr;
    // Built in place (within the reserved buffer, so `previous` stays put): a
    // copy of a run just written field by field would stall on its stores.
    SeqRun& run = runs.emplace_back();
    run.deleted = (shape & kDeletedBit) != 0;
    const SeqRun* head = nullptr;
    if (kind == kContinues) {
      run.id = endOf(*previous);
    } else if (kind == kTail) {
      const std::uint64_t back =
          c[kRunIdCounters].varintAtMost(i - 1, "tail piece before its head");
      head = &runs[i - 1 - back];
      run.id = endOf(*head);
    } else {
      const std::optional<OpId> id =
          readId(c[kRunIdTags], c[kRunIdCounters], idContext(previous), tables);
      if (!id) c[kRunIdTags].fail("run without an id");
      run.id = id.value_or(OpId{});
    }
    if (pendingRight) runs[i - 1].originRight = run.id;
    if (kind == kContinues) {
      run.originLeft = lastUnitOf(*previous);
      run.originRight = previous->originRight;
    } else {
      IdContext right;
      if (kind == kTail) {
        run.originLeft = OpId{run.id.peer, run.id.counter - 1};
        right = tailRightContext(run, *head, nullptr);
        right.alternate = kNextRun;
      } else {
        run.originLeft =
            readId(c[kOriginTags], c[kOriginCounters], leftContext(run, previous), tables);
        right = rightContext(run, previous, nullptr);
        right.expected = kNextRun;
      }
      run.originRight = readId(c[kOriginTags], c[kOriginCounters], right, tables);
    }
    pendingRight = run.originRight == kNextRun;
    run.length = static_cast<std::uint32_t>(lengths.varintAtMost(
        kMaxCounter - std::int64_t{run.id.counter}, "run past the counter range"));
    units += run.length;
    if (!lengths.ok() || !c[kRunIdTags].ok() || !c[kRunIdCounters].ok() || !c[kOriginTags].ok()) {
      return;
    }
  }
  if (pendingRight) c[kOriginTags].fail("originRight refers to a missing next run");
}

}  // namespace

Result<std::vector<SeqStateRecord>> readSeqStates(const SectionStreams& streams,
                                                  const Tables& tables) {
  constexpr std::string_view kWhere = "state section";
  ByteReader fields(streams.fields.bytes(), kWhere);
  std::array<ByteReader, kColumnCount> c{ByteReader({}), ByteReader({}), ByteReader({}),
                                         ByteReader({}), ByteReader({}), ByteReader({}),
                                         ByteReader({}), ByteReader({})};
  for (std::size_t i = 0; i < kColumnCount; ++i) c[i] = fields.column(kColumnNames[i]);
  fields.expectEnd();
  ByteReader text(streams.text.bytes(), "state text");
  auto failure = [&]() -> Status {
    if (!fields.ok()) return fields.status();
    for (const ByteReader& r : c) {
      if (!r.ok()) return Status::corruption(std::string(kWhere) + ", " + r.status().message());
    }
    if (!text.ok()) return Status::corruption(std::string(kWhere) + ", " + text.status().message());
    return Status::ok();
  };
  VELISK_RETURN_IF_ERROR(failure());
  std::vector<SeqStateRecord> records;
  // Each record takes at least two bytes of the records column.
  records.reserve(c[kRecords].remaining() / 2);
  std::vector<bool> seen(tables.containers.size(), false);
  while (!c[kRecords].atEnd()) {
    SeqStateRecord record;
    const std::uint64_t containerIndex = c[kRecords].varint();
    if (containerIndex >= tables.containers.size() || seen[containerIndex]) {
      c[kRecords].fail("record container unknown or repeated");
    }
    VELISK_RETURN_IF_ERROR(failure());
    seen[containerIndex] = true;
    record.container = tables.containers[containerIndex];
    // Every run takes a shape byte.
    const std::size_t runCount =
        c[kRecords].varintAtMost(c[kRunShapes].remaining(), "run count past the runs");
    std::uint64_t units = 0;
    readRuns(c, tables, runCount, record.runs, units);
    VELISK_RETURN_IF_ERROR(failure());
    if (record.container.kind == ContainerKind::kText) {
      text.wtf8(static_cast<std::size_t>(std::min<std::uint64_t>(units, text.remaining() + 1)),
                record.text);
    } else {
      if (units > c[kValues].remaining()) c[kValues].fail("runs longer than the values");
      if (c[kValues].ok()) record.values.reserve(static_cast<std::size_t>(units));
      for (std::uint64_t i = 0; i < units && c[kValues].ok(); ++i) {
        record.values.push_back(readValue(c[kValues]));
      }
    }
    VELISK_RETURN_IF_ERROR(failure());
    records.push_back(std::move(record));
  }
  for (ByteReader& r : c) r.expectEnd();
  text.expectEnd();
  VELISK_RETURN_IF_ERROR(failure());
  return records;
}

}  // namespace velisk::crdt::encoding
