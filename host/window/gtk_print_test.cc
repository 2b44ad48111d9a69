// GTK's print operation exports the book to a PDF file (as "Print to File"
// does) whose pages read, page by page, as those of the print PDF.
#include "gtk_print.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <future>

#include "base/program_test_util.h"
#include "host/font_files.h"
#include "model/project_model.h"
#include "session_test_util.h"

namespace velisk::host {
namespace {

namespace fs = std::filesystem;

using testing::hasProgram;
using testing::programOutput;

// Builds one small manuscript per language, sends it through two routes to a PDF, and compares the
// text read back from both files. One route is `writePrintPdf`, whose bytes are saved directly;
// the other is `PrintPages::prepare` followed by `runPrintOperation` in export mode, driven by a
// GLib main loop until its callback answers. A second test sends bad parameters through a
// `DialogRouter` on the core loop and expects an error reply.
std::unique_ptr<model::ProjectModel> book(const std::string& language) {
  auto m = model::ProjectModel::create();
  (void)m->setTitle(m->rootId(), "Harbour Lights");
  model::MetaPatch meta;
  meta.author = std::optional<std::string>("Ann Writer");
  meta.language = std::optional<std::string>(language);
  (void)m->setMeta(m->rootId(), meta);
  for (int c = 0; c < 2; ++c) {
    std::string folder = *m->addFolder(m->rootId(), "Tide " + std::to_string(c + 1));
    std::u16string text;
    for (int p = 0; p < 40; ++p)
      text +=
          u"The boats came in at dusk and *nobody* spoke of the storm that had passed, not "
          u"the harbour master nor the women mending nets along the quay.\n";
    (void)m->addDoc(folder, "", text);
  }
  return m;
}

// pdftotext ends each page with a form feed, so comparing two of these strings compares the page
// breaks as well as the words. The final "-" sends the text to standard output.
std::string pdfText(const fs::path& file) {
  return programOutput("pdftotext -enc UTF-8 '" + file.string() + "' -");
}

TEST(PrintDialog, ExportedPagesAreThePrintPdfsPages) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display for GTK";
  if (!hasProgram("pdftotext") || !hasProgram("pdfinfo"))
    GTEST_SKIP() << "pdftotext or pdfinfo (poppler-utils) is not installed";
  struct Case {
    std::string language, paper;  // as pdfinfo gives it
  };
  // pdfinfo gives sizes in points, 72 to the inch: letter is 8.5 x 11 in, so 612 x 792, and A4 is
  // 210 x 297 mm, so 210 / 25.4 * 72 = 595.276 wide.
  for (const Case& c : {Case{"en", "612 x 792"}, Case{"fr", "595.276 x 841.89"}}) {
    auto model = book(c.language);
    exporter::PrintRequest request;
    request.fonts = embeddedFontReader();
    Result<std::string> direct = exporter::writePrintPdf(*model->toProject(), request);
    ASSERT_TRUE(direct.isOk()) << direct.status().message();
    fs::path folder =
        fs::temp_directory_path() / ("velisk-print-dialog-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before pdftotext opens it.
    std::ofstream(folder / "direct.pdf", std::ios::binary) << *direct;

    auto pages = exporter::PrintPages::prepare(*model->toProject(), request);
    ASSERT_TRUE(pages.isOk()) << pages.status().message();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::optional<Result<PrintOutcome>> outcome;
    PrintTarget target{GTK_PRINT_OPERATION_ACTION_EXPORT, (folder / "dialog.pdf").string(),
                       "harbour-lights", folder.string()};
    runPrintOperation(nullptr, std::move(*pages), target, [&](Result<PrintOutcome> result) {
      outcome = std::move(result);
      g_main_loop_quit(loop);
    });
    // The callback may already have run inside `runPrintOperation`. Its quit would then have come
    // before the loop started and be lost, so running the loop now would wait forever.
    if (!outcome) g_main_loop_run(loop);
    g_main_loop_unref(loop);
    ASSERT_TRUE(outcome && outcome->isOk())
        << (outcome ? outcome->status().message() : "no answer");
    EXPECT_EQ((*outcome)->outcome, "printed");

    std::string expected = pdfText(folder / "direct.pdf");
    std::string printed = pdfText(folder / "dialog.pdf");
    std::string info = programOutput("pdfinfo '" + (folder / "dialog.pdf").string() + "'");
    fs::remove_all(folder);
    // Two empty outputs would compare equal below, so this first proves that the reference text
    // holds the author, the title and a page numbered 3.
    ASSERT_NE(expected.find("Ann Writer / Harbour Lights 3"), std::string::npos) << expected;
    EXPECT_EQ(printed, expected) << c.language;
    EXPECT_NE(info.find(c.paper), std::string::npos) << "the book's paper\n" << info;
  }
}

// "export.print" refuses before any dialog opens when its params are wrong.
class PrintDialogMethod : public SessionTest {};

TEST_F(PrintDialogMethod, RefusesBeforeTheDialog) {
  DialogRouter router(&session_->dispatcher(), nullptr, &session_->fileAccess());
  addPrintDialog(router, nullptr, session_.get());
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json{{"content", "poem"}}, ""},  // no such content
      {Json{{"content", 3}}, ""},       // content: not a string
  };
  for (const auto& [params, text] : cases) {
    std::promise<std::string> reply;
    // The router is called on the core loop, while `get()` below holds the test thread until the
    // answer arrives, so the cases run one after another.
    session_->core().post([&] {
      router.handle(Json{{"id", 1}, {"m", "export.print"}, {"p", params}}.dump(),
                    [&](std::string answer) { reply.set_value(std::move(answer)); });
    });
    Json answer = Json::parse(reply.get_future().get());
    EXPECT_EQ(answer["e"]["code"], "InvalidArgument") << answer.dump();
    if (!text.empty()) {
      EXPECT_EQ(answer["e"]["text"], text) << answer.dump();
    }
  }
}

}  // namespace
}  // namespace velisk::host
