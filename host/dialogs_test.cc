// The dialog methods without a window: a presenter that answers from a
// script, the picked path joining the policy, and serve mode's refusal.
#include "host/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_presenter_test_util.h"

namespace velisk::host {
namespace {

// A router with a real dispatcher and policy behind it and a scripted presenter in place of a
// window. The router is declared last because it is given the addresses of the other three.
struct Fixture {
  Fixture() {
    dispatcher.add("app.hello", [](const Json&) -> Result<Json> { return Json("hi"); });
  }
  // Only for requests answered at once. The reply writes to a local variable, so a dialog left
  // open here would later write to one that is gone.
  Json route(const std::string& text) {
    Json answer;
    router.handle(text, [&answer](std::string reply) { answer = Json::parse(reply); });
    return answer;
  }
  Dispatcher dispatcher;
  ScriptedPresenter presenter;
  // Starts with empty roots, so a path that passes the policy in these tests got there by being
  // picked.
  FileAccessPolicy policy{FileAccessRoots{}};
  DialogRouter router{&dispatcher, &presenter, &policy};
};

TEST(DialogsTest, ParsesRequests) {
  // One row per set of params. When ok is false the remaining columns are not looked at, since
  // there is no request to compare them with.
  struct Case {
    bool save;
    const char* params;
    bool ok;
    bool directory;
    std::size_t filters;
    const char* defaultPath;
  } cases[] = {
      {false, R"({})", true, false, 0, ""},
      {false, R"({"directory": true, "filters": null})", true, true, 0, ""},
      {false, R"({"filters": [{"name": "Box", "extensions": ["tavlo"]}]})", true, false, 1, ""},
      {true, R"({"defaultPath": "/h/a.tavlo", "directory": true})", true, false, 0, "/h/a.tavlo"},
      {false, R"({"filters": {}})", false, false, 0, ""},
      {false, R"({"filters": [{"extensions": ["md"]}]})", false, false, 0, ""},
      {false, R"({"filters": [{"name": "x", "extensions": [""]}]})", false, false, 0, ""},
      {false, R"({"filters": [{"name": "x"}]})", false, false, 0, ""},
  };
  for (const Case& c : cases) {
    Result<DialogRequest> got = parseDialogRequest(c.save, Json::parse(c.params));
    ASSERT_EQ(got.isOk(), c.ok) << c.params;
    if (!got) continue;
    EXPECT_EQ(got->save, c.save);
    // The row that saves with "directory": true expects false here, because that param only counts
    // for opening.
    EXPECT_EQ(got->directory, c.directory) << c.params;
    EXPECT_EQ(got->filters.size(), c.filters) << c.params;
    EXPECT_EQ(got->defaultPath, c.defaultPath) << c.params;
  }
}

TEST(DialogsTest, PickedPathsAreAnsweredAndAllowed) {
  struct Case {
    const char* request;
    // No value stands for a dialog closed without a choice.
    std::optional<std::string> picked;
    FsOperation op;  // now allowed on `picked`
    const char* answer;
  } cases[] = {
      {R"({"id":1,"m":"dialog.open","p":{}})", "/nowhere/import.md", FsOperation::kReadText,
       R"({"id":1,"r":"/nowhere/import.md"})"},
      {R"({"id":2,"m":"dialog.open","p":{"directory":true}})", "/nowhere/folder",
       FsOperation::kReadDir, R"({"id":2,"r":"/nowhere/folder"})"},
      {R"({"id":3,"m":"dialog.save","p":{"defaultPath":"a.tavlo"}})", "/nowhere/a.tavlo",
       FsOperation::kWrite, R"({"id":3,"r":"/nowhere/a.tavlo"})"},
      {R"({"id":4,"m":"dialog.open","p":{}})", std::nullopt, FsOperation::kRead,
       R"({"id":4,"r":null})"},
  };
  for (const Case& c : cases) {
    // A new fixture for each row, so that a path allowed in one row cannot help the next.
    Fixture f;
    Json answer;
    f.router.handle(c.request, [&answer](std::string reply) { answer = Json::parse(reply); });
    // A reply is an object even when its result is null, so a null value here proves that no reply
    // has come yet.
    EXPECT_TRUE(answer.is_null()) << "answered before the dialog closed";
    ASSERT_EQ(f.presenter.pending.size(), 1u);
    if (c.picked) {
      // The path must be refused before the pick, or the check after it would prove nothing.
      EXPECT_FALSE(f.policy.check(*c.picked, c.op)) << *c.picked;
    }
    // Plays the part of the user closing the dialog, with or without a path.
    f.presenter.pending[0](c.picked);
    EXPECT_EQ(answer, Json::parse(c.answer));
    if (c.picked) {
      EXPECT_TRUE(f.policy.check(*c.picked, c.op)) << *c.picked;
    }
  }
}

TEST(DialogsTest, ALaterMethodIsAnsweredWhenItsDialogCloses) {
  Fixture f;
  // Keeps the answer functions instead of calling them, as a method does while its dialog is open.
  std::vector<DialogRouter::Answer> open;
  Json asked;
  f.router.addLaterMethod("export.print", [&](const Json& params, DialogRouter::Answer answer) {
    asked = params;
    open.push_back(std::move(answer));
  });
  std::vector<Json> answers;
  for (const char* request : {R"({"id":7,"m":"export.print","p":{"content":"plan"}})",
                              R"({"id":8,"m":"export.print","p":{}})"}) {
    f.router.handle(request,
                    [&answers](std::string reply) { answers.push_back(Json::parse(reply)); });
  }
  EXPECT_TRUE(answers.empty()) << "answered before the dialog closed";
  // Holds the params of the last request, which were empty; those of the first were overwritten.
  EXPECT_EQ(asked, Json::object());
  ASSERT_EQ(open.size(), 2u);
  // Answered in reverse order: each answer carries the id of its own request, so 8 arrives before
  // 7 and neither is mixed up. An error status and a result both travel this way.
  open[1](Status::ioError("printer on fire"));
  open[0](Json{{"outcome", "printed"}});
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], Json::parse(R"({"id":8,"e":{"code":"IOError","text":"printer on fire"}})"));
  EXPECT_EQ(answers[1], Json::parse(R"({"id":7,"r":{"outcome":"printed"}})"));
}

TEST(DialogsTest, OtherRequestsGoToTheDispatcher) {
  Fixture f;
  // Leaving out "p" is accepted.
  EXPECT_EQ(f.route(R"({"id":5,"m":"app.hello"})"), Json::parse(R"({"id":5,"r":"hi"})"));
  EXPECT_EQ(f.route("not json")["e"]["code"], "InvalidArgument");
  // Filters that are not a list are refused while parsing, so the presenter is never asked, as the
  // last check confirms.
  Json bad = f.route(R"({"id":6,"m":"dialog.open","p":{"filters":3}})");
  EXPECT_EQ(bad["e"]["code"], "InvalidArgument");
  EXPECT_TRUE(f.presenter.requests.empty());
}

TEST(DialogsTest, ServeModeHasNone) {
  Dispatcher dispatcher;
  addNoDialogMethods(dispatcher);
  for (const char* method : {"dialog.open", "dialog.save"}) {
    // Asks the dispatcher itself, with no router in front that would open a dialog.
    Json answer = Json::parse(dispatcher.handle(Json{{"id", 1}, {"m", method}}.dump()));
    EXPECT_EQ(answer["e"]["code"], "InvalidArgument");
    EXPECT_EQ(answer["e"]["text"], kNoDialogsText);
  }
}

}  // namespace
}  // namespace velisk::host
