// import.read, import.place, import.forget over a real session.
#include "host/import_methods.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "session_test_util.h"

namespace velisk::host {
namespace {

class ImportMethodsTest : public SessionTest {
 protected:
  // One entry of the "files" parameter, with the text encoded as readParams expects to decode it.
  Json file(const std::string& path, const std::string& text) {
    return {{"path", path}, {"data", encodeBase64(text)}};
  }
  Json project() { return call("project.full")["project"]; }
};

TEST_F(ImportMethodsTest, ADropIsPreviewedThenPlacedAndUndoneInOneStep) {
  // Has to come before the placing, so that peer 7 hears the progress events checked further down.
  listen(7);
  Json read =
      call("import.read",
           {{"files", {file("novel.txt", "Chapter 1\n\nOne.\n\nChapter 2\n\nTwo more.\n")}}});
  ASSERT_TRUE(read.contains("token")) << read.dump();
  EXPECT_EQ(read["name"], "Novel");
  EXPECT_EQ(read["duplicate"], false);
  EXPECT_EQ(read["preview"]["docCount"], 2);
  EXPECT_EQ(read["preview"]["plainHeadings"], 2);

  Json placed = call("import.place", {{"token", read["token"]}});
  ASSERT_TRUE(placed.contains("folder")) << placed.dump();
  EXPECT_EQ(placed["docs"], 2);
  // "One." gives one word and "Two more." two; the chapter headings are not counted.
  EXPECT_EQ(placed["words"], 3);
  EXPECT_EQ(placed["modeSet"], "novel");
  // Two documents are enough for the reading view, although there are only three words.
  EXPECT_EQ(placed["view"], "read");
  EXPECT_EQ(placed["message"]["key"], "st_imported");
  Json p = project();
  std::string root = p["rootId"];
  ASSERT_EQ(p["nodes"][root]["children"].size(), 1u);  // the seed went to the Trash
  EXPECT_EQ(p["nodes"][root]["children"][0], placed["folder"]);
  bool progressed = false;
  // Other events may have been heard too, so one match anywhere is enough.
  for (const Json& event : heard_[7]) progressed |= event.value("ev", "") == "import.progress";
  EXPECT_TRUE(progressed);

  // The text differs from the first drop; the same name is what makes it a duplicate.
  Json again = call("import.read", {{"files", {file("novel.txt", "Chapter 1\n\nOne.\n")}}});
  EXPECT_EQ(again["duplicate"], true);
  // Only two sources have been read, so 999 was not issued. The lookup fails before anything
  // changes.
  EXPECT_EQ(call("import.place", {{"token", 999}})["error"]["code"], "NotFound");

  // A single undo takes back both documents and their folder, since they were placed in one
  // bracket.
  EXPECT_EQ(call("edit.undo")["done"], true);
  p = project();
  EXPECT_TRUE(p["nodes"][root]["children"].empty());
}

TEST_F(ImportMethodsTest, NothingReadableFailuresAndRefusedPaths) {
  // The explicit length keeps the leading zero byte; without it the string would end there and be
  // empty.
  EXPECT_EQ(call("import.read", {{"files", {file("x.bin", std::string("\0\1\2", 3))}}})["nothing"],
            true);
  EXPECT_EQ(call("import.read", {{"text", "  "}})["nothing"], true);
  Json pasted = call("import.read", {{"text", "Some pasted words."}});
  EXPECT_EQ(pasted["name"], "Pasted");
  Json pages = call("import.read", {{"files", {file("a.pages", "x")}}});
  EXPECT_EQ(pages["kind"], "unsupported");
  EXPECT_EQ(pages["format"], "pages");
  // A refused path comes back as an error, unlike the other cases here, which get a normal answer.
  EXPECT_EQ(call("import.read", {{"path", "/etc/passwd"}})["error"]["code"], "InvalidArgument");
  std::filesystem::create_directories(folder_ + "/empty");
  Json empty = call("import.read", {{"path", folder_ + "/empty"}, {"folder", true}});
  EXPECT_EQ(empty["key"], "st_no_markdown_in_folder") << empty.dump();
  // The name ends in .scriv but the folder holds only an empty "Files", so it gets its own message
  // instead of the one for a folder without Markdown.
  std::filesystem::create_directories(folder_ + "/Old.scriv/Files");
  Json noProject = call("import.read", {{"path", folder_ + "/Old.scriv"}, {"folder", true}});
  EXPECT_EQ(noProject["nothing"], true) << noProject.dump();
  EXPECT_EQ(noProject["key"], "st_not_a_scriv") << noProject.dump();
  // The same outcome must come from a drop, which is read by another function than a path.
  Json droppedNoProject =
      call("import.read", {{"files", {file("Old.scriv/Files/Data/A/content.rtf", "{\\rtf1 x}")}}});
  EXPECT_EQ(droppedNoProject["key"], "st_not_a_scriv") << droppedNoProject.dump();
  Json folder = call("import.read",
                     {{"files", {file("Drafts/a.md", "# A\n\ntext"), file("Drafts/b.md", "b")}}});
  EXPECT_EQ(folder["kind"], "markdown-batch");
  // The batch takes its name from the folder both files share.
  EXPECT_EQ(folder["name"], "Drafts");
}

// Covers the whole life of a split: placing stores it, the restore uses it up, and a second
// restore finds none.
TEST_F(ImportMethodsTest, AScreenplaySplitComesBackAsOneDocument) {
  std::string raw = "INT. KITCHEN - DAY\n\nHello.\n\nEXT. YARD - NIGHT\n\nBye.\n";
  Json read = call("import.read", {{"files", {file("play.fountain", raw)}}});
  Json placed = call("import.place", {{"token", read["token"]}});
  EXPECT_EQ(placed["screenplay"], true);
  Json restored = call("import.notScreenplay");
  ASSERT_TRUE(restored.contains("select")) << restored.dump();
  EXPECT_EQ(restored["message"]["key"], "st_import_not_screenplay");
  Json p = project();
  Json folder = p["nodes"][placed["folder"].get<std::string>()];
  // The scenes made by the split have been replaced by one document in the same folder.
  ASSERT_EQ(folder["children"].size(), 1u);
  // Compared with the full input, so blank lines and scene headings must survive unchanged.
  EXPECT_EQ(p["nodes"][restored["select"].get<std::string>()]["content"], raw);
  EXPECT_EQ(call("import.notScreenplay")["error"]["code"], "NotFound");
}

}  // namespace
}  // namespace velisk::host
