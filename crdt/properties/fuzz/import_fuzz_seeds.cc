// Writes the seed corpus of the import fuzz target into the folder given as the
// only argument: snapshots and updates (full, incremental, empty) of small random
// histories, made at fuzz start rather than committed as binary files.
#include <cstdio>
#include <fstream>
#include <string>

#include "replica_set.h"

namespace velisk::crdt {
namespace {

bool writeBlob(const std::string& dir, const std::string& name, const Bytes& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

int writeSeeds(const std::string& dir) {
  bool ok = true;
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    ReplicaSet set(2 + seed % 2, seed);
    if (!set.run(20 * seed).isOk() || !set.syncAll().isOk()) return 1;
    Doc& doc = set.doc(0);
    const VersionVector middle = doc.version();
    if (!set.run(20).isOk() || !set.syncAll().isOk()) return 1;
    const std::string prefix = "seed" + std::to_string(seed) + "-";
    ok = ok && writeBlob(dir, prefix + "snapshot", doc.exportSnapshot());
    ok = ok && writeBlob(dir, prefix + "updates", doc.exportUpdates());
    ok = ok && writeBlob(dir, prefix + "increment", doc.exportUpdates(middle));
    ok = ok && writeBlob(dir, prefix + "empty", doc.exportUpdates(doc.version()));
  }
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace velisk::crdt

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: import_fuzz_seeds <folder>\n");
    return 2;
  }
  return velisk::crdt::writeSeeds(argv[1]);
}
