// The tune player on a whole machine: loading a tune (plain and banked), the
// driver, the bus registers it serves, the player keys and the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/apu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/pad.h"
#include "tests/core/machine_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Init plays a 440 Hz square on the first pulse channel; play returns.
const Bytes kProgram = {0xA9, 0x01, 0x8D, 0x15, 0x40,   // LDA #1, STA $4015
                        0xA9, 0xBF, 0x8D, 0x00, 0x40,   // LDA #$BF, STA $4000
                        0xA9, 0xFD, 0x8D, 0x02, 0x40,   // LDA #$FD, STA $4002
                        0xA9, 0x08, 0x8D, 0x03, 0x40,   // LDA #8, STA $4003
                        0x60,                           // RTS (init)
                        0x60};                          // RTS (play, $8015)

Bytes Tune(int songs, int first, Bytes data = kProgram, uint16_t load = 0x8000, uint8_t chips = 0,
           const uint8_t* banks = nullptr) {
    Bytes image(128, 0);
    std::memcpy(image.data(), "NESM\x1A\x01", 6);
    image[6] = static_cast<uint8_t>(songs);
    image[7] = static_cast<uint8_t>(first);
    image[8] = load & 0xFF;
    image[9] = load >> 8;
    image[0x0A] = 0x00;
    image[0x0B] = 0x80;
    image[0x0C] = 0x15;
    image[0x0D] = 0x80;
    std::memcpy(&image[0x0E], "Test Tune", 9);
    std::memcpy(&image[0x2E], "Nobody", 6);
    if (banks) std::memcpy(&image[0x70], banks, 8);
    image[0x7B] = chips;
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

class NsfPlayerTest : public MachineTest {
protected:
    // Runs frames with the player keys held, rendering each frame's sound
    // as the emulation thread does.
    void Frames(int n, uint8_t keys = 0) {
        for (int i = 0; i < n; i++) {
            nes->pad->nsfKeys = keys;
            nes->RunFrame(1);
            nes->apu->RenderSamples(sound, sizeof sound);
        }
    }
    uint8_t sound[1470];
    // Presses keys for one frame, then releases them for one.
    void Press(uint8_t keys) {
        Frames(1, keys);
        Frames(1, 0);
    }
    int PlayedSong() {
        Press(0x01);
        return nes->nsfSong;
    }
    uint8_t Pixel(int x, int y) const { return screen[y * kScreenPitch + 8 + x]; }
};

TEST_F(NsfPlayerTest, LoadsThePlainTuneAndTheDriver) {
    Build("plain.nsf", Tune(3, 1));
    EXPECT_EQ(nes->ReadBus(0x8000), 0xA9);  // data reads go through the board
    EXPECT_EQ(MemoryMap::cpuPages[4][0x14], 0x60);
    const uint8_t* driver = MemoryMap::cpuPages[2] + 0x700;
    const uint8_t want[] = {0x4C, 0x00, 0x47};
    EXPECT_EQ(std::memcmp(driver, want, 3), 0);
    const uint8_t init[] = {0x20, 0x00, 0x80, 0x4C, 0x00, 0x47};
    EXPECT_EQ(std::memcmp(driver + 0x10, init, 6), 0);
    const uint8_t play[] = {0x20, 0x15, 0x80, 0x4C, 0x00, 0x47};
    EXPECT_EQ(std::memcmp(driver + 0x20, play, 6), 0);
    EXPECT_EQ(nes->nsfPlaying, 0);  // idles until the play key
}

TEST_F(NsfPlayerTest, BankedTuneLoadsPagesAndZeroFillsPastTheData) {
    Bytes data(3 * 4096);
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(0x10 + i / 4096);
    const uint8_t banks[8] = {0, 1, 2, 9, 0, 0, 0, 0};
    Build("banked.nsf", Tune(1, 1, data, 0x8000, 0, banks));
    EXPECT_EQ(nes->ReadBus(0x8000), 0x10);
    EXPECT_EQ(nes->ReadBus(0x9000), 0x11);
    EXPECT_EQ(nes->ReadBus(0xA000), 0x12);
    EXPECT_EQ(nes->ReadBus(0xB000), 0x00);  // bank 9 lies past the data
    nes->WriteBus(0x5FF9, 2);  // $9000 gets bank 2
    EXPECT_EQ(nes->ReadBus(0x9000), 0x12);
    nes->WriteBus(0x5FF6, 1);  // $6000 too
    EXPECT_EQ(nes->ReadBus(0x6000), 0x11);

    // A disk-system tune also banks $6000 and $7000, from the last two bytes.
    const uint8_t diskBanks[8] = {0, 1, 2, 0, 0, 0, 1, 2};
    Build("disk.nsf", Tune(1, 1, data, 0x8000, 0x04, diskBanks));
    EXPECT_EQ(nes->ReadBus(0x6000), 0x11);
    EXPECT_EQ(nes->ReadBus(0x7000), 0x12);

    // A load address inside a page shifts the banks by its offset.
    Build("offset.nsf", Tune(1, 1, data, 0x8100, 0, banks));
    EXPECT_EQ(nes->ReadBus(0x8000), 0x00);
    EXPECT_EQ(nes->ReadBus(0x8100), 0x10);
}

TEST_F(NsfPlayerTest, BusRegisters) {
    Build("bus.nsf", Tune(1, 1));
    nes->WriteBus(0x5205, 0xFF);
    nes->WriteBus(0x5206, 0xFF);
    EXPECT_EQ(nes->ReadBus(0x5205), 0x01);
    EXPECT_EQ(nes->ReadBus(0x5206), 0xFE);
    nes->WriteBus(0x5C10, 0x77);
    EXPECT_EQ(nes->ReadBus(0x5C10), 0x77);
    EXPECT_EQ(nes->ReadBus(0x5000), 0x50);  // not readable

    nes->WriteBus(0xF800, 0x85);  // N106 address, auto-increment
    nes->WriteBus(0x4800, 0x11);
    nes->WriteBus(0x4800, 0x22);
    nes->WriteBus(0xF800, 0x85);
    EXPECT_EQ(nes->ReadBus(0x4800), 0x11);
    EXPECT_EQ(nes->ReadBus(0x4800), 0x22);
    EXPECT_EQ(nes->ReadBus(0x4800), 0x00);  // copy[7]: the register reached $87
    nes->WriteBus(0xF800, 0xFF);  // the increment wraps to 0 and keeps going
    nes->WriteBus(0x4800, 0x33);
    nes->WriteBus(0x4800, 0x44);
    nes->WriteBus(0x4800, 0x55);
    nes->WriteBus(0xF800, 0x80);
    EXPECT_EQ(nes->ReadBus(0x4800), 0x44);
    EXPECT_EQ(nes->ReadBus(0x4800), 0x55);
    nes->WriteBus(0xF800, 0x05);  // without auto-increment
    EXPECT_EQ(nes->ReadBus(0x4800), 0x11);
    EXPECT_EQ(nes->ReadBus(0x4800), 0x11);
}

TEST_F(NsfPlayerTest, SongKeys) {
    struct Case {
        int songs, first;
        std::vector<uint8_t> presses;
        int song;
    } cases[] = {
        {5, 6, {}, 0},                    // first song past the count
        {5, 0, {}, 0},                    // first song 0
        {5, 4, {0x20}, 4},                // song 3, sixteen on: (3 + 16 - 5) mod 5
        {5, 2, {0x10}, 0},                // song 1, sixteen back: (1 - 16 + 15) mod 5
        {5, 1, {0x04}, 4},                // previous from 0 wraps to the last
        {5, 5, {0x08}, 0},                // next from the last wraps to 0
        {5, 1, {0x0C}, 0},                // previous and next together cancel
        {0, 1, {0x08, 0x04, 0x10, 0x20}, 0},  // no songs: nothing moves, nothing hangs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.songs << " songs, first " << c.first);
        Build("keys.nsf", Tune(c.songs, c.first));
        for (uint8_t keys : c.presses) Press(keys);
        EXPECT_EQ(PlayedSong(), c.song);
        EXPECT_EQ(nes->nsfPlaying, 1);
    }
}

TEST_F(NsfPlayerTest, HeldKeysRepeatSongKeysOnly) {
    Build("repeat.nsf", Tune(100, 1));
    Frames(1 + 20 + 8 + 8, 0x08);  // at once, after 20 frames, then every 8
    Frames(1, 0);
    EXPECT_EQ(PlayedSong(), 4);
    Frames(1, 0x01);
    MemoryMap::ram[0x10] = 0x5A;  // a start again would clear the RAM
    Frames(40, 0x01);  // play held: starts once
    EXPECT_EQ(nes->nsfSong, 4);
    EXPECT_EQ(MemoryMap::ram[0x10], 0x5A);
    Frames(1, 0x02);
    EXPECT_EQ(nes->nsfPlaying, 0);
}

// An init routine that keeps what it was handed (A at $10, X at $11, the
// byte at $20 at $12), counts down 1,285 cycles y times (256 times when 0),
// then 256 x 1,285 cycles z - 1 more times, and marks its end at $13; play
// ($801D) counts its calls at $14.
Bytes SlowInitTune(int songs, int first, uint8_t y, uint8_t z, uint8_t chips = 0) {
    const Bytes program = {
        0x85, 0x10,        // STA $10
        0x86, 0x11,        // STX $11
        0xA5, 0x20,        // LDA $20
        0x85, 0x12,        // STA $12
        0xA9, z,           // LDA #z
        0x85, 0x15,        // STA $15
        0xA0, y,           // LDY #y
        0xA2, 0x00,        // LDX #0
        0xCA,              // $8010: DEX
        0xD0, 0xFD,        // BNE $8010
        0x88,              // DEY
        0xD0, 0xFA,        // BNE $8010
        0xC6, 0x15,        // DEC $15
        0xD0, 0xF6,        // BNE $8010
        0xE6, 0x13,        // INC $13
        0x60,              // RTS
        0xE6, 0x14,        // $801D: INC $14
        0x60,              // RTS
    };
    Bytes image = Tune(songs, first, program, 0x8000, chips);
    image[0x0C] = 0x1D;
    return image;
}

// Init gets the song the player shows (counted from 0) in A and the region
// 0 in X.
TEST_F(NsfPlayerTest, InitGetsTheSongInA) {
    const struct {
        int songs, first;
        std::vector<uint8_t> presses;
        int song;
    } cases[] = {
        {5, 1, {}, 0}, {5, 3, {}, 2}, {5, 5, {}, 4}, {5, 1, {0x08}, 1}, {5, 1, {0x04}, 4},
        {40, 1, {0x20}, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.songs << " songs, first " << c.first);
        Build("song.nsf", SlowInitTune(c.songs, c.first, 1, 1));
        for (uint8_t keys : c.presses) Press(keys);
        Frames(1, 0x01);
        EXPECT_EQ(MemoryMap::ram[0x13], 1) << "init returned";
        EXPECT_EQ(MemoryMap::ram[0x10], c.song);
        EXPECT_EQ(MemoryMap::ram[0x11], 0);
    }
}

// Each start clears the CPU RAM before init sees it, and the cartridge RAM
// too unless the tune uses the disk system's sound (whose RAM holds code).
TEST_F(NsfPlayerTest, StartClearsTheRamBeforeInit) {
    for (const uint8_t chips : {0x00, 0x04}) {
        SCOPED_TRACE(int(chips));
        Build("clear.nsf", SlowInitTune(1, 1, 1, 1, chips));
        for (int round = 0; round < 2; round++) {
            MemoryMap::ram[0x20] = 0x77;
            MemoryMap::ram[0x7FF] = 0x66;
            MemoryMap::ram[0x13] = 0x40;
            MemoryMap::workRam[0x1FFF] = 0x55;
            Frames(1, 0x01);
            Frames(1, 0);
            EXPECT_EQ(MemoryMap::ram[0x12], 0) << "init saw the byte of before";
            EXPECT_EQ(MemoryMap::ram[0x7FF], 0);
            EXPECT_EQ(MemoryMap::ram[0x13], 1);
            EXPECT_EQ(MemoryMap::workRam[0x1FFF], chips & 0x04 ? 0x55 : 0);
        }
    }
}

// Init may run for up to a second of lines within the frame that starts the
// tune; play follows in the same frame. An init that runs longer is left
// where it is and play does not start that frame.
TEST_F(NsfPlayerTest, InitRunsUpToOneSecondInTheFirstFrame) {
    const struct {
        uint8_t y, z;
        bool done;  // init returned within the first frame
    } cases[] = {
        {1, 1, true},     // a moment
        {70, 1, true},    // about 3 frames
        {0, 4, true},     // about 44 frames
        {0, 6, false},    // about 66 frames
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << int(c.y) << " z " << int(c.z));
        Build("slow.nsf", SlowInitTune(1, 1, c.y, c.z));
        Frames(1, 0x01);
        EXPECT_EQ(MemoryMap::ram[0x13], c.done ? 1 : 0);
        EXPECT_EQ(MemoryMap::ram[0x14], c.done ? 1 : 0) << "play calls";
        Frames(30, 0);
        EXPECT_EQ(MemoryMap::ram[0x13], 1) << "init ends in later frames";
        EXPECT_GT(MemoryMap::ram[0x14], 0);
    }
}

TEST_F(NsfPlayerTest, ScreenShowsTheTuneAndItsNote) {
    Build("screen.nsf", Tune(1, 1));
    Press(0x01);
    Frames(5);
    // The A of the lower keyboard lights: x = 31 + 3 x 49 + 35.
    EXPECT_EQ(Pixel(213 + 2, 119 + 20), 0x21);
    EXPECT_EQ(Pixel(213 - 7 + 2, 119 + 20), 0x30);  // G stays white
    // The title is drawn in white somewhere in its row.
    int lit = 0;
    for (int x = 53; x < 53 + 9 * 6; x++)
        for (int y = 16; y < 24; y++) lit += Pixel(x, y) == 0x30;
    EXPECT_GT(lit, 20);
    // Chip names: all off in 0x2D.
    lit = 0;
    for (int x = 76; x < 76 + 24; x++)
        for (int y = 61; y < 69; y++) lit += Pixel(x, y) == 0x2D;
    EXPECT_GT(lit, 5);

    nes->runningAhead = 1;  // frames run ahead draw nothing
    std::memset(screen, 0x3F, sizeof screen);
    Frames(1);
    EXPECT_EQ(Pixel(213 + 2, 119 + 20), 0x3F);
    nes->runningAhead = 0;
}

TEST_F(NsfPlayerTest, NoteBands) {
    // Entry 45 and 46 bound the A above middle C; 440 Hz sits inside it.
    Build("notes.nsf", Tune(1, 1));
    Press(0x01);
    Frames(2);
    const int hz = nes->apu->GetChannelHz(0);
    EXPECT_NEAR(hz / 256.0, 440.0, 2.0);
}

}  // namespace
