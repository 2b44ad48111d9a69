// The project file: the binder, the settings' names and an item's meta, on
// small projects of our own and on the shared fixture projects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "import/scriv.h"

namespace velisk::import {
namespace {

namespace fs = std::filesystem;

// Parses project files and checks the item tree, the names behind the ids and the meta built from
// both. One small project held as text brings the special cases together: padded, repeated and
// unknown keyword ids, an item known only by ID, a text with children, and a saved search beside a
// plain collection. A second test covers input that must fail, and the last reads larger shared
// projects from disk and is skipped where they are absent.
constexpr std::string_view kProject = R"(<?xml version="1.0"?>
<ScrivenerProject>
  <Binder>
    <BinderItem UUID="D" Type="DraftFolder"><Title>Draft</Title>
      <Children>
        <BinderItem UUID="S1" Type="Text"><Title>Scene </Title>
          <MetaData><LabelID>1</LabelID><StatusID>2</StatusID><IncludeInCompile>No</IncludeInCompile></MetaData>
          <Keywords><KeywordID>7</KeywordID><KeywordID> 7 </KeywordID><KeywordID>99</KeywordID></Keywords>
        </BinderItem>
        <BinderItem UUID="F1" Type="Text"><Title>With subdocs</Title>
          <MetaData><IncludeInCompile>No</IncludeInCompile></MetaData>
          <Children><BinderItem UUID="S2" Type="Text"><Title>Inner</Title></BinderItem></Children>
        </BinderItem>
      </Children>
    </BinderItem>
    <BinderItem ID="R" Type="ResearchFolder"><Title>Research</Title></BinderItem>
    <BinderItem UUID="T" Type="TrashFolder"><Title>Trash</Title></BinderItem>
  </Binder>
  <Collections>
    <Collection><Title>Act One</Title><BinderIDs><BinderID>S2</BinderID></BinderIDs></Collection>
    <Collection Title="Found"><SearchSettings/><BinderIDs><BinderID>S2</BinderID></BinderIDs></Collection>
  </Collections>
  <LabelSettings><Labels><Label ID="1">Chapter</Label></Labels></LabelSettings>
  <StatusSettings><StatusItems><Status ID="2">First Draft</Status></StatusItems></StatusSettings>
  <Keywords><Keyword ID="6"><Title>Parent</Title><Children>
    <Keyword ID="7"><Title> Sea </Title></Keyword></Children></Keyword></Keywords>
</ScrivenerProject>)";

TEST(ScrivBinder, ItemsSettingsAndMeta) {
  auto project = parseScrivx(kProject);
  ASSERT_TRUE(project.isOk()) << project.status().toString();
  ASSERT_EQ(project->items.size(), 3u);
  const ScrivBinderItem& draft = project->items[0];
  EXPECT_EQ(draft.type, "DraftFolder");
  // Research has no UUID attribute, so its uuid is taken from ID.
  EXPECT_EQ(project->items[1].uuid, "R");
  ASSERT_EQ(draft.children.size(), 2u);
  const ScrivBinderItem& scene = draft.children[0];
  // The trailing blank shows that titles are not trimmed.
  EXPECT_EQ(scene.title, "Scene ");
  EXPECT_FALSE(scene.isFolder());
  // Its type is Text; the one child makes it a folder.
  EXPECT_TRUE(draft.children[1].isFolder());

  model::NodeMeta meta = scrivItemMeta(scene, project->settings, "A synopsis.");
  // This project has no Settings element, so the label and status names are found through the
  // fallback to the root.
  EXPECT_EQ(meta.label, "Chapter");
  EXPECT_EQ(meta.status, "First Draft");
  EXPECT_EQ(meta.synopsis, "A synopsis.");
  EXPECT_EQ(meta.includeInCompile, false);
  // Ids "7" and " 7 " both lead to " Sea ", trimmed and kept once, and 99 has no name and is
  // dropped. Keyword 7 sits under keyword 6, so this also needs the descent through Children.
  EXPECT_EQ(meta.keywords, crdt::ValueList{"Sea"});

  // A folder excluded from compile keeps no include-in-compile.
  EXPECT_FALSE(scrivItemMeta(draft.children[1], project->settings, "").includeInCompile);
  // A collection (not a saved search) is a keyword.
  const ScrivBinderItem& inner = draft.children[1].children[0];
  // S2 is listed in "Act One" and in "Found"; the second has SearchSettings and adds nothing.
  EXPECT_EQ(scrivItemMeta(inner, project->settings, "").keywords, crdt::ValueList{"Act One"});
  // Research has no ids and gets no synopsis, so each field must stay unset, not hold an empty
  // value.
  EXPECT_TRUE(scrivItemMeta(project->items[1], project->settings, "").empty());
}

TEST(ScrivBinder, Failures) {
  // Well-formed XML, so the failure comes from the search for the binder and not from the XML
  // parser.
  EXPECT_NE(parseScrivx("<ScrivenerProject/>").status().message().find("no Binder in .scrivx"),
            std::string::npos);
  EXPECT_FALSE(parseScrivx("<ScrivenerProject><Binder>").isOk());
  std::string deep = "<Binder>";
  for (int i = 0; i < kMaxBinderDepth + 2; ++i) deep += "<BinderItem UUID=\"x\"><Children>";
  EXPECT_FALSE(parseScrivx(deep).isOk());
  // A bare Binder root without items is a valid, empty project.
  EXPECT_TRUE(parseScrivx("<Binder/>").isOk());
}

// Gives an empty string when the variable is unset, which the fixture test takes as a reason to
// skip.
std::string fixtures() {
  const char* shared = std::getenv("VELISK_SHARED");
  return shared ? std::string(shared) + "/fixtures" : "";
}

// Counts the item itself and everything below it. A leaf gives 1; the Draft of kProject gives 4:
// itself, S1, F1 and S2.
int countItems(const ScrivBinderItem& item) {
  int n = 1;
  for (const ScrivBinderItem& child : item.children) n += countItems(child);
  return n;
}

TEST(ScrivBinder, FixtureProjects) {
  if (fixtures().empty() || !fs::exists(fixtures() + "/scrivener")) {
    GTEST_SKIP() << "the shared fixtures are absent (VELISK_SHARED not set)";
  }
  struct Case {
    std::string file;
    std::vector<std::pair<std::string, int>> top;  // type and items under it, itself counted
  };
  // The top items are listed in file order, and a count of 1 means an item with nothing under it.
  const Case cases[] = {
      {"Crossref.scriv/Crossref.scrivx",
       {{"Text", 1},
        {"Text", 1},
        {"DraftFolder", 12},
        {"Folder", 1},
        {"ResearchFolder", 2},
        {"TrashFolder", 1}}},
      {"Quarto.scriv/Quarto.scrivx",
       {{"Text", 1},
        {"Text", 1},
        {"Text", 1},
        {"Text", 1},
        {"DraftFolder", 29},
        {"ResearchFolder", 8},
        {"Folder", 17},
        {"TrashFolder", 1}}},
      {"starter.scriv/starter.scrivx",
       {{"DraftFolder", 1}, {"ResearchFolder", 1}, {"TrashFolder", 1}}},
      {"test-init.scriv/test.scrivx",
       {{"DraftFolder", 71}, {"ResearchFolder", 1}, {"TrashFolder", 1}}},
  };
  for (const Case& c : cases) {
    std::ifstream in(fixtures() + "/scrivener/" + c.file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto project = parseScrivx(text.str());
    ASSERT_TRUE(project.isOk()) << c.file << ": " << project.status().toString();
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(project->items.size(), c.top.size()) << c.file;
    for (std::size_t i = 0; i < c.top.size(); ++i) {
      EXPECT_EQ(project->items[i].type, c.top[i].first) << c.file << " " << i;
      EXPECT_EQ(countItems(project->items[i]), c.top[i].second) << c.file << " " << i;
    }
  }
  // The streams and project of the loop are gone after each round, so this file is read and parsed
  // again.
  std::ifstream in(fixtures() + "/scrivener/Quarto.scriv/Quarto.scrivx", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto quarto = parseScrivx(text.str());
  ASSERT_TRUE(quarto.isOk());
  // Index 4 is the DraftFolder in the table above. at() throws if it has fewer than three
  // children, where [] would read past the end.
  const ScrivBinderItem& methods = quarto->items[4].children.at(2);
  EXPECT_EQ(methods.title, "Methods");
  model::NodeMeta meta = scrivItemMeta(methods, quarto->settings, "");
  // These are names and not ids, so the fixture's own label and status settings must have been
  // read as well.
  EXPECT_EQ(meta.label, "Red");
  EXPECT_EQ(meta.status, "Final Draft");
  EXPECT_EQ(quarto->items[0].title, "About this Template");
  EXPECT_EQ(quarto->items[4].title, "Manuscript");
}

}  // namespace
}  // namespace velisk::import
