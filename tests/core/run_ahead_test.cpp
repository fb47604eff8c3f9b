// Run-ahead: frames run on predicted input and taken back leave no trace in
// the frames that follow, on every board.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/crc32.h"
#include "base/messages.h"
#include "core/apu.h"
#include "core/clip_player.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "tests/core/machine_fixture.h"
#include "tests/core/stub_game.h"
#include "tests/core/test_program.h"

namespace {

constexpr int kSamplesPerFrame = 735;  // 44100 Hz

// What one real frame leaves behind.
struct FrameRecord {
    uint32_t picture = 0;
    uint32_t sound = 0;
    uint32_t memory = 0;  // every memory array and the page tables' banks, types and placing
    uint32_t state = 0;   // the save-state stream: registers, board block, sound chips
    bool operator==(const FrameRecord& o) const {
        return picture == o.picture && sound == o.sound && memory == o.memory && state == o.state;
    }
};

std::ostream& operator<<(std::ostream& out, const FrameRecord& r) {
    return out << std::hex << "{picture " << r.picture << ", sound " << r.sound << ", memory "
               << r.memory << ", state " << r.state << "}";
}

uint32_t MemoryCrc() {
    using namespace MemoryMap;
    uint32_t crc = 0;
    auto add = [&crc](const void* p, size_t n) { crc = crc * 31 + Crc32(n, p); };
    add(ram, sizeof ram);
    add(workRam, sizeof workRam);
    add(diskRam, sizeof diskRam);
    add(dummyBank, sizeof dummyBank);
    add(expansionRam, sizeof expansionRam);
    add(chrRam, sizeof chrRam);
    add(nameTableRam, sizeof nameTableRam);
    add(spriteRam, sizeof spriteRam);
    add(bgPalette, sizeof bgPalette);
    add(spritePalette, sizeof spritePalette);
    add(cpuPageTypes, sizeof cpuPageTypes);
    add(cpuPageBanks, sizeof cpuPageBanks);
    add(cpuPagePlaced, sizeof cpuPagePlaced);  // decides what a state load remaps
    add(ppuPageTypes, sizeof ppuPageTypes);
    add(ppuPageBanks, sizeof ppuPageBanks);
    add(chrRamBlockUsed, sizeof chrRamBlockUsed);
    return crc;
}

// The pads of real frame f, and a prediction that is always wrong.
PadSyncWord PadsAt(int f) { return (f % 3 == 1) ? kPadBitA | kPadBitRight : kPadBitStart; }
PadSyncWord WrongGuess(int f) { return ~PadsAt(f) & 0xFF; }

class RunAheadTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        config.sound.Enable = 1;
        config.sound.SamplingRate = 44100;
        config.sound.SamplingBits = 16;
        config.sound.FilterType = 4;
        // A board that maps something else at $E000 may send the game into
        // a halting opcode; it must stay there, not throw.
        config.emulation.IllegalOp = 1;
        LoadBuiltInMessageTexts();
    }

    NES& BuildGame(const std::string& name, const std::vector<uint8_t>& image) {
        nes.reset();  // one machine at a time: they share the memory map
        // The output filter's DC level is one for the process: each run
        // starts from the same one.
        APU::SetDcLevel(0);
        std::srand(1);  // the tune player's stars
        return Build(name, image);
    }

    // Frame f; with `ahead` frames of wrong guesses run ahead after it,
    // before its sound is rendered (so the sound unit still holds the frame's
    // writes when the snapshot is taken).
    FrameRecord Frame(int f, int ahead = 0) {
        nes->pad->SetSyncWord(PadsAt(f));
        nes->RunFrame(1);
        FrameRecord r;
        for (int y = 0; y < kScreenLines; y++)
            r.picture = r.picture * 31 + Crc32(kScreenWidth, screen + y * kScreenPitch + kScreenLeft);
        if (ahead > 0) {
            std::vector<PadSyncWord> guesses;
            for (int i = 1; i <= ahead; i++) guesses.push_back(WrongGuess(f + i));
            EXPECT_TRUE(nes->RunAheadFrames(guesses.data(), ahead, store));
        }
        int16_t samples[kSamplesPerFrame];
        nes->apu->RenderSamples(samples, sizeof samples);
        r.sound = Crc32(sizeof samples, samples);
        r.memory = MemoryCrc();
        std::vector<uint8_t> image;
        nes->WriteStateImage(image);
        r.state = Crc32(image.size(), image.data());
        return r;
    }

    // Frames `from`..`from + count - 1`, each followed by `ahead` frames run
    // ahead.
    std::vector<FrameRecord> Run(int from, int count, int ahead) {
        std::vector<FrameRecord> out;
        for (int f = from; f < from + count; f++) out.push_back(Frame(f, ahead));
        return out;
    }

    std::vector<uint8_t> store;
};

// The frames after run-ahead are the frames of a machine that never ran
// ahead, board by board.
class EveryBoardTest : public RunAheadTest, public ::testing::WithParamInterface<int> {};

std::vector<int> BuiltBoards() {
    std::vector<int> numbers;
    for (int i = 0; i < kBoardTableSize; i++) {
        const int n = kBoardTable[i].number;
        // The disk system and the tune player need images of their own kind
        // (TuneSongsStartedAheadAreTakenBack, run_ahead_disk_test).
        if (kBoardTable[i].create && n != 20 && n != kNsfBoardNumber) numbers.push_back(n);
    }
    return numbers;
}

TEST_P(EveryBoardTest, NextFramesAreThoseOfAMachineThatNeverRanAhead) {
    const int board = GetParam();
    const std::vector<uint8_t> image = stub_game::MakeGame(board, stub_game::TrafficLoop());
    const std::string name = "qx_ahead" + std::to_string(board) + ".nes";
    constexpr int kWarmUp = 6, kFrames = 3;

    // The VS boards connect the VS System's controls, an expansion device,
    // which refuses; their board is taken back once it is gone.
    auto build = [&] {
        BuildGame(name, image);
        if (nes->pad->expansionType == kExpNone) return;
        const PadSyncWord words[1] = {0};
        EXPECT_FALSE(nes->RunAheadFrames(words, 1, store));
        nes->ExecuteCommandArg(kCmdSetExpansion, kExpNone);
    };
    build();
    Run(0, kWarmUp, 0);
    const std::vector<FrameRecord> straight = Run(kWarmUp, kFrames, 0);

    build();
    Run(0, kWarmUp, 0);
    const std::vector<FrameRecord> ahead = Run(kWarmUp, kFrames, 2);
    EXPECT_EQ(ahead, straight);
    EXPECT_EQ(nes->runningAhead, 0);
}

INSTANTIATE_TEST_SUITE_P(Boards, EveryBoardTest, ::testing::ValuesIn(BuiltBoards()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Board" + std::to_string(info.param);
                         });

// Games with CHR-RAM, whose pattern bytes the frames rewrite.
TEST_F(RunAheadTest, ChrRamGoesOnAsBefore) {
    for (int board : {0, 2, 13}) {
        SCOPED_TRACE("board " + std::to_string(board));
        const std::vector<uint8_t> image = stub_game::MakeGame(board, stub_game::TrafficLoop(), 8, 0);
        BuildGame("qx_ahead_chrram.nes", image);
        Run(0, 4, 0);
        const std::vector<FrameRecord> straight = Run(4, 3, 0);
        BuildGame("qx_ahead_chrram.nes", image);
        Run(0, 4, 0);
        EXPECT_EQ(Run(4, 3, 2), straight);
    }
}

// A page the board places itself (here board 5's RAM at $8000, mapped only
// while B or Select is held, as on the wrong guesses) is taken back with the
// frames: a state load would leave a page still marked as placed unmapped.
TEST_F(RunAheadTest, PagesPlacedAheadAreTakenBack) {
    ProgramAssembler a(stub_game::kLoopAddress);
    const uint16_t top = a.Here();
    a.Store(0x5100, 0x03);  // 8 KB banks
    a.LdaZp(0x05);
    a.Op(0x29, 0x06);       // AND #6: B and Select
    a.Op(0xF0, 0x08);       // BEQ rom
    a.Store(0x5114, 0x00);  // RAM bank 0 at $8000
    a.OpAbs(0x4C, top);
    a.Store(0x5114, 0x80);  // rom: ROM bank 0 at $8000
    a.OpAbs(0x4C, top);
    const std::vector<uint8_t> image = stub_game::MakeGame(5, a.Bytes());

    BuildGame("qx_ahead_placed.nes", image);
    Run(0, 4, 0);
    ASSERT_EQ(MemoryMap::cpuPagePlaced[4], 0);
    const std::vector<FrameRecord> straight = Run(4, 3, 0);
    BuildGame("qx_ahead_placed.nes", image);
    Run(0, 4, 0);
    // The frames run ahead do place the page.
    const std::vector<PadSyncWord> guesses = {WrongGuess(4), WrongGuess(5)};
    nes->SaveRunAheadSnapshot(store);
    for (PadSyncWord w : guesses) {
        nes->pad->SetSyncWord(w);
        nes->RunFrame(1);
    }
    EXPECT_EQ(MemoryMap::cpuPagePlaced[4], 1);
    nes->LoadRunAheadSnapshot(store);
    EXPECT_EQ(Run(4, 3, 2), straight);
    EXPECT_EQ(MemoryMap::cpuPagePlaced[4], 0);
}

// A tune: a song started in frames run ahead (its init request, the sound
// unit's reset) is taken back with them, and so is what the song writes to
// the RAM window at $5C00.
TEST_F(RunAheadTest, TuneSongsStartedAheadAreTakenBack) {
    std::vector<uint8_t> tune(128, 0);
    std::memcpy(tune.data(), "NESM\x1A\x01", 6);
    tune[6] = 3;  // songs
    tune[7] = 1;  // first song
    tune[0x09] = 0x80;  // load and init at $8000, play at $8017
    tune[0x0B] = 0x80;
    tune[0x0C] = 0x17;
    tune[0x0D] = 0x80;
    const uint8_t program[] = {0x0A, 0x0A, 0x09, 0x40, 0x8D, 0x02, 0x40,  // the song sets the pitch
                               0xA9, 0x01, 0x8D, 0x15, 0x40,              // LDA #1, STA $4015
                               0xA9, 0xBF, 0x8D, 0x00, 0x40,              // LDA #$BF, STA $4000
                               0xA9, 0x08, 0x8D, 0x03, 0x40,              // LDA #8, STA $4003
                               0x60,                                      // RTS
                               0xE6, 0x20,                                // play: INC $20
                               0xA6, 0x20, 0x8A, 0x9D, 0x00, 0x5C,        // LDX $20, TXA, STA $5C00,X
                               0x60};                                     // RTS
    tune.insert(tune.end(), program, program + sizeof program);

    auto run = [&](bool ahead) {
        BuildGame("qx_ahead_tune.nsf", tune);
        nes->pad->nsfKeys = 0x01;  // play
        Run(0, 1, 0);
        nes->pad->nsfKeys = 0;
        Run(1, 5, 0);
        if (ahead) {
            // One frame each, so that the driver's requests are still
            // pending when the frames are taken back.
            const PadSyncWord words[1] = {0};
            const int song = nes->nsfSong;
            for (uint8_t keys : {0x08 | 0x01, 0x02}) {  // next song and play; stop
                nes->pad->nsfKeys = keys;
                EXPECT_TRUE(nes->RunAheadFrames(words, 1, store));
            }
            EXPECT_EQ(nes->nsfSong, song);
            nes->pad->nsfKeys = 0;
            // Two frames of the song played ahead: each writes the next byte
            // of the sound RAM window.
            const PadSyncWord two[2] = {0, 0};
            EXPECT_TRUE(nes->RunAheadFrames(two, 2, store));
        }
        return Run(6, 4, 0);
    };
    const std::vector<FrameRecord> straight = run(false);
    EXPECT_EQ(run(true), straight);
}

// The generated game with sound, DMC, sprite DMA, scrolling, bank switches
// and (board 4) scanline interrupts: sound rendered after the call goes on
// from where it was, and the run-ahead frames themselves repeat.
TEST_F(RunAheadTest, SoundAndInterruptsGoOnAsBefore) {
    constexpr int kWarmUp = 20, kFrames = 10;
    for (int board : {0, 1, 4}) {
        SCOPED_TRACE("board " + std::to_string(board));
        const std::vector<uint8_t> image = MakeTestGame(board);
        BuildGame("qx_ahead_game.nes", image);
        Run(0, kWarmUp, 0);
        const std::vector<FrameRecord> straight = Run(kWarmUp, kFrames, 0);

        BuildGame("qx_ahead_game.nes", image);
        Run(0, kWarmUp, 0);
        EXPECT_EQ(Run(kWarmUp, kFrames, 3), straight);
    }
}

// The sound unit's ring of queued writes, its live part running across the
// ring's end when the snapshot is taken.
TEST_F(RunAheadTest, QueuedWritesAcrossTheRingsEnd) {
    auto run = [&](int ahead) {
        BuildGame("qx_ahead_ring.nes", MakeTestGame(0));
        Run(0, 3, 0);
        // Written and rendered, so the ring's next write lands just before
        // its end: the next frame's writes run across it.
        int16_t samples[kSamplesPerFrame];
        const int writes = (APU::kQueueSize - 5 - nes->apu->NextInternalSlot()) & (APU::kQueueSize - 1);
        for (int i = 0; i < writes; i++) nes->WriteBus(0x4011, uint8_t(i & 0x7F));
        nes->apu->RenderSamples(samples, sizeof samples);
        EXPECT_EQ(nes->apu->NextInternalSlot(), APU::kQueueSize - 5);
        return Run(3, 6, ahead);
    };
    const std::vector<FrameRecord> straight = run(0);
    EXPECT_EQ(run(1), straight);
}

TEST_F(RunAheadTest, SameWordsDrawTheSamePictures) {
    BuildGame("qx_ahead_repeat.nes", MakeTestGame(4));
    Run(0, 12, 0);
    const PadSyncWord words[2] = {kPadBitA, kPadBitB | kPadBitLeft};
    auto picture = [this] {
        uint32_t crc = 0;
        for (int y = 0; y < kScreenLines; y++)
            crc = crc * 31 + Crc32(kScreenWidth, screen + y * kScreenPitch + kScreenLeft);
        return crc;
    };
    ASSERT_TRUE(nes->RunAheadFrames(words, 2, store));
    const uint32_t first = picture();
    std::memset(screen, 0, sizeof screen);
    ASSERT_TRUE(nes->RunAheadFrames(words, 2, store));
    EXPECT_EQ(picture(), first);
}

// RAM that becomes live after the snapshot (a board mapping a bank of its
// RAM for the first time in a frame run ahead) is not in the store; it comes
// back as it was all the same, with its mark and the page tables.
TEST_F(RunAheadTest, BlocksFirstMappedAheadComeBack) {
    struct Case {
        const char* name;
        uint8_t* block;
        size_t bytes;
        void (*map)();
        uint8_t* (*page)();  // where the frame writes once it is mapped
        const uint8_t* mark;
    };
    const Case cases[] = {
        {"work RAM bank", MemoryMap::workRam + 3 * 8192, 8192,
         [] { SetCpuPage(3, MemoryMap::workRam + 3 * 8192, MemoryMap::kPageRam); },
         [] { return MemoryMap::cpuPages[3]; }, &MemoryMap::workRamLive[3]},
        {"disk RAM", MemoryMap::diskRam + 2 * 8192, 8192,
         [] { SetCpuPage(5, MemoryMap::diskRam + 2 * 8192, MemoryMap::kPageRam); },
         [] { return MemoryMap::cpuPages[5]; }, &MemoryMap::diskRamLive[2]},
        {"spare bank", MemoryMap::dummyBank, 8192,
         [] { SetCpuPage(2, MemoryMap::dummyBank, MemoryMap::kPageRam); },
         [] { return MemoryMap::cpuPages[2]; }, &MemoryMap::dummyBankLive[0]},
        {"pattern RAM", MemoryMap::chrRam + 5 * 4096, 4096, [] { SetChrRamBank4K(0, 5); },
         [] { return MemoryMap::ppuPages[0]; }, &MemoryMap::chrRamBlockUsed[5]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildGame("qx_ahead_first.nes", LoopingInes(2, 0));
        Run(0, 2, 0);
        // As a battery file or a state left it.
        for (size_t i = 0; i < c.bytes; i++) c.block[i] = uint8_t(i * 7 + 1);
        const std::vector<uint8_t> before(c.block, c.block + c.bytes);
        const uint32_t memory = MemoryCrc();
        ASSERT_EQ(*c.mark, 0);

        nes->SaveRunAheadSnapshot(store);
        c.map();
        std::memset(c.page(), 0xA5, 1024);
        nes->RunFrame(1);
        nes->LoadRunAheadSnapshot(store);

        EXPECT_EQ(std::vector<uint8_t>(c.block, c.block + c.bytes), before);
        EXPECT_EQ(*c.mark, 0);
        EXPECT_EQ(MemoryCrc(), memory);
        // The next snapshot leaves it out again, and a later load does not
        // bring it back a second time.
        nes->SaveRunAheadSnapshot(store);
        nes->LoadRunAheadSnapshot(store);
        c.block[0] ^= 0xFF;
        nes->LoadRunAheadSnapshot(store);
        EXPECT_EQ(c.block[0], uint8_t(before[0] ^ 0xFF));
    }
}

// Refusals leave the machine and the store as they were.
class RunAheadRefusalTest : public RunAheadTest {
protected:
    void ExpectRefused(int count) {
        std::vector<uint8_t> before, after;
        nes->WriteStateImage(before);
        const uint32_t memory = MemoryCrc();
        store.assign(3, 0x77);
        const PadSyncWord words[1] = {kPadBitStart};
        EXPECT_FALSE(nes->RunAheadFrames(words, count, store));
        nes->WriteStateImage(after);
        EXPECT_EQ(after, before);
        EXPECT_EQ(MemoryCrc(), memory);
        EXPECT_EQ(store, std::vector<uint8_t>(3, 0x77));
    }
};

TEST_F(RunAheadRefusalTest, RefusesWhatItCannotTakeBack) {
    struct Case {
        const char* name;
        int count;
        void (*prepare)(NES&);
    };
    const Case cases[] = {
        {"no frames", 0, [](NES&) {}},
        {"negative count", -1, [](NES&) {}},
        {"tape playing", 1, [](NES& m) { m.tapePlay = 1; }},
        {"tape recording", 1, [](NES& m) { m.tapeRecord = 1; }},
        {"barcode", 1, [](NES& m) { m.SetBarcode("4901234567894", 13); }},
        {"byte sequence", 1, [](NES& m) { m.seqActive = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildGame("qx_ahead_refuse.nes", MakeTestGame(0));
        Run(0, 5, 0);
        c.prepare(*nes);
        ExpectRefused(c.count);
        nes->tapePlay = nes->tapeRecord = 0;
    }
}

// Every expansion device is fed by the host, outside the snapshot: any of
// them connected refuses, the guns and the keyboards alike.
TEST_F(RunAheadRefusalTest, RefusesWithAnyExpansionDevice) {
    const std::vector<uint8_t> image = stub_game::MakeGame(0, stub_game::TrafficLoop(), 2, 1);
    for (int type : {kExpPaddle, kExpHyperShot, kExpZapper, kExpKeyboard, kExpCrazyClimber,
                     kExpToprider, kExpSpaceShadowGun, kExpFamilyTrainerA, kExpFamilyTrainerB,
                     kExpExcitingBoxing, kExpMahjang, kExpOekakidsTablet, kExpTurboFile,
                     kExpVsUnisystem, kExpVsZapper, kExpGyromite, kExpSuporKeyboard}) {
        SCOPED_TRACE("device " + std::to_string(type));
        BuildGame("qx_ahead_device.nes", image);
        nes->ExecuteCommandArg(kCmdSetExpansion, type);
        nes->pad->SetExpansionSyncWord(0x00013020);
        Run(0, 4, 0);
        ASSERT_EQ(nes->pad->expansionType, type);
        ExpectRefused(1);
    }
    // Taken off again, the same game runs ahead.
    nes->ExecuteCommandArg(kCmdSetExpansion, kExpNone);
    const PadSyncWord words[1] = {0};
    EXPECT_TRUE(nes->RunAheadFrames(words, 1, store));
}

// A frame that throws (a halting opcode, here when the guessed pad presses
// B, which the real pads never do) leaves the machine where it was before
// the exception leaves.
TEST_F(RunAheadTest, ThrowingFrameStillPutsTheMachineBack) {
    ProgramAssembler loop(stub_game::kLoopAddress);
    const uint16_t top = loop.Here();
    loop.Op(0xE6, 0x10);  // INC $10
    loop.LdaZp(0x05);     // the pad byte the NMI read
    loop.Op(0x29, 0x04);  // AND #$04 (B: the second of the four bits read)
    loop.Op(0xF0, 0x01);  // BEQ +1
    loop.Op(0x02);        // JAM
    loop.OpAbs(0x4C, top);
    const std::vector<uint8_t> image = stub_game::MakeGame(0, loop.Bytes(), 2, 1);
    config.emulation.IllegalOp = 0;

    BuildGame("qx_ahead_throw.nes", image);
    Run(0, 4, 0);
    const std::vector<FrameRecord> straight = Run(4, 3, 0);

    BuildGame("qx_ahead_throw.nes", image);
    Run(0, 4, 0);
    const PadSyncWord words[2] = {0, kPadBitB};
    EXPECT_THROW(nes->RunAheadFrames(words, 2, store), const char*);
    EXPECT_EQ(nes->runningAhead, 0);
    EXPECT_EQ(Run(4, 3, 0), straight);
}

// Board 092 says a phrase on every loop; frames run ahead stay silent.
TEST_F(RunAheadTest, BoardsPlayNoClipsWhileRunningAhead) {
    struct Clips : ClipPlayer {
        int played = 0;
        int PlayClip(int) override { return ++played; }
        int LoopClip(int) override { return 1; }
        int StopClip(int) override { return 1; }
        void StopAllClips() override {}
    } clips;
    SetClipPlayer(&clips);
    config.sound.ExtraSoundEnable = 1;
    ProgramAssembler loop(stub_game::kLoopAddress);
    const uint16_t top = loop.Here();
    loop.Store(0x80C4, 0x20);
    loop.OpAbs(0x4C, top);
    BuildGame("qx_ahead_clips.nes", stub_game::MakeGame(92, loop.Bytes(), 8, 16));
    const PadSyncWord words[1] = {0};
    EXPECT_TRUE(nes->RunAheadFrames(words, 1, store));
    EXPECT_EQ(clips.played, 0);
    nes->RunFrame(0);
    EXPECT_GT(clips.played, 0);
    SetClipPlayer(nullptr);
}

// A "once" cheat applied in a frame run ahead is still there for the real
// frame.
TEST_F(RunAheadTest, OnceCheatWaitsForTheRealFrame) {
    BuildGame("qx_ahead_cheat.nes", LoopingInes(2, 1));
    CheatCode code{};
    code.flags = kCheatEnabled;
    code.type = kCheatOnce;
    code.size = 0;  // one byte
    code.address = 0x0123;
    code.data = 0x42;
    nes->AppendCheat(code);
    const PadSyncWord words[1] = {0};
    ASSERT_TRUE(nes->RunAheadFrames(words, 1, store));
    EXPECT_EQ(MemoryMap::ram[0x123], 0);
    nes->RunFrame(0);
    EXPECT_EQ(MemoryMap::ram[0x123], 0x42);
    CheatCode after{};
    ASSERT_EQ(nes->CopyCheat(0, after), 1);
    EXPECT_EQ(after.flags, 0);
}

// The store takes its exact size and is reused.
TEST_F(RunAheadTest, StoreIsReused) {
    BuildGame("qx_ahead_store.nes", LoopingInes(2, 1));
    std::vector<uint8_t> measured;
    nes->SaveRunAheadSnapshot(measured);
    store.assign(measured.size() + 100, 0);
    const PadSyncWord words[1] = {0};
    ASSERT_TRUE(nes->RunAheadFrames(words, 1, store));
    EXPECT_EQ(store.size(), measured.size());
    const uint8_t* data = store.data();
    ASSERT_TRUE(nes->RunAheadFrames(words, 1, store));
    EXPECT_EQ(store.data(), data);
}

}  // namespace
