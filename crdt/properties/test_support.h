// GoogleTest helpers of the property tests: assertions on velisk::Status (the
// message of a failed Status is the report) and readable printers for versions.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "base/status.h"
#include "crdt/version.h"

#define VELISK_ASSERT_OK(expr)                                                     \
  do {                                                                             \
    const ::velisk::Status velisk_assert_status_ = (expr);                         \
    ASSERT_TRUE(velisk_assert_status_.isOk()) << velisk_assert_status_.toString(); \
  } while (0)

#define VELISK_EXPECT_OK(expr)                                                     \
  do {                                                                             \
    const ::velisk::Status velisk_expect_status_ = (expr);                         \
    EXPECT_TRUE(velisk_expect_status_.isOk()) << velisk_expect_status_.toString(); \
  } while (0)

namespace velisk::crdt {

// "{peer:end ...}" in failure messages.
inline void PrintTo(const VersionVector& version, std::ostream* out) {
  *out << "{";
  for (const auto& [peer, end] : version.entries()) *out << " " << peer << ":" << end;
  *out << " }";
}

inline void PrintTo(const OpId& id, std::ostream* out) { *out << toString(id); }

}  // namespace velisk::crdt
