// A box written as the tree archive (and as a daily backup, and that backup
// unzipped into a folder) and imported again gives back the same tree:
// titles, texts with their notes to self, synopses and the inbox.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "export/archive.h"
#include "import/pipeline.h"
#include "import/place.h"
#include "model/markup.h"
#include "model/project_model.h"

namespace velisk::import {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<model::ProjectModel> novel() {
  auto m = model::ProjectModel::create();
  (void)m->setTitle(m->rootId(), "Le Rouge");
  model::MetaPatch author;
  author.author = std::optional<std::string>(
      "Ann \xC3\x89"
      "crivain");
  (void)m->setMeta(m->rootId(), author);
  std::string part = *m->addFolder(m->rootId(), "Part One: Arrival");
  std::string chapter = *m->addFolder(part, "The station?");
  std::string scene =
      *m->addDoc(chapter, "Dusk", u"She stepped *down*.\n%%fix this%%\nThe train left.");
  model::MetaPatch synopsis;
  synopsis.synopsis = std::optional<std::string>("She arrives.\nNobody waits.");
  (void)m->setMeta(scene, synopsis);
  (void)m->addDoc(chapter, "", u"An untitled scene with a %%hidden%% note.");
  (void)m->addDoc(*m->addFolder(m->rootId(), "Epilogue"), "The end",
                  u"The end.[^1]\n\n[^1]: A note.");
  (void)m->addDoc(m->inboxId(), "Idea", u"A loose idea %%todo%%");
  return m;
}

// The tree under `id` as text: kinds, titles, texts and synopses, in order.
void describe(const model::Project& p, const std::string& id, int depth, std::string& out) {
  const model::Node* node = p.node(id);
  for (const std::string& child : node->children) {
    const model::Node* c = p.node(child);
    out += std::string(depth * 2, ' ') + (c->isFolder() ? "+ " : "- ") + c->title;
    if (c->isDoc()) out += " | " + model::utf16ToUtf8(c->content);
    if (c->meta && c->meta->synopsis) out += " | synopsis: " + *c->meta->synopsis;
    out += "\n";
    if (c->isFolder()) describe(p, child, depth + 1, out);
  }
}

// Imports `source` into a fresh box; the description of the import folder and
// of the inbox.
std::string reimported(const ImportSource& source) {
  Result<BuiltTree> built = buildImportTree(source);
  EXPECT_TRUE(built.isOk()) << built.status().message();
  if (!built.isOk()) return "";
  auto box = model::ProjectModel::create();
  Result<PlaceOutcome> placed = placeImport(*box, source, *built, {}, 1.7e12);
  EXPECT_TRUE(placed.isOk()) << placed.status().message();
  model::ProjectPtr p = box->toProject();
  std::string out;
  describe(*p, p->node(p->rootId)->children.back(), 0, out);
  out += "inbox:\n";
  describe(*p, p->inboxId, 0, out);
  return out;
}

std::string original(const model::Project& p) {
  std::string out;
  describe(p, p.rootId, 0, out);
  out += "inbox:\n";
  describe(p, p.inboxId, 0, out);
  return out;
}

TEST(ArchiveRoundTrip, TheTreeArchiveAndTheDailyBackupComeBackWhole) {
  auto box = novel();
  model::ProjectPtr project = box->toProject();
  const std::string want = original(*project);
  ReadContext context;
  for (bool backup : {false, true}) {
    auto entries = backup ? exporter::backupEntries(*project, {2027, 1, 2})
                          : exporter::archiveEntries(*project);
    Result<std::string> zip = exporter::zipArchive(entries);
    ASSERT_TRUE(zip.isOk());
    ReadResult read = recognizeFile("le-rouge.zip", *zip, context);
    ASSERT_TRUE(read.isOk() && *read)
        << (read.isOk() ? "nothing readable" : read.status().message());
    EXPECT_EQ(reimported(**read), want) << (backup ? "the backup" : "the archive");

    // The same unzipped into a folder and dropped.
    std::string pattern = (fs::temp_directory_path() / "velisk-roundtrip-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    for (const exporter::ArchiveEntry& entry : entries) {
      fs::path path = fs::path(pattern) / "le-rouge" / entry.path;
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << entry.text;
    }
    ReadResult folder = readPath(pattern + "/le-rouge", context);
    ASSERT_TRUE(folder.isOk() && *folder)
        << (folder.isOk() ? "nothing readable" : folder.status().message());
    EXPECT_EQ(reimported(**folder), want) << "the unzipped folder";
    fs::remove_all(pattern);
  }
}

}  // namespace
}  // namespace velisk::import
