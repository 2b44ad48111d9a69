// GoogleTest assertions on velisk::Status for the property tests: the message of
// a failed Status is the report.
#pragma once

#include <gtest/gtest.h>

#include "base/status.h"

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
