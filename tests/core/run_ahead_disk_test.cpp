// Run-ahead on the disk system: what frames run ahead write to the disk
// never reaches the loaded image, and the real frames write it as a machine
// that never ran ahead does. The stand-in BIOS and the disk program
// (tests/programs/disk_bios.s, disk_game.s) write a save file to the side.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/app_paths.h"
#include "base/config.h"
#include "base/crc32.h"
#include "base/messages.h"
#include "core/apu.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "tests/core/test_images.h"

namespace {

constexpr int kFrames = 240;

std::vector<uint8_t> ReadFile(const char* path) {
    std::vector<uint8_t> data;
    FILE* fp = std::fopen(path, "rb");
    if (!fp) return data;
    int c;
    while ((c = std::fgetc(fp)) != EOF) data.push_back(uint8_t(c));
    std::fclose(fp);
    return data;
}

class RunAheadDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = config;
        LoadBuiltInMessageTexts();
        config.sound.Enable = 1;
        config.sound.SamplingRate = 44100;
        config.sound.SamplingBits = 16;
        const std::vector<uint8_t> bios = ReadFile(QX_DISK_BIOS);
        const std::vector<uint8_t> game = ReadFile(QX_DISK_GAME);
        ASSERT_FALSE(bios.empty());
        ASSERT_FALSE(game.empty());
        WriteTempFile("DISKSYS.ROM", bios);
        gamePath = WriteTempFile("qx_ahead_disk.fds", game);
        oldFolder = GetProgramFolder();
        ASSERT_TRUE(SetProgramFolder(TestTempDir().c_str()));
    }
    void TearDown() override {
        nes.reset();
        SetProgramFolder(oldFolder.c_str());
        config = saved;
    }

    void Build() {
        nes.reset();
        APU::SetDcLevel(0);
        nes = std::make_unique<NES>(gamePath.c_str(), true);
        nes->ppu->SetScreenBuffers(screen, attrs);
        sideBytes = 16 + size_t(nes->rom->diskSideCount) * 65500;
    }
    // The loaded image and its changed-byte flags.
    uint32_t ImageCrc() const {
        return Crc32(sideBytes, nes->rom->prg) * 31 + Crc32(sideBytes, nes->rom->diskChanged);
    }
    void Frame() {
        nes->pad->SetSyncWord(0);
        nes->RunFrame(1);
        int16_t samples[735];
        nes->apu->RenderSamples(samples, sizeof samples);
    }

    Config saved;
    std::string oldFolder;
    std::string gamePath;
    std::unique_ptr<NES> nes;
    size_t sideBytes = 0;
    uint8_t screen[kScreenBytes] = {};
    uint8_t attrs[kScreenLines] = {};
};

TEST_F(RunAheadDiskTest, WritesOfFramesRunAheadNeverReachTheImage) {
    Build();
    std::vector<uint32_t> straight;
    for (int f = 0; f < kFrames; f++) {
        Frame();
        straight.push_back(ImageCrc());
    }
    int writingFrames = 0;
    for (int f = 1; f < kFrames; f++) writingFrames += straight[size_t(f)] != straight[size_t(f - 1)];
    ASSERT_GT(writingFrames, 0) << "the program wrote nothing to the disk";

    // The guesses are the real input, so the frames run ahead write what the
    // real ones write a frame or two later.
    Build();
    std::vector<uint8_t> store;
    const uint32_t guesses[2] = {0, 0};
    for (int f = 0; f < kFrames; f++) {
        const uint32_t before = ImageCrc();
        ASSERT_TRUE(nes->RunAheadFrames(guesses, 2, store));
        EXPECT_EQ(ImageCrc(), before) << "frame " << f;
        Frame();
        ASSERT_EQ(ImageCrc(), straight[size_t(f)]) << "frame " << f;
    }
}

}  // namespace
