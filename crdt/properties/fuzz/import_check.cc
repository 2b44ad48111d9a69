// The properties of importing arbitrary bytes, shared by the fuzz target and its
// regression test.
#include "import_check.h"

#include <string>

#include "crdt/doc.h"
#include "replica_set.h"

namespace velisk::crdt {
namespace {

Status broken(const std::string& what) { return Status::corruption(what); }

// Imports `bytes` into `doc` and checks the import applied whole or not at all.
Status checkOneImport(Doc& doc, const Bytes& bytes, const Result<ImportMeta>& meta,
                      const char* where) {
  const std::string jsonBefore = doc.toJson();
  const VersionVector versionBefore = doc.version();
  const Bytes snapshotBefore = doc.exportSnapshot();
  Result<ImportResult> result = doc.import(bytes);
  if (!result.isOk()) {
    if (doc.toJson() != jsonBefore || doc.version() != versionBefore ||
        doc.exportSnapshot() != snapshotBefore) {
      return broken(std::string("a refused import changed the ") + where + " doc");
    }
    return Status::ok();
  }
  if (!meta.isOk()) {
    return broken(std::string("import into the ") + where + " doc accepted bytes whose meta " +
                  "read failed: " + meta.status().toString());
  }
  VersionVector reach = versionBefore;
  reach.merge(meta->end);
  if (!reach.includesAll(doc.version())) {
    return broken(std::string("the ") + where + " doc holds ops beyond the blob's end");
  }
  const std::string json = doc.toJson();
  Result<ImportResult> again = doc.import(bytes);
  if (!again.isOk() || doc.toJson() != json) {
    return broken(std::string("a second import into the ") + where + " doc changed it");
  }
  Doc copy(PeerId{0xC0FFEE});
  Result<ImportResult> copied = copy.import(doc.exportSnapshot());
  if (!copied.isOk()) {
    return broken(std::string("the snapshot of the ") + where +
                  " doc is refused: " + copied.status().toString());
  }
  if (copy.toJson() != json || copy.version() != doc.version()) {
    return broken(std::string("the snapshot of the ") + where + " doc rebuilds another state");
  }
  return Status::ok();
}

}  // namespace

const Bytes& importBaseSnapshot() {
  static const Bytes kSnapshot = [] {
    ReplicaSet set(2, 77, false);
    (void)set.run(80);
    (void)set.syncAll();
    return set.doc(0).exportSnapshot();
  }();
  return kSnapshot;
}

Status checkImportInput(const Bytes& bytes) {
  Result<ImportMeta> meta = Doc::decodeImportMeta(bytes);
  if (meta.isOk() && !meta->end.includesAll(meta->start)) {
    return broken("the meta's end does not include its start");
  }
  Doc fresh(PeerId{0xF00D});
  VELISK_RETURN_IF_ERROR(checkOneImport(fresh, bytes, meta, "fresh"));
  Doc base(PeerId{0xBA5E});
  if (!base.import(importBaseSnapshot()).isOk()) return broken("the base snapshot is refused");
  return checkOneImport(base, bytes, meta, "base");
}

}  // namespace velisk::crdt
