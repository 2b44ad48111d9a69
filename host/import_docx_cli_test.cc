// `velisk import` on a Word document made here: the preview as JSON, then the
// import into a fresh data folder and its report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../import/test_zip.h"
#include "cli_test_util.h"

namespace velisk::host {
namespace {

std::string run(const std::vector<std::string>& args, int& code) {
  CliRun r = runCli(args);
  code = r.code;
  return r.out + r.err;
}

std::string run(const std::vector<std::string>& args) {
  int code = 0;
  std::string output = run(args, code);
  EXPECT_EQ(code, 0) << output;
  return output;
}

std::string paragraph(std::string_view style, std::string_view runs) {
  std::string p = "<w:p>";
  if (!style.empty()) p += "<w:pPr><w:pStyle w:val=\"" + std::string(style) + "\"/></w:pPr>";
  return p + std::string(runs) + "</w:p>";
}

std::string run(std::string_view text, std::string_view rPr = "") {
  return "<w:r><w:rPr>" + std::string(rPr) + "</w:rPr><w:t xml:space=\"preserve\">" +
         std::string(text) + "</w:t></w:r>";
}

// Two chapters, an italic word, a footnote, an endnote, a comment and a title.
std::string novelDocx() {
  const std::string body =
      paragraph("Heading1", run("One")) +
      paragraph("", run("It was a ") + run("dark", "<w:i/>") + run(" night.") +
                        "<w:r><w:footnoteReference w:id=\"1\"/></w:r>") +
      paragraph("Heading1", run("Two")) +
      paragraph("", run("Then dawn.") + "<w:r><w:endnoteReference w:id=\"1\"/></w:r>" +
                        "<w:r><w:commentReference w:id=\"0\"/></w:r>");
  const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  return import::testing::makeZip({
      {"word/document.xml", "<w:document " + w + "><w:body>" + body + "</w:body></w:document>"},
      {"word/styles.xml", "<w:styles " + w +
                              "><w:style w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
                              "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style></w:styles>"},
      {"word/footnotes.xml", "<w:footnotes " + w + "><w:footnote w:id=\"1\"><w:p>" +
                                 run("A note.") + "</w:p></w:footnote></w:footnotes>"},
      {"word/endnotes.xml", "<w:endnotes " + w + "><w:endnote w:id=\"1\"><w:p>" +
                                run("An end note.") + "</w:p></w:endnote></w:endnotes>"},
      {"word/comments.xml", "<w:comments " + w + "><w:comment w:id=\"0\" w:author=\"Ed\"><w:p>" +
                                run("Cut?") + "</w:p></w:comment></w:comments>"},
      {"docProps/core.xml",
       "<cp:coreProperties xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
       "<dc:title>The Night</dc:title></cp:coreProperties>"},
  });
}

TEST(ImportDocxCommand, PreviewsAsJsonAndImportsWithItsReport) {
  TempFolder folder{"velisk-docx"};
  ASSERT_FALSE(folder.path.empty());
  const std::string file = folder.path + "/novel.docx";
  std::ofstream(file, std::ios::binary) << novelDocx();

  const nlohmann::json preview =
      nlohmann::json::parse(run({"import", file, "--preview", "--json"}));
  EXPECT_EQ(preview["kind"], "docx");
  EXPECT_EQ(preview["name"], "The Night");
  // The comments section closing the import belongs to the doc that calls
  // the comments: it is no chapter of its own.
  EXPECT_EQ(preview["titles"], nlohmann::json::array({"One", "Two"}));
  EXPECT_EQ(preview["docCount"], 2);

  // --markdown: the import Markdown the reader wrote.
  EXPECT_EQ(run({"import", file, "--markdown"}),
            "# One\n\nIt was a *dark* night.[^1]\n\n# Two\n\nThen dawn.[^2][^c0]\n\n"
            "[^1]: A note.\n\n[^2]: An end note.\n\n# Commentaires\n[^c0]: [Ed] Cut?\n");

  const std::string data = folder.path + "/data";
  const nlohmann::json imported =
      nlohmann::json::parse(run({"import", file, "--data-dir", data, "--json"}));
  // The words placed are the words the preview announced.
  EXPECT_EQ(imported[0]["words"], preview["wordCount"]);
  const std::string report = imported.dump();
  for (const char* key : {"import_report_footnotes_carried", "import_report_endnotes_carried",
                          "import_report_comments_carried"}) {
    EXPECT_NE(report.find(key), std::string::npos) << key << " in " << report;
  }

  // Not a docx: the archive holds no document part.
  const std::string empty = folder.path + "/empty.docx";
  std::ofstream(empty, std::ios::binary) << import::testing::makeZip({{"a.txt", "x"}});
  int code = 0;
  const std::string failed = run({"import", empty, "--preview", "--json"}, code);
  EXPECT_NE(code, 0);
  EXPECT_NE(failed.find("not a valid .docx"), std::string::npos) << failed;
}

}  // namespace
}  // namespace velisk::host
