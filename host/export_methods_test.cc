#include "host/export_methods.h"

#include <gtest/gtest.h>

#include "session_test_util.h"

namespace velisk::host {
namespace {

class ExportMethodsTest : public SessionTest {
 protected:
  // The seeded box's scene, given a text.
  std::string seed() {
    Json p = call("project.full")["project"];
    std::string chapter = p["nodes"][p["rootId"].get<std::string>()]["children"][0];
    std::string scene = p["nodes"][chapter]["children"][0];
    call("project.setContent", {{"id", scene}, {"content", "She *waited* by the river."}});
    return scene;
  }
};

TEST_F(ExportMethodsTest, StyleChangesAreStoredAndShownInThePreview) {
  std::string scene = seed();
  Json style = call("export.style");
  EXPECT_EQ(style["template"], "classic");
  EXPECT_FALSE(style["modified"]);
  Json changed = call("export.style.set", {{"template", "legible"}});
  EXPECT_EQ(changed["bookFont"], "atkinson-hyperlegible-next");
  changed = call("export.style.set",
                 {{"element", "paragraph"},
                  {"fields", {{"indent", 1.5}, {"spaceBetween", false}, {"align", "sideways"}}}});
  EXPECT_TRUE(changed["modified"]);
  Json preview =
      call("export.preview", {{"preset", "book-epub"}, {"node", scene}, {"target", "print"}});
  EXPECT_EQ(preview["kind"], "book");
  EXPECT_EQ(preview["count"], 1);
  std::string css = preview["css"];
  EXPECT_NE(css.find("Atkinson Hyperlegible Next"), std::string::npos);
  EXPECT_NE(css.find("text-indent: 1.5em"), std::string::npos);
  EXPECT_NE(preview["body"].get<std::string>().find("<em>waited</em>"), std::string::npos);
  // Reverting leaves no override; the record is read back validated.
  changed = call("export.style.set", {{"element", "paragraph"}, {"revert", true}});
  EXPECT_FALSE(changed["modified"]);
  EXPECT_EQ(call("export.style.set", {{"template", "fancy"}})["error"]["code"], "InvalidArgument");
}

TEST_F(ExportMethodsTest, IssuesAndTheMarkdownText) {
  std::string scene = seed();
  Json issues = call("export.issues",
                     {{"preset", "manuscript-docx"}, {"writingFont", "local:Garamond Premier"}});
  EXPECT_EQ(issues["issues"], Json::array());
  EXPECT_EQ(issues["fontNote"]["key"], "font_travel_local");
  Json none = call("export.issues", {{"preset", "manuscript-md"}, {"selection", Json::array()}});
  EXPECT_EQ(none["issues"][0]["code"], "empty_export");
  Json text = call("export.preview", {{"preset", "manuscript-md"}, {"from", scene}});
  EXPECT_EQ(text["kind"], "text");
  EXPECT_NE(text["text"].get<std::string>().find("She *waited* by the river."), std::string::npos);
  EXPECT_EQ(call("export.issues", {{"preset", "nope"}})["error"]["code"], "NotFound");
  EXPECT_EQ(call("export.preview", {{"preset", "book-epub"}, {"from", "x@1"}})["error"]["code"],
            "NotFound");
}

TEST_F(ExportMethodsTest, NoStyleChangeWhileAPastVersionIsShown) {
  seed();
  std::string version = call("versions.mark", {{"label", "before"}})["id"];
  ASSERT_EQ(call("versions.view", {{"id", version}}), (Json{{"viewing", version}}));
  EXPECT_EQ(call("export.style.set", {{"template", "legible"}})["error"]["code"], "Busy");
  // Reading and previewing stay available.
  EXPECT_EQ(call("export.preview", {{"preset", "book-epub"}})["kind"], "book");
  ASSERT_EQ(call("versions.present"), Json::object());
  EXPECT_EQ(call("export.style")["template"], "classic");
}

}  // namespace
}  // namespace velisk::host
