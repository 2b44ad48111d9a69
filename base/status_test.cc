/*
 * Checks that Status keeps its code and message through copies, and that Result and
 * VELISK_RETURN_IF_ERROR hand a failure on, using half and halveTwice as small operations that can
 * fail.
 */
#include "base/status.h"

#include <gtest/gtest.h>

namespace velisk {
namespace {

Result<int> half(int n) {
  if (n % 2 != 0) return Status::invalidArgument("odd number: " + std::to_string(n));
  return n / 2;
}

Status halveTwice(int n) {
  auto once = half(n);
  VELISK_RETURN_IF_ERROR(once.status());
  return half(*once).status();
}

TEST(Status, OkCarriesNoMessage) {
  Status s;
  EXPECT_TRUE(s.isOk());
  EXPECT_EQ(s.code(), StatusCode::kOk);
  EXPECT_EQ(s.toString(), "OK");
}

TEST(Status, FailureKeepsCodeAndMessageThroughCopies) {
  Status s = Status::notFound("unknown node: n12");
  Status copy = s;
  EXPECT_FALSE(copy.isOk());
  EXPECT_EQ(copy.code(), StatusCode::kNotFound);
  EXPECT_EQ(copy.message(), "unknown node: n12");
  EXPECT_EQ(copy.toString(), "NotFound: unknown node: n12");
}

TEST(Result, ValueOrStatusAndEarlyReturn) {
  EXPECT_EQ(*half(8), 4);
  EXPECT_EQ(half(3).status().message(), "odd number: 3");
  EXPECT_TRUE(halveTwice(8).isOk());
  // half(6) gives 3 and passes the macro; the second half then refuses 3. halveTwice(3) would
  // return at the macro.
  EXPECT_EQ(halveTwice(6).message(), "odd number: 3");
}

}  // namespace
}  // namespace velisk
