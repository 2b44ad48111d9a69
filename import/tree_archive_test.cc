// The tree archive read back, as a ZIP file and as its unzipped folder.
#include "import/tree_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "import/pipeline.h"
#include "import/place.h"
#include "import/tree.h"
#include "test_zip.h"

namespace velisk::import {
namespace {

namespace fs = std::filesystem;

// One small archive is read by two routes, as ZIP bytes through recognizeFile and as files on disk
// through readPath, and checkTree holds both to the same expected tree. The ZIP test then carries
// the result on through buildImportTree and placeImport into a new project. The folder test ends
// with direct calls to isTreeArchive. A change to the entries below must be matched in checkTree
// and in the counts of the ZIP test.
const std::vector<testing::TestEntry> kArchive = {
    {"01 Arrival/01 The station.md", "# The station\n\nShe came at dusk.\n"},
    {"01 Arrival/02 sans-titre.md", "Untitled text.\n"},
    {"02 a-b- c-.md", "# a/b: c?\n\nTitled oddly.\n"},
    {"inbox/01 Idea.md", "# Idea\n\nA loose note.\n"},
    {"book.json", "{\n  \"author\": \"A. Writer\"\n}\n"},
    {"annotations.json",
     R"({"version": 1, "nodes": [
        {"path": "", "title": "My Novel"},
        {"path": "01 Arrival/", "title": "Arrival", "synopsis": "She comes home."},
        {"path": "01 Arrival/01 The station.md", "title": "The station",
         "synopsis": "Dusk.", "notes": [{"at": 9, "text": "%%fix%% "}]},
        {"path": "02 a-b- c-.md", "title": "a/b: c?"}]})"},
};

// A failed ASSERT here leaves this function but not the calling test, which goes on with its next
// step.
void checkTree(const ImportSource& source) {
  ASSERT_EQ(source.kind, SourceKind::kTree);
  EXPECT_EQ(source.name, "My Novel");
  ASSERT_TRUE(source.tree);
  const ImportTree& tree = *source.tree;
  ASSERT_EQ(tree.nodes.size(), 2u);
  const ImportNode& arrival = tree.nodes[0];
  EXPECT_TRUE(arrival.isFolder());
  EXPECT_EQ(arrival.title, "Arrival");
  EXPECT_EQ(arrival.meta->synopsis, "She comes home.");
  ASSERT_EQ(arrival.children.size(), 2u);
  EXPECT_EQ(arrival.children[0].title, "The station");
  // "She came " is 9 units long, so the note at offset 9 lands just before "at".
  EXPECT_EQ(arrival.children[0].text, "She came %%fix%% at dusk.");
  EXPECT_EQ(arrival.children[0].meta->synopsis, "Dusk.");
  // Neither a heading nor an annotation names this scene, and the "sans-titre" of its file name is
  // not taken as a title.
  EXPECT_EQ(arrival.children[1].title, "");
  EXPECT_EQ(arrival.children[1].text, "Untitled text.");
  EXPECT_EQ(tree.nodes[1].title, "a/b: c?");
  ASSERT_EQ(tree.inbox.size(), 1u);
  EXPECT_EQ(tree.inbox[0].text, "A loose note.");
  ASSERT_TRUE(tree.rootMeta);
  EXPECT_EQ(tree.rootMeta->author, "A. Writer");
}

TEST(TreeArchive, ReadsTheZipBack) {
  ReadContext context;
  auto read = recognizeFile("backup.zip", testing::makeZip(kArchive), context);
  ASSERT_TRUE(read.isOk() && *read) << read.status().toString();
  checkTree(**read);

  auto built = buildImportTree(**read);
  ASSERT_TRUE(built.isOk());
  auto model = model::ProjectModel::create();
  auto placed = placeImport(*model, **read, *built, {}, 0);
  ASSERT_TRUE(placed.isOk()) << placed.status().toString();
  model::ProjectPtr after = model->toProject();
  EXPECT_EQ(after->node(placed->folderId)->title, "My Novel");
  EXPECT_EQ(after->node(after->inboxId)->children.size(), 1u);
  EXPECT_EQ(after->node(after->rootId)->meta->author, "A. Writer");
  // Two scenes in "Arrival" and one beside it; the inbox note is not in this count.
  EXPECT_EQ(placed->docs, 3);
}

TEST(TreeArchive, ReadsTheUnzippedFolderAndLeavesOtherFoldersAlone) {
  // mkdtemp writes the final name over the X characters, so it needs a string it may change.
  std::string pattern = (fs::temp_directory_path() / "velisk-tree-XXXXXX");
  std::string root = ::mkdtemp(pattern.data());
  for (const auto& entry : kArchive) {
    fs::path path = fs::path(root) / "My backup" / entry.name;
    fs::create_directories(path.parent_path());
    // Binary mode keeps the line feeds as they are, so the files hold the same bytes as the ZIP
    // entries.
    std::ofstream(path, std::ios::binary) << entry.data;
  }
  ReadContext context;
  auto read = readPath(root + "/My backup", context);
  ASSERT_TRUE(read.isOk() && *read) << read.status().toString();
  checkTree(**read);

  // "notes.md" has no number and spoils the list; "book.json" alone has no scene; a README.md
  // beside numbered scenes is accepted.
  EXPECT_FALSE(isTreeArchive({"01 One.md", "notes.md"}));
  EXPECT_FALSE(isTreeArchive({"book.json"}));
  EXPECT_TRUE(isTreeArchive({"README.md", "01 One.md", "inbox/01 Two.md"}));
  fs::remove_all(root);
}

}  // namespace
}  // namespace velisk::import
