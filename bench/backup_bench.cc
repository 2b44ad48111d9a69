// The daily backup of the generated novel (300 scenes, 600,000 words) as the
// close path writes it: the export tree archive with its README, zipped, then
// written through a flushed temporary file and renamed in a real folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "export/archive.h"
#include "inputs.h"
#include "model/project_model.h"
#include "store/backups.h"

namespace velisk::bench {
namespace {

model::ProjectPtr novelProject() {
  auto model = model::ProjectModel::create();
  std::vector<Scene> novel = makeNovel();
  std::string chapter;
  for (std::size_t i = 0; i < novel.size(); ++i) {
    if (i % 10 == 0) chapter = *model->addFolder(model->rootId(), "Chapter");
    std::string scene = *model->addDoc(chapter, "Scene");
    (void)model->appendText(scene, novel[i].text);
  }
  return model->toProject();
}

void BM_BackupOnClose(benchmark::State& state) {
  model::ProjectPtr project = novelProject();
  std::string folder = (std::filesystem::temp_directory_path() / "velisk-backup-bench").string();
  std::filesystem::create_directories(folder);
  auto fs = store::newPosixFileSystem();
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    auto archive = exporter::zipArchive(exporter::backupEntries(*project, {2027, 1, 2}));
    bytes = archive->size();
    auto written = store::writeBackupInto(
        *fs, folder, store::Day{std::chrono::year(2027), std::chrono::January, std::chrono::day(2)},
        *archive, /*force=*/true);
    benchmark::DoNotOptimize(written);
  }
  state.counters["archive_KiB"] = static_cast<double>(bytes) / 1024.0;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BackupOnClose)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace velisk::bench

BENCHMARK_MAIN();
