// The largest Scrivener project of the shared fixtures read from its folder
// and previewed (every content file through the RTF reader, the binder into a
// tree), as the import dialog does before "Import"; then a made project of
// 100 scenes with 20 snapshots each, previewed, and placed into a new box.
// Prints one {"measure","value","unit"} line per measure (median of the runs).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "import/pipeline.h"
#include "import/place.h"
#include "inputs.h"
#include "model/project_model.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Measures how long Scrivener projects take to read, preview and place. The main function writes a
// made project to the temporary folder once, then in each run times a preview of the fixture, a
// preview of the made project and its placement into a new box. Each step goes through timed(),
// which ends the program when the step reports failure, so a printed median comes from successful
// steps alone. The two constants shape the made project and also give the snapshot count that
// readAndPlace() checks.
constexpr int kScenes = 100;
constexpr int kSnapshotsPerScene = 20;

void write(const fs::path& path, const std::string& text) {
  // An ofstream does not create folders, so the parents must exist first. The stream is a
  // temporary, closed at the end of its statement, so the text is written out before anything
  // reads it.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string rtfOfWords(int words, int seed) {
  std::string body = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\f0 ";
  for (int i = 0; i < words; ++i) {
    // Words 0, 12, 24 start a paragraph and words 3, 10, 17 are italic, so 600 words give 50
    // paragraph marks and 86 italic runs. The seed's number is added after every fiftieth word and
    // sets apart texts of equal length.
    body += (i % 12 == 0 ? "\\par " : "") + std::string(i % 7 == 3 ? "{\\i word} " : "word ");
    if (i % 50 == 0) body += std::to_string(seed) + " ";
  }
  return body + "}";
}

// A project folder in the layout of newer projects: 100 scenes of 600 words,
// each with 20 snapshots ("Snapshots/<id>.snapshots/") and their index.
fs::path makeSnapshotProject() {
  // The process id keeps runs going on at the same time in separate folders, and the removal
  // clears what an earlier process with the same id may have left.
  fs::path root = fs::temp_directory_path() / ("scriv-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::path project = root / "Snapshots.scriv";
  std::string binder =
      "<ScrivenerProject><Binder><BinderItem UUID=\"D\" Type=\"DraftFolder\">"
      "<Title>Draft</Title><Children>";
  for (int scene = 0; scene < kScenes; ++scene) {
    // One id names the binder item, the content folder and the snapshots folder, which is what
    // ties the three together.
    std::string id = "S" + std::to_string(scene);
    binder += "<BinderItem UUID=\"" + id + "\" Type=\"Text\"><Title>Scene " +
              std::to_string(scene + 1) + "</Title></BinderItem>";
    write(project / "Files/Data" / id / "content.rtf", rtfOfWords(600, scene));
    std::string index = "<SnapshotIndexes>";
    for (int s = 0; s < kSnapshotsPerScene; ++s) {
      char date[32];
      // The day, 1 to 20, differs for each snapshot of a scene and exists in every month, so no
      // file name repeats: s = 12 gives 2020-01-13 and s = 19 gives 2020-08-20. The same string
      // serves as the index entry's date and the file's name.
      std::snprintf(date, sizeof date, "2020-%02d-%02d-10-00-00-0100", 1 + s % 12, 1 + s);
      index += "<Snapshot Date=\"" + std::string(date) + "\"><Title>Take " + std::to_string(s) +
               "</Title></Snapshot>";
      write(project / "Snapshots" / (id + ".snapshots") / (std::string(date) + ".rtf"),
            rtfOfWords(550 + s, s));
    }
    write(project / "Snapshots" / (id + ".snapshots") / "index.xml", index + "</SnapshotIndexes>");
  }
  write(project / "Snapshots.scrivx",
        binder + "</Children></BinderItem></Binder></ScrivenerProject>");
  // Returns the outer folder, not the .scriv inside it, so that the caller can remove everything
  // at once.
  return root;
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  // Needs at least one time. For an even count it takes the upper of the two middle values, so
  // four times give the third smallest.
  return times[times.size() / 2];
}

double timed(const std::function<bool()>& step) {
  Clock::time_point start = Clock::now();
  if (!step()) {
    std::fprintf(stderr, "scriv_bench: a step failed\n");
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool readAndPreview(const std::string& path) {
  velisk::import::ReadContext context;
  velisk::import::ReadResult read = velisk::import::readPath(path, context);
  // The order matters: the result must be ok, then its pointer non-null, before the double
  // dereference.
  return read.isOk() && *read && velisk::import::previewImport(**read).isOk();
}

bool readAndPlace(const std::string& path) {
  using namespace velisk;
  import::ReadContext context;
  import::ReadResult read = import::readPath(path, context);
  if (!read.isOk() || !*read) return false;
  auto built = import::buildImportTree(**read);
  if (!built.isOk()) return false;
  // A new model for each call keeps earlier placements from adding to the work.
  auto model = model::ProjectModel::create();
  auto placed = import::placeImport(*model, **read, *built, nullptr, 0);
  // Expects all 2,000 snapshots (100 times 20), so a placement that drops some fails instead of
  // passing as a fast one.
  return placed.isOk() && placed->snapshots == kScenes * kSnapshotsPerScene;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and is raised to 1, which keeps the vectors given to
  // median() from being empty.
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string quarto = velisk::bench::sharedDir() + "/fixtures/scrivener/Quarto.scriv";
  std::vector<double> preview, snapshotPreview, snapshotPlace;
  fs::path made = makeSnapshotProject();
  std::string project = (made / "Snapshots.scriv").string();
  // The three measures take turns within each run, so a slow spell of the machine is shared among
  // them.
  for (int run = 0; run < runs; ++run) {
    preview.push_back(timed([&] { return readAndPreview(quarto); }));
    snapshotPreview.push_back(timed([&] { return readAndPreview(project); }));
    snapshotPlace.push_back(timed([&] { return readAndPlace(project); }));
  }
  fs::remove_all(made);
  std::printf("{\"measure\":\"scriv_preview_quarto\",\"value\":%.2f,\"unit\":\"ms\"}\n",
              median(preview));
  std::printf("{\"measure\":\"scriv_preview_2000_snapshots\",\"value\":%.2f,\"unit\":\"ms\"}\n",
              median(snapshotPreview));
  std::printf("{\"measure\":\"scriv_place_2000_snapshots\",\"value\":%.2f,\"unit\":\"ms\"}\n",
              median(snapshotPlace));
  return 0;
}
