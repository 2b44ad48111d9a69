/*
 * Exercises key lookup, cover parsing and the fallback tone with literal inputs and no shared
 * state. The cover table pairs JSON texts with whether they should parse, and checks that result
 * alone, not the parsed fields. Its rejected rows cover a tone out of range, a fractional tone,
 * blank text, an unknown motif, an empty image source and input that is no JSON object.
 */
#include "model/tones.h"

#include <gtest/gtest.h>

namespace velisk::model {
namespace {

TEST(Tones, EightKnownKeys) {
  EXPECT_EQ(findTone("sauge")->light, "#5f8271");
  EXPECT_EQ(findTone("encre-claire")->messageKey, "tone_encre_claire");
  EXPECT_EQ(findTone("rouge"), nullptr);
}

TEST(Tones, CoverRecordsValidateOrReadAsNone) {
  struct Case {
    const char* json;
    bool valid;
  };
  const Case cases[] = {
      {R"({"kind":"flat","tone":3})", true},
      {R"({"kind":"flat","tone":6})", false},
      {R"({"kind":"flat","tone":2.5})", false},
      {R"({"kind":"phrase","text":"Call me","tone":0})", true},
      {R"({"kind":"phrase","text":"  ","tone":0})", false},
      {R"({"kind":"motif","motif":"trame","tone":1})", true},
      {R"({"kind":"motif","motif":"zigzag","tone":1})", false},
      {R"({"kind":"image","src":"data:image/png;base64,AA=="})", true},
      {R"({"kind":"image","src":""})", false},
      {R"(["flat"])", false},
      {"not json", false},
  };
  for (const Case& c : cases) EXPECT_EQ(parseCover(c.json).has_value(), c.valid) << c.json;
}

TEST(Tones, DefaultCoverToneHashesTheBoxId) {
  EXPECT_EQ(defaultCoverTone(u""), 0);
  EXPECT_EQ(defaultCoverTone(u"default"), 3);  // h = 1544803905
}

}  // namespace
}  // namespace velisk::model
