#include <gtest/gtest.h>

// Proves the test harness itself: a trivial test that must run in every build.
TEST(Harness, Runs) { EXPECT_EQ(2 + 2, 4); }
