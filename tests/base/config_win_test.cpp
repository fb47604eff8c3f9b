#include "base/config.h"

#include <gtest/gtest.h>

TEST(ConfigWinTest, Builds) { EXPECT_EQ(config.sound.SamplingRate, 22050); }
