// The properties of importing arbitrary bytes, shared by the fuzz target and its
// regression test.
#include "import_check.h"

#include <memory>
#include <string>

#include "crdt/doc.h"
#include "replica_set.h"

namespace velisk::crdt {
namespace {

Status broken(const std::string& what) { return Status::corruption(what); }

// A doc the inputs are imported into, and what it shows before any import
// (computed once: the fuzzer runs the check many thousands of times).
struct Target {
  const char* name;
  std::unique_ptr<Doc> doc;
  Bytes snapshot;
  std::string json;
  VersionVector version;
};

Target makeTarget(const char* name, std::unique_ptr<Doc> doc) {
  Target target{name, std::move(doc), {}, {}, {}};
  target.snapshot = target.doc->exportSnapshot();
  target.json = target.doc->toJson();
  target.version = target.doc->version();
  return target;
}

// Imports `bytes` into a copy of `target` and checks the import applied whole or
// not at all.
Status checkOneImport(const Target& target, const Bytes& bytes, const Result<ImportMeta>& meta) {
  std::unique_ptr<Doc> doc = target.doc->fork();
  const std::string where = std::string(" the ") + target.name + " doc";
  Result<ImportResult> result = doc->import(bytes);
  if (!result.isOk()) {
    // The snapshot also shows ops left pending; exporting the doc with a history
    // is the costly part of a run, so only the fresh doc is checked that way.
    if (doc->toJson() != target.json || doc->version() != target.version ||
        (target.version.empty() && doc->exportSnapshot() != target.snapshot)) {
      return broken("a refused import changed" + where);
    }
    return Status::ok();
  }
  if (!meta.isOk()) {
    return broken("import into" + where +
                  " accepted bytes whose meta read failed: " + meta.status().toString());
  }
  VersionVector reach = target.version;
  reach.merge(meta->end);
  if (!reach.includesAll(doc->version())) return broken(where + " holds ops beyond the blob's end");
  const std::string json = doc->toJson();
  Result<ImportResult> again = doc->import(bytes);
  if (!again.isOk() || doc->toJson() != json) return broken("a second import changed" + where);
  Doc copy(PeerId{0xC0FFEE});
  Result<ImportResult> copied = copy.import(doc->exportSnapshot());
  if (!copied.isOk()) {
    return broken("the snapshot of" + where + " is refused: " + copied.status().toString());
  }
  if (copy.toJson() != json || copy.version() != doc->version()) {
    return broken("the snapshot of" + where + " rebuilds another state");
  }
  return Status::ok();
}

const Target& freshTarget() {
  static const Target kTarget = makeTarget("fresh", std::make_unique<Doc>(PeerId{0xF00D}));
  return kTarget;
}

const Target& baseTarget() {
  static const Target kTarget = [] {
    auto doc = std::make_unique<Doc>(PeerId{0xBA5E});
    (void)doc->import(importBaseSnapshot());
    return makeTarget("base", std::move(doc));
  }();
  return kTarget;
}

}  // namespace

const Bytes& importBaseSnapshot() {
  static const Bytes kSnapshot = [] {
    ReplicaSet set(2, 77);
    (void)set.run(80);
    (void)set.syncAll();
    return set.doc(0).exportSnapshot();
  }();
  return kSnapshot;
}

Status checkImportInput(const Bytes& bytes) {
  if (baseTarget().version.empty()) return broken("the base snapshot is refused");
  Result<ImportMeta> meta = Doc::decodeImportMeta(bytes);
  if (meta.isOk() && !meta->end.includesAll(meta->start)) {
    return broken("the meta's end does not include its start");
  }
  VELISK_RETURN_IF_ERROR(checkOneImport(freshTarget(), bytes, meta));
  return checkOneImport(baseTarget(), bytes, meta);
}

}  // namespace velisk::crdt
