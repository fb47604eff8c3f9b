#pragma once
// A test that builds whole machines from images it writes itself, with the
// settings put back and picture buffers of its own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "core/nes.h"
#include "core/ppu.h"
#include "tests/core/test_images.h"

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { saved = std::make_unique<Config>(config); }
    void TearDown() override {
        nes.reset();
        config = *saved;
    }
    NES& Build(const std::string& name, const std::vector<uint8_t>& image) {
        const std::string path = WriteTempFile(name, image);
        nes = std::make_unique<NES>(path.c_str(), true);
        nes->ppu->SetScreenBuffers(screen, attrs);
        return *nes;
    }
    std::unique_ptr<Config> saved;
    std::unique_ptr<NES> nes;
    uint8_t screen[kScreenBytes] = {};
    uint8_t attrs[kScreenLines] = {};
};
