// The project reader through the pipeline: a picked ".scriv" folder, a zipped
// project, a dropped folder, the preview and the tree, and a link put inside a
// project that must not bring in the file it points at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "../test_zip.h"
#include "import/pipeline.h"
#include "import/place.h"
#include "import/scriv.h"
#include "model/project_model.h"

namespace velisk::import {
namespace {

namespace fs = std::filesystem;

// Drives the reader from picked folders, ZIP bytes and dropped files through preview, tree and
// placing. The shared binder lists a single text, A, inside the draft, so a text stored under
// another id must come back as recovered. Tests that need real files write them below the
// fixture's own folder; the others pass paths and texts straight in. Reading comes first, and the
// preview, the tree and the placing all start from its result.
constexpr std::string_view kScrivx = R"(<ScrivenerProject><Binder>
  <BinderItem UUID="D" Type="DraftFolder"><Title>Draft</Title><Children>
    <BinderItem UUID="A" Type="Text"><Title>Scene</Title></BinderItem>
  </Children></BinderItem></Binder></ScrivenerProject>)";

// The parent folders must exist before the stream opens. The stream is a temporary, so the file is
// flushed and closed when the statement ends, before a reader opens it.
void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Trashed nodes are included, so a search that finds nothing proves the text is absent from the
// trash as well.
std::string allText(const ImportTree& tree) {
  std::string out;
  // A lambda cannot name itself, so it receives itself as an argument; the written return type is
  // what lets it call itself before its body is complete.
  auto add = [&](auto&& self, const std::vector<ImportNode>& nodes) -> void {
    for (const ImportNode& node : nodes) {
      out += node.title + "\n" + node.text + "\n";
      self(self, node.children);
    }
  };
  add(add, tree.nodes);
  add(add, tree.trashed);
  return out;
}

class ScrivSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("scriv-source-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same name may have left, since a stray file would
    // count as part of the project.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ScrivSourceTest, PickedFolderPreviewAndTree) {
  write(dir_ / "My_Novel.scriv/My_Novel.scrivx", kScrivx);
  write(dir_ / "My_Novel.scriv/Files/Data/A/content.rtf", "{\\rtf1 Three little words.}");
  // B has no binder item, so it is the one recovered text. The counts below follow: two documents,
  // and three words from A plus one from B make four.
  write(dir_ / "My_Novel.scriv/Files/Data/B/content.rtf", "{\\rtf1 Lost.}");
  ReadContext context;
  auto read = readPath((dir_ / "My_Novel.scriv").string(), context);
  ASSERT_TRUE(read.isOk() && *read) << read.status().toString();
  EXPECT_EQ((*read)->kind, SourceKind::kScriv);
  // The name comes from the folder: the extension goes and the underscore becomes a space.
  EXPECT_EQ((*read)->name, "My Novel");
  auto preview = previewImport(**read);
  ASSERT_TRUE(preview.isOk()) << preview.status().toString();
  EXPECT_EQ(preview->docCount, 2);
  EXPECT_EQ(preview->wordCount, 4);
  EXPECT_EQ(preview->recovered, 1);
  auto built = buildImportTree(**read);
  ASSERT_TRUE(built.isOk()) << built.status().toString();
}

TEST_F(ScrivSourceTest, LinkInsideProjectIsNotFollowed) {
  write(dir_ / "private.rtf", "{\\rtf1 SECRET words}");
  write(dir_ / "P.scriv/P.scrivx", kScrivx);
  fs::create_directories(dir_ / "P.scriv/Files/Data/A");
  // The link sits exactly where A's text is looked up and its target lies outside the project
  // folder, so following it would put SECRET into the tree.
  fs::create_symlink(dir_ / "private.rtf", dir_ / "P.scriv/Files/Data/A/content.rtf");
  ReadContext context;
  auto read = readPath((dir_ / "P.scriv").string(), context);
  if (!read.isOk() || !*read) return;  // refusing the project is safe too
  auto built = buildImportTree(**read);
  ASSERT_TRUE(built.isOk());
  // Only the target's text must be missing; the scene itself may still be there under its binder
  // title.
  EXPECT_EQ(allText(built->tree).find("SECRET"), std::string::npos);
}

TEST_F(ScrivSourceTest, UnreadableFoldersAndFilesAreLeftOut) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  write(dir_ / "P.scriv/P.scrivx", kScrivx);
  write(dir_ / "P.scriv/Files/Data/A/content.rtf", "{\\rtf1 Kept words.}");
  write(dir_ / "P.scriv/Files/Data/B/content.rtf", "{\\rtf1 Locked folder.}");
  write(dir_ / "P.scriv/Files/Data/C/content.rtf", "{\\rtf1 Locked file.}");
  // Two different failures: folder B cannot be listed at all, while C's file is listed but cannot
  // be opened.
  fs::permissions(dir_ / "P.scriv/Files/Data/B", fs::perms::none);
  fs::permissions(dir_ / "P.scriv/Files/Data/C/content.rtf", fs::perms::none);
  ReadContext context;
  auto read = readPath((dir_ / "P.scriv").string(), context);
  // Opened again before the first assertion, because a failing ASSERT leaves the test and TearDown
  // could not empty a closed folder. C's file needs no such step, as deleting a file depends on
  // the rights of its folder.
  fs::permissions(dir_ / "P.scriv/Files/Data/B", fs::perms::owner_all);
  ASSERT_TRUE(read.isOk() && *read) << read.status().toString();
  auto built = buildImportTree(**read);
  ASSERT_TRUE(built.isOk()) << built.status().toString();
  std::string text = allText(built->tree);
  EXPECT_NE(text.find("Kept words."), std::string::npos);
  // Both locked texts begin with this word, so one search covers the folder and the file.
  EXPECT_EQ(text.find("Locked"), std::string::npos);
}

TEST(ScrivSource, ZippedAndDropped) {
  // The picture is an entry that isScrivFile turns away; the index and the snapshot text must both
  // pass it for the snapshot checks below to hold.
  std::string zip =
      testing::makeZip({{"Book.scriv/Book.scrivx", std::string(kScrivx)},
                        {"Book.scriv/Files/Data/A/content.rtf", "{\\rtf1 Zipped.}"},
                        {"Book.scriv/Files/Data/A/picture.png", "x"},
                        {"Book.scriv/Snapshots/A.snapshots/index.xml",
                         "<SnapshotIndexes><Snapshot><Title>Zipped once</Title>"
                         "</Snapshot></SnapshotIndexes>"},
                        {"Book.scriv/Snapshots/A.snapshots/1.rtf", "{\\rtf1 Once.}"}});
  ReadContext context;
  auto zipped = recognizeFile("Book.zip", zip, context);
  ASSERT_TRUE(zipped.isOk() && *zipped) << zipped.status().toString();
  EXPECT_EQ((*zipped)->kind, SourceKind::kScriv);
  auto tree = buildImportTree(**zipped);
  ASSERT_TRUE(tree.isOk());
  EXPECT_NE(allText(tree->tree).find("Zipped."), std::string::npos);
  // The binder's draft folder does not become a node: its scene stands at the top level, which is
  // why nodes[0] can carry the snapshot.
  ASSERT_EQ(tree->tree.nodes.size(), 1u);
  ASSERT_EQ(tree->tree.nodes[0].snapshots.size(), 1u);  // the index is read on this road too
  EXPECT_EQ(tree->tree.nodes[0].snapshots[0].title, "Zipped once");

  // A drop hands over paths and texts without touching the disk, and the paths still start with
  // the project folder's name.
  auto dropped = readDrop({{"Book.scriv/Book.scrivx", std::string(kScrivx)},
                           {"Book.scriv/Files/Data/A/content.rtf", "{\\rtf1 Dropped.}"}},
                          context);
  ASSERT_TRUE(dropped.isOk() && *dropped) << dropped.status().toString();
  EXPECT_EQ((*dropped)->kind, SourceKind::kScriv);
  auto droppedTree = buildImportTree(**dropped);
  ASSERT_TRUE(droppedTree.isOk());
  EXPECT_NE(allText(droppedTree->tree).find("Dropped."), std::string::npos);
}

TEST(ScrivSource, PlacedWithTheTrashInTheBoxTrash) {
  // Three kinds of binder root in one project: the draft gives up its children, the research
  // folder stays a folder, and the trash sends its children elsewhere.
  std::string scrivx = R"(<ScrivenerProject><Binder>
  <BinderItem UUID="D" Type="DraftFolder"><Title>Draft</Title><Children>
    <BinderItem UUID="A" Type="Text"><Title>Kept</Title></BinderItem></Children></BinderItem>
  <BinderItem UUID="R" Type="ResearchFolder"><Title>Research</Title></BinderItem>
  <BinderItem UUID="T" Type="TrashFolder"><Title>Trash</Title><Children>
    <BinderItem UUID="G" Type="Text"><Title>Gone</Title></BinderItem></Children></BinderItem>
</Binder></ScrivenerProject>)";
  ReadContext context;
  auto read = readDrop({{"N.scriv/N.scrivx", scrivx},
                        {"N.scriv/Files/Data/A/content.rtf", "{\\rtf1 Here.}"},
                        {"N.scriv/Files/Data/G/content.rtf", "{\\rtf1 Thrown away.}"}},
                       context);
  ASSERT_TRUE(read.isOk() && *read);
  auto built = buildImportTree(**read);
  ASSERT_TRUE(built.isOk()) << built.status().toString();
  auto model = model::ProjectModel::create();
  auto placed = placeImport(*model, **read, *built, nullptr, 1000);
  ASSERT_TRUE(placed.isOk()) << placed.status().toString();
  // Taken after placing, so that it shows the new nodes.
  model::ProjectPtr after = model->toProject();
  std::vector<std::string> folder, trash;
  for (const std::string& id : after->node(placed->folderId)->children) {
    folder.push_back(after->node(id)->title);
  }
  for (const std::string& id : after->node(after->trashId)->children) {
    trash.push_back(after->node(id)->title);
  }
  // Kept has moved up out of Draft, while the empty Research folder stays, in binder order.
  EXPECT_EQ(folder, (std::vector<std::string>{"Kept", "Research"}));
  // Gone lies directly in the model's own trash, with no second Trash folder around it.
  EXPECT_EQ(trash, std::vector<std::string>{"Gone"});
}

TEST_F(ScrivSourceTest, SnapshotsPlacedWithTheirScenesInOneUndoStep) {
  write(dir_ / "S.scriv/S.scrivx", kScrivx);
  write(dir_ / "S.scriv/Files/Data/A/content.rtf", "{\\rtf1 Now.}");
  write(dir_ / "S.scriv/Snapshots/A.snapshots/index.xml",
        "<SnapshotIndexes><Snapshot Date=\"2019-05-06 15:16:17 +0200\"><Title>Before</Title>"
        "</Snapshot></SnapshotIndexes>");
  // The file name is the index entry's date with its separators turned into dashes, which ties the
  // title Before to this text.
  write(dir_ / "S.scriv/Snapshots/A.snapshots/2019-05-06-15-16-17-0200.rtf", "{\\rtf1 Then.}");
  // LOST has neither a binder item nor a content file, only a snapshot; that alone must be enough
  // to bring it back as a recovered document.
  write(dir_ / "S.scriv/Files/Data/LOST/snapshots/2017-01-01.rtf", "{\\rtf1 Lost scene.}");
  ReadContext context;
  auto read = readPath((dir_ / "S.scriv").string(), context);
  ASSERT_TRUE(read.isOk() && *read) << read.status().toString();
  PlaceOptions options;
  // Preview and tree each parse the project again, so both calls below get the same options.
  options.recoveredTitle = "Archivos recuperados";
  auto preview = previewImport(**read, options);
  ASSERT_TRUE(preview.isOk()) << preview.status().toString();
  // One snapshot belongs to scene A and one to LOST, and these two are also the two documents
  // counted below.
  EXPECT_EQ(preview->snapshots, 2);
  EXPECT_EQ(preview->recovered, 1);
  EXPECT_EQ(preview->docCount, 2);
  auto built = buildImportTree(**read, options);
  ASSERT_TRUE(built.isOk()) << built.status().toString();

  auto model = model::ProjectModel::create();
  auto placed = placeImport(*model, **read, *built, nullptr, 1000);
  ASSERT_TRUE(placed.isOk()) << placed.status().toString();
  EXPECT_EQ(placed->snapshots, 2);
  // Of the two snapshots placed, this counts the one whose document had to be recovered.
  EXPECT_EQ(placed->snapshotsRecovered, 1);
  model::ProjectPtr after = model->toProject();
  const model::Node* folder = after->node(placed->folderId);
  // The scene comes first and the folder of recovered texts after it, and the two indexes below
  // rely on that order.
  ASSERT_EQ(folder->children.size(), 2u);
  const model::Node* scene = after->node(folder->children[0]);
  const model::Node* recovered = after->node(folder->children[1]);
  EXPECT_EQ(recovered->title, "Archivos recuperados");
  auto snapshots = model->docSnapshots(scene->id);
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].label, "Before");
  // Milliseconds since 1970 in UTC: 15:16:17 at +0200 is 13:16:17 UTC on the same day, so the
  // offset has to be subtracted.
  EXPECT_EQ(snapshots[0].at, 1557148577000);
  EXPECT_EQ(snapshots[0].content, u"Then.");
  EXPECT_TRUE(snapshots[0].imported);
  // The recovered document exists although it had no content file, and it carries the snapshot it
  // was found by.
  ASSERT_EQ(recovered->children.size(), 1u);
  EXPECT_EQ(model->docSnapshots(recovered->children[0]).size(), 1u);
  auto report =
      buildImportReport(**read, *preview, placed->wordsWritten, placed->snapshotsRecovered);
  bool reported = false;
  for (const auto& section : report) {
    for (const auto& item : section.items) {
      reported = reported || (item.key == "import_report_snapshots_recovered" && item.count == 1);
    }
  }
  EXPECT_TRUE(reported);

  // A single undo has to be enough; were the snapshots a step of their own, the folder would still
  // be there after it.
  ASSERT_TRUE(model->undo());  // the import and its snapshots go together
  EXPECT_EQ(model->toProject()->node(placed->folderId), nullptr);
  EXPECT_TRUE(model->frozenDocIds().empty());
}

TEST_F(ScrivSourceTest, AScrivFolderWithoutProjectFileIsNotAProject) {
  // The content file is in its usual place, so the missing .scrivx is the one thing that keeps
  // this from being a project.
  write(dir_ / "Empty.scriv/Files/Data/A/content.rtf", "{\\rtf1 Words.}");
  write(dir_ / "Empty.scriv/notes.txt", "Words.");
  ReadContext context;
  auto picked = readPath((dir_ / "Empty.scriv").string(), context);
  // A folder named .scriv fails with its own message instead of giving an empty result or loose
  // texts.
  ASSERT_FALSE(picked.isOk());
  EXPECT_EQ(picked.status().message(), kNotScrivMessage);
  EXPECT_EQ(failureStatusKey(describeImportFailure("Empty.scriv", picked.status()).key),
            "st_not_a_scriv");
  // The .txt file could be read by itself, but its place inside a .scriv folder makes the drop
  // fail like the pick.
  auto dropped = readDrop({{"Empty.scriv/notes.txt", "Words."}}, context);
  ASSERT_FALSE(dropped.isOk());
  EXPECT_EQ(dropped.status().message(), kNotScrivMessage);
}

TEST(ScrivSource, FixtureProjectsThroughThePipeline) {
  const char* shared = std::getenv("VELISK_SHARED");
  // An unset variable and a missing folder both skip the test, so it passes on machines without
  // the fixtures.
  if (!shared || !fs::exists(std::string(shared) + "/fixtures/scrivener")) {
    GTEST_SKIP() << "the shared fixtures are absent (VELISK_SHARED not set)";
  }
  for (const char* name : {"Crossref.scriv", "Quarto.scriv", "starter.scriv", "test-init.scriv"}) {
    ReadContext context;
    auto read = readPath(std::string(shared) + "/fixtures/scrivener/" + name, context);
    ASSERT_TRUE(read.isOk() && *read) << name << ": " << read.status().toString();
    EXPECT_EQ((*read)->kind, SourceKind::kScriv) << name;
    auto preview = previewImport(**read);
    ASSERT_TRUE(preview.isOk()) << name << ": " << preview.status().toString();
    // starter and test-init hold a binder and no text files.
    std::string_view project = name;
    // Compared as string views, since comparing the plain char pointers would compare addresses.
    if (project == "Crossref.scriv" || project == "Quarto.scriv") {
      EXPECT_GT(preview->wordCount, 100) << name;
    }
    // starter.scriv may come out with no documents; for it the test asks only that reading and
    // preview succeed.
    if (project != "starter.scriv") {
      EXPECT_GT(preview->docCount, 0) << name;
    }
  }
}

}  // namespace
}  // namespace velisk::import
