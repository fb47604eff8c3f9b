#include <gtest/gtest.h>

#include "core/memory_map.h"

TEST(MemoryMap, ClearMapsRamAndWorkRam) {
    ClearMemoryMap();
    EXPECT_EQ(MemoryMap::cpuPages[0], MemoryMap::ram);
}
