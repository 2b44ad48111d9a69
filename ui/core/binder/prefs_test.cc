/*
 * Checks that stored preference text is read leniently and that what is written can be read back.
 * Two tables pair a stored text with the value expected from it, and a parameterized test runs the
 * matching parser on each row. Unreadable or wrongly shaped text must come back as an empty set or
 * no filter. Separate round-trip tests feed the serializers' output to the parsers, so a change of
 * format on one side alone fails here.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "binder/binder.h"

namespace velisk::binder {
namespace {

struct CollapsedCase {
  // Also becomes the suffix of the generated test's name, so it must be unique within its table
  // and made of characters GoogleTest accepts there, such as letters and digits.
  const char* name;
  std::string stored;
  CollapsedSet expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of its type. Failure messages then show the case's name.
void PrintTo(const CollapsedCase& c, std::ostream* out) { *out << c.name; }

class ParseCollapsedTest : public ::testing::TestWithParam<CollapsedCase> {};

TEST_P(ParseCollapsedTest, ReadsTheStoredArray) {
  EXPECT_EQ(parseCollapsed(GetParam().stored), GetParam().expected);
}

// "Array" repeats "a" to show that duplicates merge. "NotJson" lacks its closing bracket, so the
// "a" already read must not survive.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCollapsedTest,
    ::testing::Values(CollapsedCase{"Array", R"(["a","b","a"])", {"a", "b"}},
                      CollapsedCase{"Empty", "[]", {}}, CollapsedCase{"NotJson", "[\"a\"", {}},
                      CollapsedCase{"Object", R"({"a":1})", {}}, CollapsedCase{"Nothing", "", {}},
                      CollapsedCase{"SkipsNonStrings", R"(["a",3,null,["b"]])", {"a"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Collapsed, RoundTrips) {
  CollapsedSet collapsed{"12@3", "4@5"};
  EXPECT_EQ(parseCollapsed(serializeCollapsed(collapsed)), collapsed);
  // An empty set is still written as an array, not as null.
  EXPECT_EQ(serializeCollapsed({}), "[]");
}

struct FilterCase {
  const char* name;
  std::optional<std::string> stored;
  std::optional<Filter> expected;
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }

class ParseFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ParseFilterTest, ReadsTheStoredFilter) {
  const FilterCase& c = GetParam();
  std::optional<std::string_view> stored;
  // The view borrows the string held by the case, which outlives the call to parseFilter. A case
  // without stored text leaves the view unset, which differs from passing empty text.
  if (c.stored) stored = *c.stored;
  EXPECT_EQ(parseFilter(stored), c.expected);
}

// "BareString" is valid JSON and names a known kind, yet it is refused because the top level must
// be an object. "UnknownKind" has a usable tag that must not rescue it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFilterTest,
    ::testing::Values(FilterCase{"None", std::nullopt, std::nullopt},
                      FilterCase{"Untagged", R"({"kind":"untagged"})",
                                 Filter{FilterKind::kUntagged, ""}},
                      FilterCase{"Tag", R"({"kind":"tag","tag":"draft/old"})",
                                 Filter{FilterKind::kTag, "draft/old"}},
                      FilterCase{"Entity", R"({"kind":"entity","name":"Anna"})",
                                 Filter{FilterKind::kEntity, "Anna"}},
                      FilterCase{"Unreadable", "{kind:tag", std::nullopt},
                      FilterCase{"UnknownKind", R"({"kind":"colour","tag":"x"})", std::nullopt},
                      FilterCase{"TagMissing", R"({"kind":"tag"})", std::nullopt},
                      FilterCase{"TagNotAString", R"({"kind":"tag","tag":3})", std::nullopt},
                      FilterCase{"EmptyName", R"({"kind":"entity","name":""})", std::nullopt},
                      FilterCase{"NotAnObject", R"(["untagged"])", std::nullopt},
                      FilterCase{"BareString", R"("untagged")", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Filter, RoundTripsAndNoneRemovesTheKey) {
  // The values include non-ASCII letters and embedded quotes, so the round trip also covers
  // encoding and escaping.
  for (const Filter& filter : {Filter{FilterKind::kUntagged, ""}, Filter{FilterKind::kTag, "été"},
                               Filter{FilterKind::kEntity, "Anna \"A\""}}) {
    std::optional<std::string> stored = serializeFilter(filter);
    // Stops the test before an empty optional would be dereferenced below.
    ASSERT_TRUE(stored);
    EXPECT_EQ(parseFilter(*stored), filter) << *stored;
  }
  EXPECT_EQ(serializeFilter(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace velisk::binder
