#include "base/config.h"

#include <gtest/gtest.h>

TEST(ConfigTest, Builds) { EXPECT_EQ(config.graphics.ScanlineColor, 75); }
