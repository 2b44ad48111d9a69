/*
 * Exercises the open box through a real session: what a fresh folder holds, whether an edit
 * survives a restart, and which events a listening page receives. Requests go through call(),
 * while changes no method here offers, such as adding a doc, are made on the core thread with
 * onCore() and then bumped so that they are published. A few tests check the outline form of the
 * project, where docs travel with measurements and a first line instead of their text.
 */
#include "host/open_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_test_util.h"

namespace velisk::host {
namespace {

using OpenBoxTest = SessionTest;

// The first scene of the seeded box.
std::string firstScene(const Json& project) {
  // Expects the project object of project.full, with a root whose first child is a folder holding
  // at least one node; it makes no check of its own.
  const Json& root = project["nodes"][project["rootId"].get<std::string>()];
  const Json& chapter = project["nodes"][root["children"][0].get<std::string>()];
  return chapter["children"][0].get<std::string>();
}

TEST_F(OpenBoxTest, ANewDataFolderOpensTheSeededBox) {
  // answer() gives the whole reply with the result under "r", where call() in the other tests
  // gives the result itself.
  Json full = answer("project.full");
  ASSERT_TRUE(full.contains("r")) << full.dump();
  const Json& project = full["r"]["project"];
  const Json& root = project["nodes"][project["rootId"].get<std::string>()];
  ASSERT_EQ(root["children"].size(), 1u);
  const Json& chapter = project["nodes"][root["children"][0].get<std::string>()];
  EXPECT_EQ(chapter["title"], "Chapter 1");
  EXPECT_EQ(project["nodes"][chapter["children"][0].get<std::string>()]["title"], "Scene 1");
  EXPECT_EQ(full["r"]["save"]["state"], "saved");
  EXPECT_TRUE(full["r"]["save"]["at"].is_number()) << full.dump();
  EXPECT_EQ(full["r"]["boxId"], "default");  // the desktop road's one box
}

TEST_F(OpenBoxTest, AnEditMadeJustBeforeQuittingIsOnDisk) {
  std::string scene = firstScene(call("project.full")["project"]);
  Json set = call("project.setContent", {{"id", scene}, {"content", "Il était une fois."}});
  ASSERT_FALSE(set.contains("error")) << set.dump();
  reopen();  // quits at once: the 80 ms flush has not run; closing must save it
  // The accents also check the way from UTF-8 to the model's UTF-16, to disk and back.
  EXPECT_EQ(call("project.full")["project"]["nodes"][scene]["content"], "Il était une fois.");
}

TEST_F(OpenBoxTest, PagesHearTextSplicesPatchesAndTopics) {
  listen(7);
  std::vector<Json>& heard = heard_[7];
  Json full = call("project.full");
  std::string scene = firstScene(full["project"]);
  // No text has been touched yet, and docs at revision 0 are left out.
  EXPECT_EQ(full["revs"], Json::object());

  // Inserts at position 0 whatever the revision, so two calls on the same revision compete for one
  // place.
  auto splice = [&](int rev, const char* client, const char* ins) {
    return call("text.splice", {{"doc", scene},
                                {"rev", rev},
                                {"client", client},
                                {"splices", {{{"at", 0}, {"ins", ins}}}}});
  };
  Json spliced = splice(0, "page-a", "Once");
  ASSERT_EQ(spliced["rev"], 1) << spliced.dump();
  ASSERT_EQ(heard.size(), 1u);  // a text change is no patch: only its splices
  EXPECT_EQ(heard[0]["ev"], "text.splices");
  EXPECT_EQ(heard[0]["p"]["client"], "page-a");
  EXPECT_EQ(heard[0]["p"]["rev"], 1);

  // A late edit made on revision 0 lands after the first one.
  splice(0, "page-b", "!");
  EXPECT_EQ(call("text.get", {{"doc", scene}}), (Json{{"content", "Once!"}, {"rev", 2}}));

  // A structural change: the new doc comes whole, its parent without texts.
  heard.clear();
  std::string doc;
  onCore([&] {
    store::ActiveBox& box = session_->openBox()->box();
    doc = *box.lp().addDoc(box.project()->rootId, "Notes", u"Hi");
    box.bump();
  });
  ASSERT_FALSE(heard.empty());
  // The last event is taken because others may come before the patch.
  const Json& patch = heard.back();
  ASSERT_EQ(patch["ev"], "project.patch") << patch.dump();
  EXPECT_EQ(patch["p"]["changed"][doc]["content"], "Hi");
  // The text given to addDoc already counts as a first change, hence revision 1 and not 0.
  EXPECT_EQ(patch["p"]["changed"][doc]["rev"], 1);
  const Json& root = patch["p"]["changed"][full["project"]["rootId"].get<std::string>()];
  EXPECT_EQ(root["children"].back(), doc);
  EXPECT_EQ(patch["p"]["removed"], Json::array());

  heard.clear();
  call("topic.subscribe", {{"name", "words"}}, 7);
  // Subscribing sends the topic's current value at once, without waiting for a change.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0]["ev"], "topic.words");
  EXPECT_EQ(call("topic.subscribe", {{"name", "nope"}})["error"]["code"], "NotFound");
}

TEST_F(OpenBoxTest, TheTreeComesFirstAndTheTextsWhenAsked) {
  std::string scene = firstScene(call("project.full")["project"]);
  std::string untitled;
  onCore([&] {
    store::ActiveBox& box = session_->openBox()->box();
    // The first line is empty and the second holds only a space and a no-break space; both are
    // skipped, and the third is trimmed to give the lead.
    untitled =
        *box.lp().addDoc(box.project()->rootId, "", u"\n \u00a0\n  Le soir tombe.  \nensuite");
    box.bump();
  });
  call("project.setContent", {{"id", scene}, {"content", "Un.\nDeux."}});
  Json outline = call("project.full", {{"texts", false}});
  const Json& nodes = outline["project"]["nodes"];
  EXPECT_FALSE(nodes[scene].contains("content")) << nodes[scene].dump();
  // Three units for "Un.", one for the newline and five for "Deux." make 9.
  EXPECT_EQ(nodes[scene]["length"], 9);
  EXPECT_EQ(nodes[scene]["lines"], 2);
  EXPECT_FALSE(nodes[scene].contains("lead"));  // titled: its title is shown
  EXPECT_EQ(nodes[untitled]["lead"], "Le soir tombe.");
  EXPECT_EQ(outline["revs"][scene], 1);

  Json texts = call("text.get", {{"docs", {scene, untitled, "nope"}}});
  EXPECT_EQ(texts["texts"][scene], (Json{{"content", "Un.\nDeux."}, {"rev", 1}}));
  EXPECT_EQ(texts["texts"][untitled]["rev"], 1);
  EXPECT_FALSE(texts["texts"].contains("nope"));  // removed meanwhile: left out
  // An entry that is not a string fails the whole request, unlike an unknown id, which is only
  // left out.
  EXPECT_EQ(call("text.get", {{"docs", {3}}})["error"]["code"], "InvalidArgument");
}

TEST_F(OpenBoxTest, AnUntitledDocsFirstLineTravelsTrimmedAndShort) {
  // With 119 letters the emoji takes units 120 and 121, so the limit of 120 falls inside it and
  // the lead must stop at 119.
  const std::u16string x119(119, u'x');
  const std::vector<std::pair<std::u16string, std::string>> cases = {
      {u"", ""},
      {u" \t\r\n\u3000Mot\u3000\nsuite", "Mot"},
      {std::u16string(200, u'y'), std::string(120, 'y')},
      {x119 + u"\U0001F600 tail", std::string(119, 'x')},  // never half a surrogate pair
  };
  for (const auto& [text, lead] : cases) {
    std::string doc;
    onCore([&] {
      store::ActiveBox& box = session_->openBox()->box();
      doc = *box.lp().addDoc(box.project()->rootId, "", text);
      box.bump();
    });
    Json node = call("project.full", {{"texts", false}})["project"]["nodes"][doc];
    EXPECT_EQ(node["lead"], lead) << node.dump();
    // Both sides count UTF-16 units of the full text: the emoji case is 119 + 2 + 5 = 126, though
    // its lead has only 119.
    EXPECT_EQ(node["length"], text.size());
  }
}

TEST_F(OpenBoxTest, BadParamsAreRefused) {
  // The id is a number and the content is missing; either one is enough for the refusal.
  EXPECT_EQ(call("project.setContent", {{"id", 3}})["error"]["code"], "InvalidArgument");
}

}  // namespace
}  // namespace velisk::host
