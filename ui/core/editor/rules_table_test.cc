// The editor's text rules on the shared table of cases (rules_cases.json), the
// same table the page's test runs through the WebAssembly module: both must
// give these answers.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "editor/french_spacing.h"
#include "editor/italic.h"
#include "editor/text_change.h"
#include "editor/typography.h"
#include "model/markup.h"
#include "model/splice.h"

namespace velisk::editor {
namespace {

using nlohmann::json;

// Runs the editor's and the model's text functions over cases read from one JSON table, parsed at
// the first call and then shared by the tests. Each test takes its rule's section, turns UTF-8
// strings into UTF-16 for the call and turns results back to compare them. The small helpers
// convert splices and name the failing case.
const json& cases() {
  static const json table = [] {
    std::ifstream in(VELISK_EDITOR_RULES_CASES);
    return json::parse(in);
  }();
  return table;
}

std::u16string u16(const json& value) { return model::utf8ToUtf16(value.get<std::string>()); }
std::string u8(std::u16string_view text) { return model::utf16ToUtf8(text); }
// The label printed on failure: the case's name, else its text, else nothing.
std::string nameOf(const json& c) { return c.value("name", c.value("text", std::string())); }

// The other tests loop over their section, so an empty one would pass without checking anything.
// This test makes that a failure.
TEST(EditorRulesTable, HasEveryRule) {
  for (const char* rule : {"typography", "italic", "frenchSpacing", "selectionAfterChange",
                           "emphasisSpans", "splices"}) {
    // ASSERT rather than EXPECT: indexing a const json object with a missing key is undefined, so
    // the test must stop before the next line.
    ASSERT_TRUE(cases().contains(rule)) << rule;
    EXPECT_FALSE(cases()[rule].empty()) << rule;
  }
}

TEST(EditorRulesTable, Typography) {
  for (const json& c : cases()["typography"]) {
    // The table's offsets count UTF-16 units, not the bytes of its UTF-8 strings: an "é" before
    // the typed character counts as one, though it takes two bytes in the file.
    const EditedText got =
        applyTypography(u16(c["text"]), c["typedAt"], c["caret"], c["language"].get<std::string>());
    EXPECT_EQ(u8(got.text), c["expect"]["text"].get<std::string>()) << nameOf(c);
    // The result must be a collapsed selection, so the one expected caret stands for both ends.
    EXPECT_EQ(got.selection, (Selection{c["expect"]["caret"], c["expect"]["caret"]})) << nameOf(c);
  }
}

TEST(EditorRulesTable, ItalicToggle) {
  for (const json& c : cases()["italic"]) {
    const EditedText got = toggleItalic(u16(c["text"]), {c["start"], c["end"]});
    EXPECT_EQ(u8(got.text), c["expect"]["text"].get<std::string>()) << nameOf(c);
    EXPECT_EQ(got.selection, (Selection{c["expect"]["start"], c["expect"]["end"]})) << nameOf(c);
  }
}

TEST(EditorRulesTable, FrenchDisplaySpacing) {
  for (const json& c : cases()["frenchSpacing"]) {
    EXPECT_EQ(u8(frenchDisplaySpacing(u16(c["text"]))), c["expect"].get<std::string>())
        << nameOf(c);
  }
}

TEST(EditorRulesTable, SelectionAfterChange) {
  for (const json& c : cases()["selectionAfterChange"]) {
    const Selection got = selectionAfterChange(u16(c["before"]), u16(c["after"]),
                                               {c["start"], c["end"]}, c["keepPlace"]);
    EXPECT_EQ(got, (Selection{c["expect"]["start"], c["expect"]["end"]})) << nameOf(c);
  }
}

TEST(EditorRulesTable, EmphasisSpans) {
  for (const json& c : cases()["emphasisSpans"]) {
    json got = json::array();
    for (const model::EmphasisSpan& s : model::emphasisSpans(u16(c["text"]))) {
      // Three values with a number first make a JSON array, [start, end, marker], which is the
      // form the table expects.
      got.push_back({s.start, s.end, u8(std::u16string(1, s.markerOpen))});
    }
    EXPECT_EQ(got, c["expect"]) << nameOf(c);
  }
}

model::Splices splicesOf(const json& list) {
  model::Splices splices;
  for (const json& s : list) splices.push_back({s["at"], s["del"], u16(s["ins"])});
  return splices;
}

json jsonOf(const model::Splices& splices) {
  json list = json::array();
  for (const model::Splice& s : splices) {
    // Here each inner pair starts with a string, so the braces make an object with the same keys
    // that splicesOf reads.
    list.push_back({{"at", s.at}, {"del", s.del}, {"ins", u8(s.ins)}});
  }
  return list;
}

TEST(EditorRulesTable, Splices) {
  // Unlike the other sections, this one is an object holding a list of cases for each operation.
  const json& table = cases()["splices"];
  for (const json& c : table["apply"]) {
    std::u16string text = u16(c["text"]);
    const Status status = model::applySplices(text, splicesOf(c["splices"]));
    // A null expectation marks splices that must be refused. applySplices edits the text in place,
    // so the case also checks that a refusal leaves it as it was.
    if (c["expect"].is_null()) {
      EXPECT_FALSE(status.isOk()) << nameOf(c);
      EXPECT_EQ(u8(text), c["text"].get<std::string>()) << nameOf(c);
    } else {
      EXPECT_TRUE(status.isOk()) << nameOf(c);
      EXPECT_EQ(u8(text), c["expect"].get<std::string>()) << nameOf(c);
    }
  }
  // The splices themselves are compared, not the text they lead to, so a different but equivalent
  // list fails.
  for (const json& c : table["between"]) {
    EXPECT_EQ(jsonOf(model::splicesBetween(u16(c["before"]), u16(c["after"]))), c["expect"])
        << nameOf(c);
  }
  for (const json& c : table["compose"]) {
    EXPECT_EQ(jsonOf(model::composeSplices(splicesOf(c["first"]), splicesOf(c["second"]))),
              c["expect"])
        << nameOf(c);
  }
  for (const json& c : table["transform"]) {
    // The tie is part of the case because the order of two insertions at one place has to be
    // chosen.
    const model::Tie tie = c["mineFirst"] ? model::Tie::kMineFirst : model::Tie::kTheirsFirst;
    EXPECT_EQ(jsonOf(model::transformSplices(splicesOf(c["mine"]), splicesOf(c["theirs"]), tie)),
              c["expect"])
        << nameOf(c);
  }
}

}  // namespace
}  // namespace velisk::editor
