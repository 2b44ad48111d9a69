// Base64: round trips and the refusals of canonical decoding.
#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace velisk {
namespace {

TEST(Base64, RoundTripsEveryLengthModuloThree) {
  // The RFC 4648 test vectors.
  const std::pair<std::string, std::string> kCases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [bytes, text] : kCases) {
    EXPECT_EQ(encodeBase64(bytes), text);
    Result<std::string> decoded = decodeBase64(text);
    ASSERT_TRUE(decoded) << text << ": " << decoded.status().toString();
    EXPECT_EQ(*decoded, bytes);
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(*decodeBase64(encodeBase64(all)), all);
}

TEST(Base64, RefusesWhatIsNotCanonical) {
  const std::pair<std::string, std::string> kCases[] = {
      {"Zg=", "invalid length 3"},            // missing padding
      {"Zg", "invalid length 2"},             // no padding at all
      {"Zh==", "trailing bits at offset 1"},  // bits after the last byte
      {"Zm9=", "trailing bits at offset 2"},
      {"Zm-v", "invalid symbol '-' at offset 2"},  // the URL alphabet is not standard
      {"Zm9v\n", "invalid length 5"},
      {"Z===", "invalid padding at offset 1"},
      {"Zg==Zg==", "invalid padding at offset 2"},  // padding inside
      {"Zm9\x01", "invalid symbol byte 1 at offset 3"},
  };
  for (const auto& [text, why] : kCases) {
    Result<std::string> decoded = decodeBase64(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.status().message(), why) << text;
  }
}

}  // namespace
}  // namespace velisk
