// Snapshots of a project: dates as projects write them, the root collation of
// file names, the pairing with "index.xml", and the snapshots in the tree: on
// their document, on a folder's holder, in Recovered Files when their document
// is gone; an index that is not XML; the project file chosen among equals by
// its "Modified" date.
#include <gtest/gtest.h>

#include "import/scriv.h"
#include "import/xml.h"

namespace velisk::import {
namespace {

// A minimal RTF document around `body`.
std::string rtf(std::string_view body) { return "{\\rtf1\\ansi " + std::string(body) + "}"; }

// The cases share one moment where they can, so the offset shows in the numbers: 15:16:17 at +0200
// lies 7200000 ms before the same time without an offset, and at -0200 as much after it.
TEST(ScrivSnapshots, Dates) {
  struct Case {
    std::string_view text;
    std::optional<double> ms;
  };
  const Case cases[] = {
      {"2019-05-06 15:16:17 +0200", 1557148577000},
      {"2019-05-06T15:16:17", 1557155777000},
      {"2019-05-06-15-16-17-0200", 1557162977000},
      {"2019-05-06_15.16.17", 1557155777000},
      {"2019-5-6", 1557100800000},
      {"2020-01-01 00:00:00 +05:30", 1577817000000},
      {"2016-02-29 23:59:59", 1456790399000},
      {"2019-05-06 25:00:00", 1557100800000},  // no time: midnight
      {"2019-02-30", std::nullopt},
      {"19-05-06", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  // The text is printed with a failure, since the loop would not show which case it was.
  for (const Case& c : cases) EXPECT_EQ(scrivDateMs(c.text), c.ms) << c.text;
  // With "-" between all parts, the last "-0200" is still read as the offset, because the time has
  // taken its three numbers by then.
  EXPECT_EQ(scrivDateInName("Snapshot 2019-05-06-15-16-17-0200.rtf"), 1557162977000);
  // The five digits in front are no year, and the search may not start at the second of them.
  EXPECT_EQ(scrivDateInName("12019-05-06.rtf"), std::nullopt);
  EXPECT_EQ(scrivDateInName("draft.rtf"), std::nullopt);
}

// Holds a case difference and an accent, where byte order and collation disagree: bytes would put
// "Z.rtf" second and "é.rtf" last.
TEST(ScrivSnapshots, NamesSortByTheRootCollation) {
  std::vector<std::string> names = {"b.rtf", "Z.rtf", "é.rtf", "A.rtf", "e.rtf"};
  sortByRootCollation(names);
  // Not the code-unit order (A, Z, b, e, é) nor any one machine's locale.
  EXPECT_EQ(names, (std::vector<std::string>{"A.rtf", "b.rtf", "e.rtf", "é.rtf", "Z.rtf"}));
}

// Four files against three entries, so each source of a date is used once: the element, the
// attribute, the file name, and none at all for the last. The map is filled out of order, because
// position comes from the sorted names and not from the order of insertion.
TEST(ScrivSnapshots, PairedWithTheIndexByPosition) {
  ScrivSnapshotFiles files;
  files.index = R"(<SnapshotIndexes>
    <Snapshot><Title> First try </Title><Date>2019-05-06 15:16:17 +0200</Date></Snapshot>
    <Snapshot Date="2019-05-06T15:16:17"><Title>Second</Title></Snapshot>
    <Snapshot><Title>Undated</Title></Snapshot></SnapshotIndexes>)";
  files.rtf["b.rtf"] =
      rtf("Second {\\field{\\*\\fldinst HYPERLINK \"scrivcmt://c1\"}{\\fldrslt text}}.");
  files.rtf["A.rtf"] = rtf("First \\i text\\i0 ");
  files.rtf["c 2016-02-29 23-59-59.rtf"] = rtf("Third");
  files.rtf["d.rtf"] = rtf("Fourth");
  auto snapshots = scrivSnapshots(files);
  ASSERT_TRUE(snapshots.isOk()) << snapshots.status().toString();
  ASSERT_EQ(snapshots->size(), 4u);
  // The blanks around " First try " in the index are trimmed.
  EXPECT_EQ((*snapshots)[0].title, "First try");
  EXPECT_EQ((*snapshots)[0].at, 1557148577000);
  EXPECT_EQ((*snapshots)[0].text, "First *text*");
  EXPECT_EQ((*snapshots)[1].title, "Second");
  EXPECT_EQ((*snapshots)[1].at, 1557155777000);
  EXPECT_EQ((*snapshots)[1].text, "Second text.");  // no comment anchor
  EXPECT_EQ((*snapshots)[2].title, "Undated");
  EXPECT_EQ((*snapshots)[2].at, 1456790399000);  // from its name
  // The fourth file has no entry, so its title is empty, and "d.rtf" holds no date, so the time is
  // 0.
  EXPECT_EQ((*snapshots)[3].title, "");
  EXPECT_EQ((*snapshots)[3].at, 0);

  // A broken index is an error, although the same files without an index could still be read.
  files.index = "not xml";
  EXPECT_FALSE(scrivSnapshots(files).isOk());
}

// A small project in the layout a project folder holds: snapshots of a scene
// (under "Snapshots/"), of a folder without text, of the Draft (newer layout,
// under "Files/Data/<id>/snapshots/") and of a document the binder no longer
// lists.
std::vector<ScrivFile> projectWithSnapshots() {
  // The ids are chosen for the lookups too: the snapshots of "P" lie in a folder written "p". The
  // index stands third in the list, and a later test replaces it by that position.
  return {
      {"S.scriv/S.scrivx", R"(<ScrivenerProject><Binder>
  <BinderItem UUID="D" Type="DraftFolder"><Title>Draft</Title><Children>
    <BinderItem UUID="P" Type="Folder"><Title>Part</Title><Children>
      <BinderItem UUID="A" Type="Text"><Title>Scene</Title></BinderItem>
    </Children></BinderItem>
  </Children></BinderItem></Binder></ScrivenerProject>)"},
      {"S.scriv/Files/Data/A/content.rtf", rtf("Now.")},
      {"S.scriv/Snapshots/A.snapshots/index.xml",
       R"(<SnapshotIndexes><Snapshot Date="2019-05-06 15:16:17 +0200"><Title>Before the cut</Title>
          </Snapshot></SnapshotIndexes>)"},
      {"S.scriv/Snapshots/A.snapshots/2019-05-06-15-16-17-0200.rtf", rtf("Then.")},
      {"S.scriv/Snapshots/p.snapshots/2019-01-01-00-00-00.rtf", rtf("Folder text once.")},
      {"S.scriv/Files/Data/D/snapshots/2018-01-01.rtf", rtf("Draft text once.")},
      {"S.scriv/Snapshots/GONE.snapshots/2017-01-01.rtf", rtf("A lost scene.")},
  };
}

// Passes its own title for the recovered folder, with letters outside ASCII, and expects it back
// unchanged.
TEST(ScrivSnapshots, InTheTree) {
  auto read = scrivTree(projectWithSnapshots(), "Fichiers récupérés");
  ASSERT_TRUE(read.isOk() && *read) << read.status().toString();
  const ImportTree& tree = (*read)->tree;
  // One snapshot each for the scene, the Part folder, the Draft and the lost document. The next
  // two checks count just the lost one: first as a document, then by its snapshots.
  EXPECT_EQ((*read)->snapshots, 4);
  EXPECT_EQ((*read)->recovered, 1);
  EXPECT_EQ(tree.snapshotsRecovered, 1);
  ASSERT_EQ(tree.nodes.size(), 3u);  // the Draft's holder, Part, Recovered Files

  const ImportNode& draft = tree.nodes[0];
  EXPECT_EQ(draft.title, "Draft");
  EXPECT_EQ(draft.text, "");
  ASSERT_TRUE(draft.meta);
  // The Draft has no text of its own, yet its snapshot needs a document to hang on, so an empty
  // one with this role stands first in the list.
  EXPECT_EQ(draft.meta->role, "snapshot-holder");
  ASSERT_EQ(draft.snapshots.size(), 1u);
  EXPECT_EQ(draft.snapshots[0].text, "Draft text once.");

  const ImportNode& part = tree.nodes[1];
  // The folder's holder comes before the scene, in the place where its own text would be.
  ASSERT_EQ(part.children.size(), 2u);
  EXPECT_EQ(part.children[0].title, "Part");
  ASSERT_TRUE(part.children[0].meta);
  EXPECT_EQ(part.children[0].meta->role, "snapshot-holder");
  ASSERT_EQ(part.children[0].snapshots.size(), 1u);
  const ImportNode& scene = part.children[1];
  EXPECT_EQ(scene.text, "Now.");
  // The scene has text, so it gets no role, and with nothing else to record its meta stays unset.
  EXPECT_FALSE(scene.meta);
  ASSERT_EQ(scene.snapshots.size(), 1u);
  EXPECT_EQ(scene.snapshots[0].title, "Before the cut");
  // The index gives 15:16:17 at +0200 and the file name the same time at -0200; the value expected
  // is the one from the index.
  EXPECT_EQ(scene.snapshots[0].at, 1557148577000);
  EXPECT_EQ(scene.snapshots[0].text, "Then.");

  const ImportNode& recovered = tree.nodes[2];
  EXPECT_EQ(recovered.title, "Fichiers récupérés");
  ASSERT_EQ(recovered.children.size(), 1u);
  EXPECT_EQ(recovered.children[0].title, "");
  ASSERT_TRUE(recovered.children[0].meta);
  // The lost document has snapshots but no content file, so it is an empty holder as well.
  EXPECT_EQ(recovered.children[0].meta->role, "snapshot-holder");
  ASSERT_EQ(recovered.children[0].snapshots.size(), 1u);
  EXPECT_EQ(recovered.children[0].snapshots[0].text, "A lost scene.");
}

TEST(ScrivSnapshots, AnIndexThatIsNotXmlMakesTheProjectUnreadable) {
  std::vector<ScrivFile> files = projectWithSnapshots();
  // Replaces the scene's "index.xml" with one whose elements are left open. The error from the XML
  // parser must come through scrivTree() as it is, so the message still starts with the parser's
  // own text.
  files[2].text = "<SnapshotIndexes><Snapshot>";
  auto read = scrivTree(files);
  ASSERT_FALSE(read.isOk());
  EXPECT_TRUE(read.status().message().starts_with(kXmlUnclosed)) << read.status().toString();
}

// Three project files share a depth and the fourth lies one segment deeper. That one has the
// latest date of all and still loses, because depth is compared before the date.
TEST(ScrivSnapshots, AmongEqualProjectFilesTheLastModifiedWins) {
  // Builds a project with a single document whose title tells which file was read.
  auto binder = [](std::string_view modified, std::string_view title) {
    return "<ScrivenerProject Modified=\"" + std::string(modified) +
           "\"><Binder><BinderItem UUID=\"D\" Type=\"DraftFolder\"><Children><BinderItem "
           "UUID=\"A\" Type=\"Text\"><Title>" +
           std::string(title) + "</Title></BinderItem></Children></BinderItem></Binder>" +
           "</ScrivenerProject>";
  };
  std::vector<ScrivFile> files = {
      {"P.scriv/A.scrivx", binder("2019-05-06 15:16:17 +0200", "older")},
      {"P.scriv/B.scrivx", binder("2021-01-01 10:00:00 +0000", "newer")},
      {"P.scriv/C.scrivx", binder("2020-06-01 10:00:00 +0000", "between")},
      {"P.scriv/Backups/Z.scrivx", binder("2030-01-01 10:00:00 +0000", "deeper")},
  };
  auto read = scrivTree(files);
  ASSERT_TRUE(read.isOk() && *read) << read.status().toString();
  // One node shows that the binders were not merged: the other project files are left unread apart
  // from their dates.
  ASSERT_EQ((*read)->tree.nodes.size(), 1u);
  EXPECT_EQ((*read)->tree.nodes[0].title, "newer");

  // A dated project file wins over undated ones.
  files[1].text = binder("", "undated");
  // An empty date and one that cannot be parsed both count as 0, so the file from 2019 is now the
  // latest.
  files[2].text = binder("soon", "undated too");
  read = scrivTree(files);
  ASSERT_TRUE(read.isOk() && *read);
  EXPECT_EQ((*read)->tree.nodes[0].title, "older");
}

}  // namespace
}  // namespace velisk::import
