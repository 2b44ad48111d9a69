// The state section of a snapshot: every Text and List container's runs in
// document order (deleted ones included) as columns, Text units as WTF-8 in
// the section's text stream, List elements in a values column.
//
// Invariants of an encoded state section:
// (1) A record's run lengths sum to its units: the text it reads from the
//     text stream (Text) or the values it reads (List).
// (2) Run ids and origins are coded against the previous run of the same
//     record, so a run that continues its neighbour costs a tag byte or two.
#include <array>
#include <limits>

#include "codec.h"

namespace velisk::crdt::encoding {
namespace {

enum Column : std::size_t {
  kRecords,    // per record: container index, run count
  kRunIdTags,  // run ids (see IdContext), against the previous run's end
  kRunIdCounters,
  kRunLengths,
  kOriginTags,  // originLeft, originRight of each run
  kOriginCounters,
  kRunDeleted,  // 0 or 1
  kValues,      // List elements
  kColumnCount,
};

constexpr std::array<const char*, kColumnCount> kColumnNames = {
    "records column",     "run id tags column", "run id counters column",
    "run lengths column", "origin tags column", "origin counters column",
    "run deleted column", "state values column"};

// What the previous run of a record predicts for the next one.
struct Previous {
  OpId end;  // one past its last unit
  std::optional<OpId> lastUnit;
  std::optional<OpId> originRight;
};

IdContext idContext(const Previous& p) { return {p.end.peer, p.end.counter, p.end}; }
IdContext leftContext(const SeqRun& run, const Previous& p) {
  return {run.id.peer, run.id.counter - 1, p.lastUnit};
}
IdContext rightContext(const SeqRun& run, const Previous& p) {
  return {run.id.peer, run.id.counter, p.originRight};
}
void advance(Previous& p, const SeqRun& run) {
  p.end = {run.id.peer, static_cast<Counter>(run.id.counter + run.length)};
  p.lastUnit = OpId{run.id.peer, static_cast<Counter>(run.id.counter + run.length - 1)};
  p.originRight = run.originRight;
}

}  // namespace

void writeSeqStates(const std::vector<SeqStateRecord>& records, const TableBuilder& tables,
                    SectionParts& out) {
  std::array<ByteWriter, kColumnCount> c;
  for (const SeqStateRecord& record : records) {
    c[kRecords].varint(tables.containerIndex(record.container));
    c[kRecords].varint(record.runs.size());
    Previous previous;
    for (const SeqRun& run : record.runs) {
      writeId(c[kRunIdTags], c[kRunIdCounters], run.id, idContext(previous), tables);
      c[kRunLengths].varint(run.length);
      writeId(c[kOriginTags], c[kOriginCounters], run.originLeft, leftContext(run, previous),
              tables);
      writeId(c[kOriginTags], c[kOriginCounters], run.originRight, rightContext(run, previous),
              tables);
      c[kRunDeleted].byte(run.deleted ? 1 : 0);
      advance(previous, run);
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
  while (!c[kRecords].atEnd() && failure().isOk()) {
    SeqStateRecord record;
    const std::uint64_t containerIndex = c[kRecords].varint();
    if (containerIndex >= tables.containers.size() || seen[containerIndex]) {
      c[kRecords].fail("record container unknown or repeated");
      break;
    }
    seen[containerIndex] = true;
    record.container = tables.containers[containerIndex];
    const std::size_t runCount =
        c[kRecords].varintAtMost(c[kRunDeleted].remaining(), "run count past the runs");
    record.runs.reserve(runCount);
    Previous previous;
    std::uint64_t units = 0;
    for (std::size_t i = 0; i < runCount; ++i) {
      SeqRun run;
      const std::optional<OpId> id =
          readId(c[kRunIdTags], c[kRunIdCounters], idContext(previous), tables);
      if (!id) c[kRunIdTags].fail("run without an id");
      run.id = id.value_or(OpId{});
      run.length = static_cast<std::uint32_t>(c[kRunLengths].varintAtMost(
          std::numeric_limits<Counter>::max() - std::int64_t{run.id.counter},
          "run past the counter range"));
      run.originLeft =
          readId(c[kOriginTags], c[kOriginCounters], leftContext(run, previous), tables);
      run.originRight =
          readId(c[kOriginTags], c[kOriginCounters], rightContext(run, previous), tables);
      const std::uint8_t deleted = c[kRunDeleted].byte();
      if (deleted > 1) c[kRunDeleted].fail("deleted flag not 0 or 1");
      run.deleted = deleted == 1;
      if (!failure().isOk()) break;
      units += run.length;
      advance(previous, run);
      record.runs.push_back(run);
    }
    VELISK_RETURN_IF_ERROR(failure());
    if (record.container.kind == ContainerKind::kText) {
      if (units > text.remaining()) text.fail("runs longer than the text");
      text.wtf8(static_cast<std::size_t>(units), record.text);
    } else {
      if (units > c[kValues].remaining()) c[kValues].fail("runs longer than the values");
      if (c[kValues].ok()) record.values.reserve(static_cast<std::size_t>(units));
      for (std::uint64_t i = 0; i < units && c[kValues].ok(); ++i) {
        record.values.push_back(readValue(c[kValues]));
      }
    }
    records.push_back(std::move(record));
  }
  VELISK_RETURN_IF_ERROR(failure());
  for (ByteReader& r : c) r.expectEnd();
  text.expectEnd();
  VELISK_RETURN_IF_ERROR(failure());
  return records;
}

}  // namespace velisk::crdt::encoding
