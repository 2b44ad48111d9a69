// The "fs.*" and "downloads.save" methods through the dispatcher: answers,
// base "data", Base64 bytes and refusals by the policy, as tables of cases.
#include "host/fs_methods.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "host/core_session.h"

namespace velisk::host {
namespace {

namespace fs = std::filesystem;

// Drives the file methods through a Dispatcher against a real temporary tree and compares the JSON
// replies with expected ones. SetUp() builds the tree, a policy over its home folders and the
// dispatcher; call() sends one request and parses the reply, while contents() reads the disk to
// confirm what a reply cannot show. Rows of the large table share one tree, so later rows depend
// on earlier ones. Requests on pipes go through a thread with a time limit, and the last test
// posts its requests to a CoreSession instead of the fixture's dispatcher.
class FsMethodsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. Tests within one process
    // reuse the path, so it is emptied before it is filled.
    root_ = fs::temp_directory_path() / ("velisk-fs-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home/data/boxes");
    fs::create_directories(root_ / "home/Downloads");
    fs::create_directories(root_ / "home/notes/sub");
    fs::create_directories(root_ / "outside");
    fs::create_directories(root_ / "storage/Download");
    std::ofstream(root_ / "home/notes/a.md") << "caf\xc3\xa9";
    // A lone 0xff byte is not valid UTF-8, so fs.readText has to refuse this file while fs.readDir
    // still lists it.
    std::ofstream(root_ / "home/notes/bad.md") << "\xff";
    std::ofstream(root_ / "outside/secret.txt") << "s";
    // The temporary folder may be reached through a symlink. The expected messages contain full
    // paths, so the resolved form is used, and it can only be taken once the folder exists.
    base_ = fs::canonical(root_).string();
    policy_ = std::make_unique<FileAccessPolicy>(
        FileAccessRoots{base_ + "/home/data", base_ + "/home/Downloads", base_ + "/home"});
    std::string storage = base_ + "/storage";
    // The dispatcher gets a bare pointer to the policy, which the fixture must keep alive. The
    // lookup stands in for the environment and sends downloads.save to storage/Download; it
    // captures the path by value because the local string ends with SetUp().
    addFsMethods(dispatcher_, policy_.get(), base_ + "/home/data",
                 [storage](std::string_view name) -> std::optional<std::string> {
                   if (name == "EXTERNAL_STORAGE") return storage;
                   return std::nullopt;
                 });
  }
  void TearDown() override { fs::remove_all(root_); }

  // The answer to `method` with `params`, "$" in strings standing for base_.
  Json call(const std::string& method, std::string params) {
    // Each pass replaces the first "$" left, so base_ must not contain one itself or the loop
    // would not end.
    for (std::size_t at; (at = params.find('$')) != std::string::npos;) {
      params.replace(at, 1, base_);
    }
    Json request = {{"id", 1}, {"m", method}, {"p", Json::parse(params)}};
    return Json::parse(dispatcher_.handle(request.dump()));
  }

  // Takes a path below base_ with its leading slash. A file that cannot be opened gives an empty
  // string.
  std::string contents(const std::string& path) {
    std::ifstream in(base_ + path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path root_;
  std::string base_;
  std::unique_ptr<FileAccessPolicy> policy_;
  Dispatcher dispatcher_;
};

// Order matters here: the recursive mkdir makes backups/daily, so the plain mkdir after it meets
// an existing folder, and the later write, read and remove rows need that folder. "AAEC" is the
// bytes 0, 1, 2.
TEST_F(FsMethodsTest, AnswersInOrder) {
  struct Case {
    const char* method;
    const char* params;
    const char* result;  // JSON of "r", or the error code with a leading '!'
  } cases[] = {
      {"fs.exists", R"({"path": "boxes", "base": "data"})", "true"},
      {"fs.exists", R"({"path": "none", "base": "data"})", "false"},
      {"fs.mkdir", R"({"path": "backups/daily", "base": "data", "recursive": true})", "{}"},
      {"fs.mkdir", R"({"path": "backups/daily", "base": "data"})", "!IOError"},
      {"fs.mkdir", R"({"path": "x/y", "base": "data"})", "!NotFound"},
      {"fs.write", R"({"path": "backups/daily/a.bin", "base": "data", "data": "AAEC"})", "{}"},
      {"fs.read", R"({"path": "backups/daily/a.bin", "base": "data"})", R"("AAEC")"},
      {"fs.read", R"({"path": "$/home/data/backups/daily/a.bin"})", R"("AAEC")"},
      {"fs.write", R"({"path": "a.bin", "base": "data", "data": "AAE"})", "!InvalidArgument"},
      {"fs.readDir", R"({"path": "", "base": "data"})",
       R"([{"name":"backups","isDirectory":true},{"name":"boxes","isDirectory":true}])"},
      {"fs.readDir", R"({"path": "$/home/notes"})",
       R"([{"name":"a.md","isDirectory":false},{"name":"bad.md","isDirectory":false},)"
       R"({"name":"sub","isDirectory":true}])"},
      {"fs.readText", R"({"path": "$/home/notes/a.md"})", "\"caf\xc3\xa9\""},
      {"fs.readText", R"({"path": "$/home/notes/bad.md"})", "!InvalidArgument"},
      {"fs.readText", R"({"path": "$/home/notes/none.md"})", "!NotFound"},
      {"fs.remove", R"({"path": "backups/daily/a.bin", "base": "data"})", "{}"},
      {"fs.remove", R"({"path": "backups/daily/a.bin", "base": "data"})", "!NotFound"},
      {"fs.remove", R"({"path": "backups", "base": "data", "recursive": true})", "{}"},
      {"fs.write", R"({"path": "$/home/Downloads/r.txt", "data": "aGk="})", "{}"},
      {"fs.write", R"({"path": "$/home/Downloads/r.txt", "data": "aGkh"})", "{}"},
      // refusals
      {"fs.read", R"({"path": "$/outside/secret.txt"})", "!InvalidArgument"},
      {"fs.read", R"({"path": "../outside/secret.txt", "base": "data"})", "!InvalidArgument"},
      {"fs.read", R"({"path": "home/notes/a.md"})", "!InvalidArgument"},
      {"fs.write", R"({"path": "$/home/notes/a.md", "data": "aGk="})", "!InvalidArgument"},
      {"fs.remove", R"({"path": "", "base": "data", "recursive": true})", "!InvalidArgument"},
      {"fs.read", R"({"path": "a", "base": "cache"})", "!InvalidArgument"},
      {"fs.read", R"({})", "!InvalidArgument"},
      {"downloads.save", R"({"filename": "notes/../report.docx", "data": "aGk="})",
       R"("report.docx")"},
      {"downloads.save", R"({"filename": "report.docx", "data": "aGk="})", R"("report (1).docx")"},
      {"downloads.save", R"({"filename": "report.docx", "data": "aGk"})", "!InvalidArgument"},
  };
  for (const Case& c : cases) {
    Json answer = call(c.method, c.params);
    SCOPED_TRACE(std::string(c.method) + " " + c.params);
    // No JSON text starts with "!", so the mark cannot be confused with an expected result.
    if (c.result[0] == '!') {
      // Stops the whole test on a mismatch, since the following rows build on this one.
      ASSERT_TRUE(answer.contains("e")) << answer.dump();
      EXPECT_EQ(answer["e"]["code"], std::string(c.result + 1));
    } else {
      ASSERT_TRUE(answer.contains("r")) << answer.dump();
      // Comparing parsed values ignores the order of object members but not of array elements, so
      // fs.readDir must list names in the order shown.
      EXPECT_EQ(answer["r"], Json::parse(c.result));
    }
  }
  // "aGk=" is "hi" and "aGkh" is "hi!", so the second write must have won.
  EXPECT_EQ(contents("/home/Downloads/r.txt"), "hi!");  // replaced
  EXPECT_EQ(contents("/storage/Download/report (1).docx"), "hi");
  EXPECT_FALSE(fs::exists(root_ / "home/data/backups"));
}

TEST_F(FsMethodsTest, RefusalNamesThePathAndTouchesNothing) {
  // The link lies inside the allowed data folder and leads out of it. The path looks permitted as
  // text, so a refusal requires following the link.
  fs::create_symlink(root_ / "outside", root_ / "home/data/out");
  Json answer = call("fs.write", R"({"path": "out/new.txt", "base": "data", "data": "aGk="})");
  // The message gives the path as requested through the link, not the place it leads to.
  EXPECT_EQ(answer["e"]["text"], "not allowed: " + base_ + "/home/data/out/new.txt");
  EXPECT_FALSE(fs::exists(root_ / "outside/new.txt"));
  answer = call("fs.remove", R"({"path": "out/secret.txt", "base": "data"})");
  EXPECT_EQ(answer["e"]["code"], "InvalidArgument");
  EXPECT_TRUE(fs::exists(root_ / "outside/secret.txt"));
}

// Answers `request` on a thread of its own, or "hung" when no answer comes
// within a few seconds (the thread is then left blocked).
std::string answerWithin(Dispatcher& dispatcher, Json request) {
  // Shared with the thread, because after a timeout this function returns while the thread may
  // still need the promise.
  auto answer = std::make_shared<std::promise<std::string>>();
  std::future<std::string> answered = answer->get_future();
  std::thread([&dispatcher, answer, text = request.dump()] {
    answer->set_value(dispatcher.handle(text));
  }).detach();
  // A future taken from a promise does not wait when destroyed, so returning here does not block
  // behind the stuck thread.
  if (answered.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return "hung";
  return answered.get();
}

TEST_F(FsMethodsTest, OnlyRegularFilesAreReadOrWritten) {
  // Opening a pipe for reading normally blocks until a writer appears, so a method that opened it
  // before checking its type could hang.
  ASSERT_EQ(::mkfifo((base_ + "/home/notes/pipe.md").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((base_ + "/home/Downloads/pipe.txt").c_str(), 0600), 0);
  // Sparse: larger than reads allow, without taking the space.
  std::ofstream(root_ / "home/notes/huge.md").close();
  // Makes the file 129 MiB, 1 MiB above the limit named in the expected message.
  fs::resize_file(fs::path(base_) / "home/notes/huge.md", std::uintmax_t{129} << 20);
  struct Case {
    const char* method;
    std::string params;
    std::string text;
  } cases[] = {
      {"fs.read", R"({"path": "$/home/notes/pipe.md"})",
       "not a regular file: $/home/notes/pipe.md"},
      {"fs.readText", R"({"path": "$/home/notes/pipe.md"})",
       "not a regular file: $/home/notes/pipe.md"},
      {"fs.write", R"({"path": "$/home/Downloads/pipe.txt", "data": "aGk="})",
       "not a regular file: $/home/Downloads/pipe.txt"},
      {"fs.read", R"({"path": "$/home/notes/huge.md"})",
       "too large to read (over 128 MiB): $/home/notes/huge.md"},
  };
  // Rows are changed in place: the expected messages carry full paths as well, so both strings
  // need base_ filled in.
  for (Case& c : cases) {
    for (std::size_t at; (at = c.params.find('$')) != std::string::npos;)
      c.params.replace(at, 1, base_);
    for (std::size_t at; (at = c.text.find('$')) != std::string::npos;)
      c.text.replace(at, 1, base_);
    std::string answer =
        answerWithin(dispatcher_, {{"id", 1}, {"m", c.method}, {"p", Json::parse(c.params)}});
    ASSERT_NE(answer, "hung") << c.method << " " << c.params;
    Json error = Json::parse(answer)["e"];
    EXPECT_EQ(error["code"], "InvalidArgument") << c.params;
    EXPECT_EQ(error["text"], c.text);
  }
}

TEST_F(FsMethodsTest, TheCoreSessionOffersThem) {
  std::ostringstream warnings;
  Result<std::unique_ptr<CoreSession>> session = CoreSession::open(base_ + "/home/data", warnings);
  ASSERT_TRUE(session);
  struct Case {
    const char* request;
    const char* answer;
  } cases[] = {
      {R"({"id":1,"m":"fs.exists","p":{"path":"","base":"data"}})", R"({"id":1,"r":true})"},
      {R"({"id":2,"m":"dialog.open","p":{}})",
       R"({"id":2,"e":{"code":"InvalidArgument","text":"no native dialogs in serve mode"}})"},
      {R"({"id":3,"m":"fs.readDir","p":{"path":"/"}})",
       R"({"id":3,"e":{"code":"InvalidArgument","text":"not allowed: /"}})"},
  };
  for (const Case& c : cases) {
    // A promise can be set only once, so each request gets its own. Waiting on its future below
    // keeps it alive until the posted task has answered.
    std::promise<std::string> answer;
    CoreSession* s = session->get();
    s->core().post([s, &answer, text = std::string(c.request)] {
      answer.set_value(s->dispatcher().handle(text));
    });
    EXPECT_EQ(Json::parse(answer.get_future().get()), Json::parse(c.answer)) << c.request;
  }
  EXPECT_TRUE((*session)->stop());
}

}  // namespace
}  // namespace velisk::host
