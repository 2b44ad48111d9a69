// UTF-8 validation.
#include "host/text_codec.h"

#include <gtest/gtest.h>

namespace velisk::host {
namespace {

TEST(Utf8, AcceptsWellFormedAndRefusesTheRest) {
  const std::pair<std::string, bool> kCases[] = {
      {"", true},
      {"plain", true},
      {"d\xc3\xa9j\xc3\xa0", true},  // é, à
      {"\xe2\x80\x94", true},        // em dash
      {"\xf0\x9f\x93\x96", true},    // U+1F4D6
      {"\xc3", false},               // cut
      {"\xc0\xaf", false},           // overlong
      {"\xed\xa0\x80", false},       // surrogate
      {"\xf4\x90\x80\x80", false},   // above U+10FFFF
      {"\x80", false},               // lone continuation
      {"\xe2\x28\xa1", false},       // bad continuation
  };
  for (const auto& [bytes, valid] : kCases) EXPECT_EQ(isValidUtf8(bytes), valid) << bytes;
}

}  // namespace
}  // namespace velisk::host
