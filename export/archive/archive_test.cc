// The tree archive: names, entries, side files, the backup README and the ZIP.
#include "export/archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "export/zip_writer.h"
#include "model/markup.h"
#include "testing/fixture_box.h"

namespace velisk::exporter {
namespace {

// Checks the archive from single file names up to the finished ZIP, using a prepared box or small
// models built on the spot. Each project is turned into entries, which are then looked up by path
// for their content or listed in order for their names. The annotation test goes the other way and
// rebuilds the stored text from the stripped files' notes. The ZIP test compares two runs byte for
// byte, then hands the result to the system's unzip where there is one.
std::map<std::string, std::string> byPath(const std::vector<ArchiveEntry>& entries) {
  std::map<std::string, std::string> out;
  for (const ArchiveEntry& entry : entries) out[entry.path] = entry.text;
  return out;
}

// Keeps order and duplicates, both of which a map by path would hide.
std::vector<std::string> pathsOf(const std::vector<ArchiveEntry>& entries) {
  std::vector<std::string> out;
  for (const ArchiveEntry& entry : entries) out.push_back(entry.path);
  return out;
}

// Ill-formed bytes turn into U+FFFD on the way through UTF-16, so only valid text comes back
// unchanged. Text that really contains U+FFFD still passes.
bool validUtf8(std::string_view text) {
  return model::utf16ToUtf8(model::utf8ToUtf16(text)) == text;
}

TEST(SafeTitleTest, Table) {
  struct Case {
    std::string title, expected;
  };
  // The bytes ED A0 80 would encode a surrogate, which UTF-8 forbids, and each of them yields its
  // own U+FFFD. The override U+202E is replaced, while the mark U+200F stays.
  const Case cases[] = {
      {"a/b: c?", "a-b- c-"},
      {"?", "sans-titre"},
      {"", "sans-titre"},
      {"   \t ", "sans-titre"},
      {"\\/:*?\"<>|", "sans-titre"},
      {"  Two   words\nand\ttabs ", "Two words and tabs"},
      {"Été à Paris", "Été à Paris"},
      {"bell\x07here", "bell-here"},
      {"evil\u202Edm.exe", "evil-dm.exe"},
      {"שלום\u200F", "שלום\u200F"},
      {"..", ".."},
      {"lone \xED\xA0\x80 surrogate", "lone \uFFFD\uFFFD\uFFFD surrogate"},
  };
  for (const Case& c : cases) EXPECT_EQ(safeTitle(c.title), c.expected) << c.title;
  // Long titles are cut at a character boundary.
  std::string longTitle;
  // Makes 200 bytes, of which 60 whole characters fit into the limit of 120.
  for (int i = 0; i < 100; ++i) longTitle += "é";
  EXPECT_EQ(safeTitle(longTitle).size(), 120u);
  EXPECT_TRUE(validUtf8(safeTitle(longTitle + "x")));
}

TEST(SafeTitleTest, PositionsHaveAtLeastTwoDigits) {
  EXPECT_EQ(childName(1, "Arrival"), "01 Arrival");
  EXPECT_EQ(childName(10, "x"), "10 x");
  EXPECT_EQ(childName(100, "?"), "100 sans-titre");
}

TEST(ArchiveTest, FixtureBoxEntries) {
  testing::FixtureBox box = testing::makeFixtureBox();
  std::vector<ArchiveEntry> entries = archiveEntries(*box.model->toProject());
  // Documents come first in tree order, then the inbox, then the side files; the numbering starts
  // again in each folder.
  EXPECT_EQ(pathsOf(entries),
            (std::vector<std::string>{"01 Arrival/01 The station.md", "01 Arrival/02 sans-titre.md",
                                      "02 Part 1/01 a-b- c-.md", "02 Part 1/02 sans-titre.md",
                                      "03 Epilogue.md", "inbox/01 Idea.md", "book-style.json",
                                      "book.json", "annotations.json"}));
  auto files = byPath(entries);
  EXPECT_EQ(files["01 Arrival/01 The station.md"],
            "# The station\n\nShe stepped *down*.\nThe train left. **loud**\n");
  EXPECT_EQ(files["01 Arrival/02 sans-titre.md"], "No title here [^1].\n\n[^1]: A note.\n");
  // The heading keeps the real title where the path has the cleaned one.
  EXPECT_EQ(files["02 Part 1/01 a-b- c-.md"], "# a/b: c?\n\nText with a note.\n");
  // An empty scene still has its heading, the blank line and the closing line end, hence three
  // line ends.
  EXPECT_EQ(files["02 Part 1/02 sans-titre.md"], "# ?\n\n\n");
  EXPECT_EQ(files["inbox/01 Idea.md"], "# Idea\n\nA loose idea\n");
  EXPECT_EQ(files["book.json"], "{\n  \"author\": \"Ann Écrivain\"\n}\n");
  EXPECT_EQ(files["book-style.json"], "{\n  \"fontSize\": 11.5,\n  \"template\": \"classic\"\n}\n");
}

// Every note and synopsis the Markdown files leave out is in annotations.json,
// and putting the notes back gives the stored text exactly.
TEST(ArchiveTest, AnnotationsKeepNotesSynopsesAndTitles) {
  testing::FixtureBox box = testing::makeFixtureBox();
  model::ProjectPtr project = box.model->toProject();
  auto files = byPath(archiveEntries(*project));
  nlohmann::json side = nlohmann::json::parse(files["annotations.json"]);
  EXPECT_EQ(side["version"], 1);
  std::map<std::string, nlohmann::json> nodes;
  for (const auto& node : side["nodes"]) nodes[node["path"]] = node;
  // The empty path stands for the manuscript itself, which has no file of its own.
  EXPECT_EQ(nodes[""]["title"], "My Novel");
  EXPECT_EQ(nodes["01 Arrival/"]["synopsis"], "She comes home.");
  // The file name holds a substitute, so the empty title has to be recorded to be recoverable.
  EXPECT_EQ(nodes["01 Arrival/02 sans-titre.md"]["title"], "");
  EXPECT_EQ(nodes["02 Part 1/02 sans-titre.md"]["title"], "?");
  EXPECT_FALSE(nodes.count("03 Epilogue.md"));  // nothing to add for it

  const std::pair<std::string, std::string> withNotes[] = {
      {"01 Arrival/01 The station.md", box.station},
      {"02 Part 1/01 a-b- c-.md", box.slash},
      {"inbox/01 Idea.md", box.idea}};
  for (const auto& [path, id] : withNotes) {
    const std::u16string stored = project->node(id)->content;
    std::u16string text = model::stripNotes(stored);
    std::size_t inserted = 0;
    for (const auto& note : nodes[path]["notes"]) {
      std::u16string piece = model::utf8ToUtf16(note["text"].get<std::string>());
      // Recorded offsets count from the text without notes, so the lengths already put back are
      // added: notes of 5 units at 1 and 2 go in at 1 and 2 + 5 = 7. Both sides count in UTF-16
      // units.
      text.insert(note["at"].get<std::size_t>() + inserted, piece);
      inserted += piece.size();
    }
    EXPECT_EQ(text, stored) << path;
  }
}

TEST(ArchiveTest, NoSideFilesWithoutAuthorStyleOrAnnotations) {
  auto m = model::ProjectModel::create();
  (void)m->addDoc(m->rootId(), "Only", u"Plain text.");
  model::MetaPatch blankAuthor;
  // Three spaces are set but trim to nothing, so no book.json may appear.
  blankAuthor.author = std::optional<std::string>("   ");
  (void)m->setMeta(m->rootId(), blankAuthor);
  std::vector<ArchiveEntry> entries = archiveEntries(*m->toProject());
  // "01 Only" already gives back the title, and the root has its default one, so there is nothing
  // to annotate either.
  EXPECT_EQ(pathsOf(entries), (std::vector<std::string>{"01 Only.md"}));
}

TEST(ArchiveTest, EmptyFoldersLeaveNoEntryAndTenthChildIsTen) {
  auto m = model::ProjectModel::create();
  std::string folder = *m->addFolder(m->rootId(), "Chapter");
  for (int i = 1; i <= 10; ++i) (void)m->addDoc(folder, "S" + std::to_string(i), u"x");
  (void)m->addFolder(m->rootId(), "Empty");
  std::vector<std::string> paths = pathsOf(archiveEntries(*m->toProject()));
  // Exactly ten paths shows two things: the folder "Empty" left no entry, and no side file was
  // added.
  ASSERT_EQ(paths.size(), 10u);
  EXPECT_EQ(paths[9], "01 Chapter/10 S10.md");
}

TEST(ArchiveTest, HostileTitlesStayInsideTheArchiveAndValid) {
  auto m = model::ProjectModel::create();
  (void)m->setTitle(m->rootId(), "Bad \"<&>\" \u202E title");
  std::string f = *m->addFolder(m->rootId(), "../../etc");
  (void)m->addDoc(f, "line\nbreak \x01 \u202E", u"lone \xD800 surrogate \u202E rtl");
  for (const ArchiveEntry& entry : archiveEntries(*m->toProject())) {
    EXPECT_TRUE(validUtf8(entry.path)) << entry.path;
    EXPECT_TRUE(validUtf8(entry.text)) << entry.path;
    if (entry.path.ends_with(".md")) {
      // The first ".." sits at index 3, right after "01 ", so it is part of a longer name and not
      // a path component.
      EXPECT_EQ(entry.path.find(".."), 3u) << "the prefix keeps it a child: " << entry.path;
      // In the folder name the slashes become dashes. In the scene name the line break becomes a
      // space, and the control and the override one dash each.
      EXPECT_EQ(entry.path, "01 ..-..-etc/01 line break - -.md");
      // The heading loses only its line break; the control and the override stay, because they are
      // content here and not part of a path.
      EXPECT_EQ(entry.text.substr(0, entry.text.find('\n')), "# line break \x01 \u202E");
    }
  }
}

TEST(ArchiveTest, BackupReadme) {
  EXPECT_EQ(backupReadme("My Novel", {2026, 3, 9}, 1),
            "# My Novel — backup 2026-03-09\n\n"
            "This is a plain-text backup of your manuscript, made by Velisk on 2026-03-09.\n"
            "1 word.\n\n"
            "You can read it without Velisk. Every chapter and scene is its own file, plain\n"
            "Markdown text, in a folder that mirrors your manuscript's structure — open any\n"
            "file in a text editor, or read the whole thing in any Markdown-aware app.\n\n"
            "To bring this manuscript back into Velisk: unzip this archive, then import the\n"
            "root folder as Markdown.\n");
  testing::FixtureBox box = testing::makeFixtureBox();
  std::vector<ArchiveEntry> entries = backupEntries(*box.model->toProject(), {2027, 1, 2});
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].path, "README.md");
  EXPECT_NE(entries[0].text.find("# My Novel — backup 2027-01-02\n"), std::string::npos);
  // The manuscript's words, notes left out, the inbox not counted.
  EXPECT_NE(entries[0].text.find("\n20 words.\n"), std::string::npos) << entries[0].text;
  // The README is the one entry a backup adds to the plain archive.
  EXPECT_EQ(archiveEntries(*box.model->toProject()).size(), entries.size() - 1);
}

TEST(ZipTest, SameEntriesSameBytesAndUnzipAccepts) {
  testing::FixtureBox box = testing::makeFixtureBox();
  std::vector<ArchiveEntry> entries = archiveEntries(*box.model->toProject());
  Result<std::string> first = zipArchive(entries);
  ASSERT_TRUE(first.isOk()) << first.status().message();
  sleep(1);  // a date taken from the clock would now differ
  Result<std::string> second = zipArchive(entries);
  ASSERT_TRUE(second.isOk());
  EXPECT_EQ(*first, *second);

  // The byte comparison above has already run, so a system without unzip skips only the rest.
  if (std::system("command -v unzip >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "unzip is absent: the archive is not checked by it";
  // The process id keeps test runs going on at the same time out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velisk-zip-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before unzip reads it.
  std::ofstream(dir / "a.zip", std::ios::binary) << *first;
  const std::string quoted = "'" + (dir / "a.zip").string() + "'";
  EXPECT_EQ(std::system(("unzip -tq " + quoted + " >/dev/null").c_str()), 0);
  // Unpacks into the test's own directory, so the cleaned names are also tried on a real file
  // system.
  EXPECT_EQ(std::system(("cd '" + dir.string() + "' && unzip -q a.zip").c_str()), 0);
  std::ifstream scene(dir / "02 Part 1" / "01 a-b- c-.md");
  std::string line;
  std::getline(scene, line);
  EXPECT_EQ(line, "# a/b: c?");
  // The checks after the directory is made are EXPECTs, which do not return on failure, so the
  // clean-up is still reached.
  std::filesystem::remove_all(dir);
}

TEST(ZipTest, EmptyAndRefusedPaths) {
  Result<std::string> empty = writeZip({});
  ASSERT_TRUE(empty.isOk());
  // An archive without files is just the end-of-central-directory record, which takes 22 bytes
  // without a comment.
  EXPECT_EQ(empty->size(), 22u);
  // Two entries with one path are refused even though their contents differ, so neither silently
  // replaces the other.
  EXPECT_EQ(writeZip({{"a.md", "x"}, {"a.md", "y"}}).status().code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(writeZip({{"/abs.md", "x"}}).status().code(), StatusCode::kInvalidArgument);
}

}  // namespace
}  // namespace velisk::exporter
