// A project's files to a tree: placement of the Draft, the other folders and
// the Trash, a folder's own text, meta, footnotes across documents, the
// recovered documents, and the shared fixture projects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "import/scriv.h"

namespace velisk::import {
namespace {

namespace fs = std::filesystem;

// Wraps a body in a minimal RTF document, so that a test shows just the part it is about.
std::string rtf(std::string_view body) { return "{\\rtf1\\ansi " + std::string(body) + "}"; }

// Each item covers one case: a scene whose binder id "s1" differs in case from its folder "S1", a
// text item with a child, an empty Research folder, a trashed text, and the files of ORPHAN, which
// the binder does not list. The second project lies one segment deeper and must not be chosen.
std::vector<ScrivFile> smallProject() {
  return {
      {"Novel.scriv/Novel.scrivx", R"(<ScrivenerProject><Binder>
  <BinderItem UUID="D" Type="DraftFolder"><Title>Draft</Title><Children>
    <BinderItem UUID="C1" Type="Folder"><Title>Chapter One</Title><Children>
      <BinderItem UUID="s1" Type="Text"><Title>Scene A</Title>
        <MetaData><LabelID>1</LabelID></MetaData></BinderItem>
    </Children></BinderItem>
    <BinderItem UUID="T1" Type="Text"><Title>Parent text</Title><Children>
      <BinderItem UUID="S2" Type="Text"><Title>Scene B</Title></BinderItem>
    </Children></BinderItem>
  </Children></BinderItem>
  <BinderItem UUID="R" Type="ResearchFolder"><Title>Research</Title></BinderItem>
  <BinderItem UUID="X" Type="TrashFolder"><Title>Trash</Title><Children>
    <BinderItem UUID="G" Type="Text"><Title>Gone</Title></BinderItem>
  </Children></BinderItem>
</Binder><LabelSettings><Labels><Label ID="1">Chapter</Label></Labels></LabelSettings>
</ScrivenerProject>)"},
      {"Novel.scriv/Files/Data/S1/content.rtf", rtf("One{\\footnote first}.")},
      {"Novel.scriv/Files/Data/S1/synopsis.txt", "Where it starts."},
      {"Novel.scriv/Files/Data/T1/content.rtf", rtf("Own text.")},
      {"Novel.scriv/Files/Data/S2/content.rtf", rtf("Two{\\footnote second}.")},
      {"Novel.scriv/Files/Data/S2/notes.rtf", rtf("remember")},
      {"Novel.scriv/Files/Data/ORPHAN/content.rtf", rtf("Lost words.")},
      {"Novel.scriv/Files/Data/G/content.rtf", rtf("Trashed.")},
      {"Other/Old.scriv/Old.scrivx", "<Binder/>"},
  };
}

TEST(ScrivProject, PlacementMetaFootnotesRecovered) {
  auto read = scrivTree(smallProject());
  ASSERT_TRUE(read.isOk()) << read.status().toString();
  ASSERT_TRUE(*read);
  const ImportTree& tree = (*read)->tree;
  // Shows which project was chosen: "Novel.scriv/Novel.scrivx" has 2 segments and
  // "Other/Old.scriv/Old.scrivx" has 3.
  EXPECT_EQ((*read)->name, "Novel");
  ASSERT_EQ(tree.nodes.size(), 4u);  // two Draft items, Research, Recovered Files
  const ImportNode& chapter = tree.nodes[0];
  EXPECT_TRUE(chapter.isFolder());
  EXPECT_EQ(chapter.title, "Chapter One");
  const ImportNode& scene = chapter.children.at(0);
  EXPECT_EQ(scene.text, "One[^1].\n\n[^1]: first");
  ASSERT_TRUE(scene.meta);
  // Label id 1 is resolved to its title through the project's label settings.
  EXPECT_EQ(scene.meta->label, "Chapter");
  EXPECT_EQ(scene.meta->synopsis, "Where it starts.");

  const ImportNode& parent = tree.nodes[1];
  // The binder gives this item the type "Text", yet it becomes a folder because it has a child;
  // its own text moves into the first child.
  ASSERT_TRUE(parent.isFolder());
  ASSERT_EQ(parent.children.size(), 2u);
  EXPECT_EQ(parent.children[0].title, "Parent text");
  EXPECT_EQ(parent.children[0].text, "Own text.");
  // The footnote is number 2 because numbering runs on from Scene A. The document note stands
  // between the text and the footnote definitions.
  EXPECT_EQ(parent.children[1].text, "Two[^2].\n\n%%remember%%\n\n[^2]: second");

  EXPECT_EQ(tree.nodes[2].title, "Research");
  EXPECT_EQ(tree.nodes[3].title, "Recovered Files");
  ASSERT_EQ(tree.nodes[3].children.size(), 1u);
  // The title is empty because the files hold no title for a document that the binder does not
  // list.
  EXPECT_EQ(tree.nodes[3].children[0].title, "");
  EXPECT_EQ(tree.nodes[3].children[0].text, "Lost words.");
  EXPECT_EQ((*read)->recovered, 1);

  // The Trash folder itself is gone from the result; its one child lies directly in the list.
  ASSERT_EQ(tree.trashed.size(), 1u);
  EXPECT_EQ(tree.trashed[0].text, "Trashed.");
}

// Covers three uses of a comment: c1 is linked from the text and becomes a note at that place, c2
// is linked from nowhere and goes to the end, and f1 is marked as a footnote. The comments of A
// lie in "Files/Data/A/" and those of B in "Files/Docs/", so both layouts are read.
TEST(ScrivProject, CommentsAsNotesAndFootnotes) {
  std::vector<ScrivFile> files = {
      {"P.scriv/P.scrivx", R"(<Binder><BinderItem UUID="D" Type="DraftFolder"><Children>
        <BinderItem UUID="A" Type="Text"><Title>One</Title></BinderItem>
        <BinderItem UUID="B" Type="Text"><Title>Two</Title></BinderItem>
        </Children></BinderItem></Binder>)"},
      {"P.scriv/Files/Data/A/content.rtf",
       rtf(R"(A {\field{\*\fldinst HYPERLINK "scrivcmt://c1"}{\fldrslt word}} here.)")},
      {"P.scriv/Files/Data/A/content.comments",
       R"(<Comments><Comment ID="c1"><![CDATA[{\rtf1 Check  this}]]></Comment>
          <Comment ID="c2">Left &amp; over</Comment></Comments>)"},
      {"P.scriv/Files/Data/B/content.rtf",
       rtf(R"(B {\field{\*\fldinst HYPERLINK "scrivcmt://f1"}{\fldrslt end}}.)")},
      {"P.scriv/Files/Docs/B.comments",
       R"(<Comments><Comment ID="f1" Footnote="YES">A linked note</Comment></Comments>)"},
  };
  auto read = scrivTree(files);
  ASSERT_TRUE(read.isOk() && *read) << read.status().toString();
  const ImportTree& tree = (*read)->tree;
  ASSERT_EQ(tree.nodes.size(), 2u);
  // The run of two blanks in "Check  this" comes out as one, and "&amp;" as a plain "&".
  EXPECT_EQ(tree.nodes[0].text, "A word %%Check this%% here.\n\n%%Left & over%%");
  EXPECT_EQ(tree.nodes[1].text, "B end[^1].\n\n[^1]: A linked note");
}

// Separates the two outcomes: files without a project are no error and give an empty optional,
// while a binder item without UUID is an error.
TEST(ScrivProject, NoProjectAndFailures) {
  auto none = scrivTree({{"a.rtf", "{\\rtf1 x}"}});
  ASSERT_TRUE(none.isOk());
  EXPECT_FALSE(*none);
  auto noUuid = scrivTree({{"p.scrivx",
                            "<Binder><BinderItem Type=\"Folder\"><Children><BinderItem/></Children>"
                            "</BinderItem></Binder>"}});
  EXPECT_FALSE(noUuid.isOk());
  // Matches the message up to the parent's id, which is left open.
  EXPECT_NE(noUuid.status().message().find("binder item without UUID under"), std::string::npos);
}

// Empty when the variable is not set, which the test below takes as a reason to skip.
std::string fixtures() {
  const char* shared = std::getenv("VELISK_SHARED");
  return shared ? std::string(shared) + "/fixtures" : "";
}

// Reads a folder from disk into the form scrivTree() takes. Paths are relative to the folder's
// parent, so they begin with "Quarto.scriv/"; the project folder and the project name are both
// found from that segment.
std::vector<ScrivFile> filesOf(const std::string& folder) {
  std::vector<ScrivFile> files;
  fs::path root = fs::path(folder).parent_path();
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Binary mode keeps the bytes as they are on disk, without line-end conversion on platforms
    // that do it.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // generic_string() writes "/" on all platforms, and the path code under test splits on nothing
    // else.
    files.push_back({fs::relative(entry.path(), root).generic_string(), text.str()});
  }
  return files;
}

TEST(ScrivProject, FixtureProjects) {
  // Skips instead of failing, so the suite still runs on a machine without the fixtures.
  if (fixtures().empty() || !fs::exists(fixtures() + "/scrivener")) {
    GTEST_SKIP() << "the shared fixtures are absent (VELISK_SHARED not set)";
  }
  auto quarto = scrivTree(filesOf(fixtures() + "/scrivener/Quarto.scriv"));
  ASSERT_TRUE(quarto.isOk() && *quarto) << quarto.status().toString();
  const ImportTree& tree = (*quarto)->tree;
  EXPECT_EQ((*quarto)->name, "Quarto");
  // The Manuscript's items first, then the top-level items beside it.
  ASSERT_GE(tree.nodes.size(), 2u);
  EXPECT_EQ(tree.nodes[0].title, "Abstract");
  bool research = false;
  // Looks through the whole list, since the position of Research among the other top-level items
  // is not part of the check.
  for (const ImportNode& node : tree.nodes) research = research || node.title == "Research";
  EXPECT_TRUE(research);
  // A lower bound, not an exact count: it shows that the binder was walked in depth and leaves the
  // fixture room to change.
  EXPECT_GT(docCount(tree.nodes), 20u);

  auto french = scrivTree(filesOf(fixtures() + "/scrivener/test-init.scriv"));
  ASSERT_TRUE(french.isOk() && *french) << french.status().toString();
  // The name comes from the folder "test-init.scriv", tidied by titleFromFileName().
  EXPECT_EQ((*french)->name, "Test init");
  EXPECT_GT(docCount((*french)->tree.nodes), 10u);
}

}  // namespace
}  // namespace velisk::import
