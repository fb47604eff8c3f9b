#pragma once
// The fixture the sound-unit tests start from: a fresh machine with its sound
// unit reset, and the sound settings a test changes put back afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "base/config.h"
#include "core/apu.h"
#include "tests/core/apu_fake_machine.h"

namespace apu_test {

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedSound = config.sound;
        Restart();
    }
    void TearDown() override { config.sound = savedSound; }

    // A fresh machine (the settings stay as the test set them).
    void Restart() {
        ResetBus();
        APU::SetDcLevel(0);
        m = std::make_unique<Machine>();
        m->apu.Reset();
    }

    void W(uint16_t addr, uint8_t data) { m->apu.Write(addr, data); }

    ConfigSound savedSound;
    std::unique_ptr<Machine> m;
};

}  // namespace apu_test
