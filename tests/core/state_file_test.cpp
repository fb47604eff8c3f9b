#include "core/state_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/app_paths.h"
#include "base/byte_order.h"
#include "base/config.h"
#include "base/crc32.h"
#include "base/messages.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "tests/core/game_fixture.h"
#include "tests/core/test_images.h"
#include "tests/core/test_program.h"

namespace {

struct Block {
    std::string tag;
    uint16_t version;
    uint32_t size;
    size_t at;  // offset of the block header
};

// The blocks of an image as this program writes it (the size fields tell
// where each ends, except "DISKDATA").
std::vector<Block> Blocks(const std::vector<uint8_t>& image) {
    std::vector<Block> out;
    size_t at = kStateHeaderBytes;
    while (at + 16 <= image.size()) {
        Block b{std::string(reinterpret_cast<const char*>(&image[at]), 8), GetLe16(&image[at + 10]),
                GetLe32(&image[at + 12]), at};
        out.push_back(b);
        at += 16 + b.size;
    }
    return out;
}

// The block with the tag; an empty tag when there is none.
Block Find(const std::vector<Block>& blocks, const char* tag) {
    for (const Block& b : blocks)
        if (b.tag == tag) return b;
    return Block{"", 0, 0, 0};
}

class StateTest : public GameTest {};


// Save, load, run on: the pictures and the sound are those of a run that
// never stopped, whether the state goes into a fresh machine or back into
// the one that went on; and taking the state changes nothing of the run.
TEST_F(StateTest, LoadedRunsMatchAnUninterruptedRun) {
    constexpr int kBefore = 45, kAfter = 50;
    for (int board : {0, 1, 3, 4}) {
        SCOPED_TRACE("board " + std::to_string(board));
        Build(board);
        Run(0, kBefore);
        std::vector<uint8_t> state;
        nes->WriteStateImage(state);
        const std::vector<FrameRecord> saver = Run(kBefore, kAfter);

        Build(board);
        Run(0, kBefore);
        const std::vector<FrameRecord> straight = Run(kBefore, kAfter);
        EXPECT_TRUE(saver == straight) << "taking the state changed the run";

        // The program keeps the picture and the sound changing.
        int changes = 0;
        for (int i = 1; i < kAfter; i++)
            changes += straight[i].picture != straight[i - 1].picture && straight[i].sound != straight[i - 1].sound;
        EXPECT_GT(changes, kAfter / 2);

        Build(board);
        ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
        EXPECT_TRUE(Run(kBefore, kAfter) == straight) << "fresh machine";
        ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
        EXPECT_TRUE(Run(kBefore, kAfter) == straight) << "same machine, later";
    }
}

// Boards of the board-4 family and the CHR-latch boards, run by the same
// program (its bank and counter writes land in each board's own layout): a
// state taken mid-run and loaded into a fresh machine goes on as the run
// that never stopped.
TEST_F(StateTest, Board4FamilyRunsGoOnAfterALoad) {
    constexpr int kBefore = 25, kAfter = 25;
    for (int board : {9, 12, 45, 74, 116, 165, 187, 245, 251, 254}) {
        SCOPED_TRACE("board " + std::to_string(board));
        std::vector<uint8_t> img = MakeTestGame(4);
        img[6] = uint8_t((img[6] & 0x0F) | ((board & 0x0F) << 4));
        img[7] = uint8_t((img[7] & 0x0F) | (board & 0xF0));
        const std::string name = "qx_state_family" + std::to_string(board) + ".nes";

        BuildImage(name, img);
        const std::vector<FrameRecord> straight = Run(0, kBefore + kAfter);
        int changes = 0;
        for (int i = 1; i < kBefore + kAfter; i++) changes += straight[i].picture != straight[i - 1].picture;
        EXPECT_GT(changes, kAfter) << "the program runs on this board";

        BuildImage(name, img);
        Run(0, kBefore);
        std::vector<uint8_t> state;
        nes->WriteStateImage(state);
        BuildImage(name, img);
        ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
        EXPECT_TRUE(Run(kBefore, kAfter) ==
                    std::vector<FrameRecord>(straight.begin() + kBefore, straight.end()));
    }
}

// Sound writes that the renderer has not reached when the state is taken
// (those of a frame's last instructions) keep their time: the state carries
// up to two of them; with more waiting they are rendered at once, as before,
// and a load still continues exactly as the run that took the state.
TEST_F(StateTest, UnrenderedSoundWritesKeepTheirTime) {
    constexpr int kBefore = 30, kAfter = 8;
    for (int writes : {1, 2, 3}) {
        SCOPED_TRACE(writes);
        auto lateWrites = [&] {
            for (int i = 0; i < writes; i++) nes->WriteBus(uint16_t(0x4002 + 4 * (i & 1)), uint8_t(0x40 + i));
        };
        Build(0);
        Run(0, kBefore);
        lateWrites();
        const std::vector<FrameRecord> straight = Run(kBefore, kAfter);

        Build(0);
        Run(0, kBefore);
        lateWrites();
        std::vector<uint8_t> state;
        nes->WriteStateImage(state);
        const std::vector<FrameRecord> saver = Run(kBefore, kAfter);
        if (writes <= 2) {
            EXPECT_TRUE(saver == straight);
        }

        Build(0);
        ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
        EXPECT_TRUE(Run(kBefore, kAfter) == saver);
    }
}

// A queued write in a state is one the CPU made before the state was taken:
// one stamped later (a damaged file) is due at once, and does not hold back
// the game's next sound writes for minutes.
TEST_F(StateTest, QueuedSoundWriteStampedLaterIsDueAtOnce) {
    Build(0);
    Run(0, 30);
    nes->WriteBus(0x4002, 0x40);  // left for the renderer
    std::vector<uint8_t> state;
    nes->WriteStateImage(state);
    uint8_t* reg = &state[Find(Blocks(state), "REG DATA").at + 16];
    ASSERT_EQ(reg[76], 1);
    std::vector<FrameRecord> runs[2];
    for (int k = 0; k < 2; k++) {
        PutLe32(reg + 80, k ? 0x3FFFFFFFu : 0u);  // cycles after the state's CPU time
        Build(0);
        ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
        runs[k] = Run(30, 6);
        EXPECT_LT(nes->apu->QueuedWrites(), 64);
    }
    EXPECT_TRUE(runs[1] == runs[0]);
}

// Board 4 takes interrupts and switches banks: its block and the page tables
// must both come back.
TEST_F(StateTest, BoardBlockAndPagesComeBack) {
    Build(4);
    Run(0, 20);
    std::vector<uint8_t> state;
    nes->WriteStateImage(state);
    const Snapshot before(*nes);
    Run(20, 13);
    ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
    EXPECT_TRUE(Snapshot(*nes) == before);
}

TEST_F(StateTest, BlocksInWritingOrder) {
    struct Case {
        int board;
        uint8_t flags6;  // added to the image's
        std::vector<std::string> tags;
    };
    const std::vector<std::string> plain = {"REG DATA", "RAM DATA", "MMU DATA", "CTR DATA", "SND DATA"};
    const std::vector<std::string> board = {"REG DATA", "RAM DATA", "MMU DATA", "MMC DATA", "CTR DATA", "SND DATA"};
    for (const Case& c : {Case{0, 0, plain}, Case{3, 0, plain}, Case{1, 0x02, board}, Case{4, 0, board}}) {
        SCOPED_TRACE("board " + std::to_string(c.board));
        std::vector<uint8_t> img = MakeTestGame(c.board);
        img[6] |= c.flags6;
        BuildImage("qx_state_order.nes", img);
        Run(0, 3);
        std::vector<uint8_t> state;
        nes->WriteStateImage(state);
        ASSERT_GE(state.size(), size_t(kStateHeaderBytes));
        EXPECT_EQ(std::memcmp(state.data(), "Quenatrix ST", 12), 0);
        EXPECT_EQ(GetLe16(&state[12]), 0);
        EXPECT_EQ(GetLe16(&state[14]), 0x0200);
        EXPECT_EQ(GetLe32(&state[16]), nes->rom->gameCrc);
        const std::vector<Block> blocks = Blocks(state);
        std::vector<std::string> tags;
        for (const Block& b : blocks) tags.push_back(b.tag);
        EXPECT_EQ(tags, c.tags);
        // The size fields account for every byte.
        EXPECT_EQ(blocks.back().at + 16 + blocks.back().size, state.size());
        EXPECT_EQ(Find(blocks, "REG DATA").version, 0x0210);
        EXPECT_EQ(Find(blocks, "REG DATA").size, 96u);
        const uint32_t battery = (c.flags6 & 2) ? uint32_t(nes->saveRamSize) : 0;
        EXPECT_EQ(Find(blocks, "RAM DATA").size, 2336u + battery);
        EXPECT_EQ(Find(blocks, "MMU DATA").version, 0x0200);
        EXPECT_EQ(Find(blocks, "SND DATA").size, 2048u);
        EXPECT_EQ(Find(blocks, "CTR DATA").size, 32u);
    }
}

// "REG DATA" and "CTR DATA" field by field: each value at its offset in the
// file, and back in its place after a load.
TEST_F(StateTest, RegisterAndControllerFieldsSitAtTheirOffsets) {
    Build(0);
    Run(0, 3);
    CPU& cpu = *nes->cpu;
    PAD& pad = *nes->pad;
    auto set = [&](int k) {  // k = 0 or 1: two sets of distinct values
        cpu.PC = uint16_t(0x8123 + k);
        cpu.A = uint8_t(0x11 + k);
        cpu.X = uint8_t(0x22 + k);
        cpu.Y = uint8_t(0x33 + k);
        cpu.S = uint8_t(0xE4 + k);
        cpu.P = uint8_t(0x65 - 4 * k);
        cpu.irqRequest = uint8_t(0x05 - 4 * k);
        ApuFrameSequencer seq;
        seq.reg4017 = uint8_t(0x40 + 0x40 * k);
        seq.frameFlag = uint8_t(0xFF * (1 - k));
        seq.step = uint8_t(2 + k);
        seq.fiveStep = uint8_t(1 - k);
        seq.counter = 1234 + k;
        nes->apu->Internal().SetFrameSequencer(seq);
        cpu.SetDmaCycles(513 + k);
        const uint8_t regs[4] = {uint8_t(0x90 + k), uint8_t(0x1E + k), uint8_t(0x80 + k), uint8_t(0x42 + k)};
        std::memcpy(MemoryMap::ppuRegs, regs, 4);
        MemoryMap::ppuReadBuffer = uint8_t(0x5A + k);
        MemoryMap::ppuToggle = uint8_t(1 - k);
        MemoryMap::loopyT = uint16_t(0x2345 + k);
        MemoryMap::loopyV = uint16_t(0x1234 + k);
        MemoryMap::loopyX = uint16_t(5 + k);
        pad.port1 = 0x11223344u + k;
        pad.port2 = 0x55667788u + k;
        pad.pad3Reg = 0x99AABBCCu + k;
        pad.pad4Reg = 0xDDEEFF01u + k;
        pad.strobe = uint8_t(1 - k);
        for (int i = 0; i < 4; i++) pad.latched[i] = uint8_t(0xA1 + 0x11 * i + k);
        pad.latchedMicrophone = uint8_t(kMicrophoneBit * (1 - k));
    };
    set(0);
    std::vector<uint8_t> state;
    nes->WriteStateImage(state);
    const std::vector<Block> blocks = Blocks(state);
    struct Field {
        const char* tag;
        size_t offset, size;
        uint64_t value;
    };
    const Field fields[] = {
        {"REG DATA", 0, 2, 0x8123}, {"REG DATA", 2, 1, 0x11},  {"REG DATA", 3, 1, 0x22},
        {"REG DATA", 4, 1, 0x33},   {"REG DATA", 5, 1, 0xE4},  {"REG DATA", 6, 1, 0x65},
        {"REG DATA", 7, 1, 0x05},   {"REG DATA", 8, 1, 0x40},  {"REG DATA", 9, 1, 0xFF},
        {"REG DATA", 10, 1, 2},     {"REG DATA", 11, 1, 1},    {"REG DATA", 12, 4, 1234},
        {"REG DATA", 16, 4, 513},   {"REG DATA", 20, 8, nes->cpuCycles},
        {"REG DATA", 28, 8, nes->masterCycles},
        {"REG DATA", 64, 1, 0x90},  {"REG DATA", 65, 1, 0x1E}, {"REG DATA", 66, 1, 0x80},
        {"REG DATA", 67, 1, 0x42},  {"REG DATA", 68, 1, 0x5A}, {"REG DATA", 69, 1, 1},
        {"REG DATA", 70, 2, 0x2345}, {"REG DATA", 72, 2, 0x1234}, {"REG DATA", 74, 2, 5},
        {"CTR DATA", 0, 4, 0x11223344}, {"CTR DATA", 4, 4, 0x55667788},
        {"CTR DATA", 8, 4, 0x99AABBCC}, {"CTR DATA", 12, 4, 0xDDEEFF01},
        {"CTR DATA", 16, 1, 0xFF},  {"CTR DATA", 17, 4, 0xD4C3B2A1},
        {"CTR DATA", 21, 1, kMicrophoneBit}, {"CTR DATA", 22, 10, 0},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(std::string(f.tag) + " offset " + std::to_string(f.offset));
        const Block b = Find(blocks, f.tag);
        ASSERT_FALSE(b.tag.empty());
        uint64_t v = 0;
        for (size_t i = f.size; i-- > 0;) v = v << 8 | state[b.at + 16 + f.offset + i];
        EXPECT_EQ(v, f.value);
    }

    set(1);
    ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
    EXPECT_EQ(cpu.PC, 0x8123);
    EXPECT_EQ(cpu.A, 0x11);
    EXPECT_EQ(cpu.X, 0x22);
    EXPECT_EQ(cpu.Y, 0x33);
    EXPECT_EQ(cpu.S, 0xE4);
    EXPECT_EQ(cpu.P, 0x65);
    EXPECT_EQ(cpu.irqRequest, 0x05);
    const ApuFrameSequencer seq = nes->apu->Internal().GetFrameSequencer();
    EXPECT_EQ(seq.reg4017, 0x40);
    EXPECT_EQ(seq.frameFlag, 0xFF);
    EXPECT_EQ(seq.step, 2);
    EXPECT_EQ(seq.fiveStep, 1);
    EXPECT_EQ(seq.counter, 1234);
    EXPECT_EQ(cpu.GetDmaCycles(), 513);
    const uint8_t regs[4] = {0x90, 0x1E, 0x80, 0x42};
    EXPECT_EQ(std::memcmp(MemoryMap::ppuRegs, regs, 4), 0);
    EXPECT_EQ(MemoryMap::ppuReadBuffer, 0x5A);
    EXPECT_EQ(MemoryMap::ppuToggle, 1);
    EXPECT_EQ(MemoryMap::loopyT, 0x2345);
    EXPECT_EQ(MemoryMap::loopyV, 0x1234);
    EXPECT_EQ(MemoryMap::loopyX, 5);
    EXPECT_EQ(pad.port1, 0x11223344u);
    EXPECT_EQ(pad.port2, 0x55667788u);
    EXPECT_EQ(pad.pad3Reg, 0x99AABBCCu);
    EXPECT_EQ(pad.pad4Reg, 0xDDEEFF01u);
    EXPECT_EQ(pad.strobe, 1);
    for (int i = 0; i < 4; i++) EXPECT_EQ(pad.latched[i], 0xA1 + 0x11 * i) << "pad " << i;
    EXPECT_EQ(pad.latchedMicrophone, kMicrophoneBit);
}

// A light gun in the expansion port: its word is its aim and trigger.
class FakeGun final : public EXPAD {
public:
    using EXPAD::EXPAD;
    void SetSyncField(int f, int32_t v) override {
        if (f >= 0 && f < 3) field[f] = v;
    }
    int32_t GetSyncField(int f) override { return f >= 0 && f < 3 ? field[f] : 0; }
    void CopySnapshot(SnapshotCopier&) override {}
    int32_t field[3] = {-1, -1, 0};
};

TEST_F(StateTest, ExpansionWordTravelsOnlyWithADevice) {
    Build(0);
    nes->pad->expansionType = kExpZapper;
    nes->pad->device = new FakeGun(nes.get());
    nes->pad->SetExpansionSyncWord(0x0001'2040);
    std::vector<uint8_t> state;
    nes->WriteStateImage(state);
    const std::vector<Block> blocks = Blocks(state);
    ASSERT_EQ(blocks.back().tag, "EXCTRDAT");
    EXPECT_EQ(GetLe32(&state[blocks.back().at + 16]), 0x0001'2040u);
    nes->pad->SetExpansionSyncWord(0x8000'0000);
    ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
    EXPECT_EQ(nes->pad->GetExpansionSyncWord(), 0x0001'2040u);
    EXPECT_EQ(nes->zapperX, 0x40);
    EXPECT_EQ(nes->zapperY, 0x20);
}

// What a movie embeds is followed by frame data: reading stops at the first
// name that is no block, successfully; an empty stream loads nothing.
TEST_F(StateTest, UnknownBlockEndsReadingAndEmptyStreamLoadsNothing) {
    Build(0);
    Run(0, 5);
    std::vector<uint8_t> state;
    nes->WriteStateImage(state);
    std::vector<uint8_t> withTail = state;
    const Block reg = Blocks(state)[0];
    // A register block with another PC, behind a foreign name.
    std::vector<uint8_t> extra(state.begin() + long(reg.at), state.begin() + long(reg.at + 16 + reg.size));
    PutLe16(&extra[16], 0x1234);
    const uint8_t frames[16] = {0x01, 0x00, 0xF0, 0x01, 0x00, 'x'};
    withTail.insert(withTail.end(), frames, frames + 16);
    withTail.insert(withTail.end(), extra.begin(), extra.end());

    Run(5, 4);
    ASSERT_EQ(nes->ReadStateImage(withTail.data(), withTail.size()), 1);
    EXPECT_NE(nes->cpu->PC, 0x1234);
    EXPECT_TRUE(Snapshot(*nes).image == state);

    const Snapshot before(*nes);
    EXPECT_EQ(nes->ReadStateImage(nullptr, 0), 1);
    EXPECT_TRUE(Snapshot(*nes) == before);
}

// Every refusal leaves the running game exactly as it was.
TEST_F(StateTest, RefusedStatesChangeNothing) {
    const char* const kShort = BuiltInMessageText(kMsgReadFailed);
    const char* const kWrongKind = BuiltInMessageText(kMsgUnsupportedFormat);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&, const std::vector<Block>&)> edit;
        const char* text;
    };
    auto blockData = [](std::vector<uint8_t>& s, const std::vector<Block>& b, const char* tag) {
        return &s[Find(b, tag).at + 16];
    };
    auto sizeField = [](std::vector<uint8_t>& s, const std::vector<Block>& b, const char* tag) {
        return &s[Find(b, tag).at + 12];
    };
    auto cutInside = [](const char* tag) {
        return [tag](std::vector<uint8_t>& s, const std::vector<Block>& b) {
            const Block k = Find(b, tag);
            s.resize(k.at + 16 + k.size - 1);
        };
    };
    const std::vector<Case> cases = {
        {"wrong magic", [](auto& s, auto&) { s[3] = 'X'; }, kWrongKind},
        {"header cut", [](auto& s, auto&) { s.resize(9); }, kShort},
        {"full header cut", [](auto& s, auto&) { s.resize(24); }, kShort},
        {"block header cut", [](auto& s, auto& b) { s.resize(b[1].at + 10); }, kShort},
        {"registers cut", cutInside("REG DATA"), kShort},
        {"RAM cut", cutInside("RAM DATA"), kShort},
        {"pages cut", cutInside("MMU DATA"), kShort},
        {"board block cut", cutInside("MMC DATA"), kShort},
        {"controllers cut", cutInside("CTR DATA"), kShort},
        {"sound cut", cutInside("SND DATA"), kShort},
        {"registers long", [&](auto& s, auto& b) { PutLe32(sizeField(s, b, "REG DATA"), 97); }, kWrongKind},
        {"RAM without battery RAM",
         [&](auto& s, auto& b) { PutLe32(sizeField(s, b, "RAM DATA"), 2336 + 8192); }, kWrongKind},
        {"pages long", [&](auto& s, auto& b) { PutLe32(sizeField(s, b, "MMU DATA"), 68 + 4096 + 4096); },
         kWrongKind},
        {"board block long", [&](auto& s, auto& b) { PutLe32(sizeField(s, b, "MMC DATA"), 512); }, kWrongKind},
        {"controllers short", [&](auto& s, auto& b) { PutLe32(sizeField(s, b, "CTR DATA"), 16); }, kWrongKind},
        {"sound short", [&](auto& s, auto& b) { PutLe32(sizeField(s, b, "SND DATA"), 1024); }, kWrongKind},
        {"sound huge", [&](auto& s, auto& b) { PutLe32(sizeField(s, b, "SND DATA"), 1u << 30); }, kWrongKind},
        {"picture page of no known type",
         [&](auto& s, auto& b) { blockData(s, b, "MMU DATA")[24 + 9] = 0x42; }, kUnknownBankTypes},
        {"CPU behind the master clock",
         [&](auto& s, auto& b) { PutLe64(blockData(s, b, "REG DATA") + 28, uint64_t(1) << 40); }, kWrongKind},
        {"CPU far ahead of the master clock",
         [&](auto& s, auto& b) { PutLe64(blockData(s, b, "REG DATA") + 20, uint64_t(1) << 40); }, kWrongKind},
        {"counters past any run",
         [&](auto& s, auto& b) {
             PutLe64(blockData(s, b, "REG DATA") + 20, ~uint64_t(0) / 12);
             PutLe64(blockData(s, b, "REG DATA") + 28, ~uint64_t(0));
         },
         kWrongKind},
        {"too many queued sound writes", [&](auto& s, auto& b) { blockData(s, b, "REG DATA")[76] = 3; },
         kWrongKind},
    };
    Build(4);
    Run(0, 30);
    std::vector<uint8_t> good;
    nes->WriteStateImage(good);
    const std::vector<Block> blocks = Blocks(good);
    Run(30, 7);  // the machine has moved on from the state
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.edit(bad, blocks);
        const Snapshot before(*nes);
        try {
            nes->ReadStateImage(bad.data(), bad.size());
            ADD_FAILURE() << "loaded";
        } catch (const char* text) {
            EXPECT_STREQ(text, c.text);
        }
        EXPECT_TRUE(Snapshot(*nes) == before);
    }
}

// A game without CHR-ROM can hold no CHR-ROM page: no CHR-ROM setter is
// called for one in a state.
TEST_F(StateTest, ChrRomPageOnAChrRamGameIsRefused) {
    std::vector<uint8_t> img = MakeInes(2, 0, 0x01);
    img[16 + 32768 - 4] = 0x00;
    img[16 + 32768 - 3] = 0x80;
    BuildImage("qx_state_chrram.nes", img);
    std::vector<uint8_t> state;
    nes->WriteStateImage(state);
    const std::vector<Block> blocks = Blocks(state);
    const size_t mmu = Find(blocks, "MMU DATA").at + 16;
    EXPECT_EQ(state[mmu + 24], MemoryMap::kPageChrRam);
    ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
    state[mmu + 24 + 2] = MemoryMap::kPageChrRom;
    const Snapshot before(*nes);
    try {
        nes->ReadStateImage(state.data(), state.size());
        ADD_FAILURE() << "loaded";
    } catch (const char* text) {
        EXPECT_STREQ(text, kUnknownBankTypes);
    }
    EXPECT_TRUE(Snapshot(*nes) == before);
}

// CHR-RAM blocks that a state carries stay in the states taken after it,
// also when no page shows them at the time.
TEST_F(StateTest, ChrRamBlocksStayInLaterStates) {
    BuildImage("qx_state_chrram.nes", MakeInes(2, 0, 0x01));
    SetChrRamBank1K(0, 21);
    MemoryMap::chrRam[21 * 1024] = 0x77;
    SetChrRamBank1K(0, 0);
    std::vector<uint8_t> state;
    nes->WriteStateImage(state);
    BuildImage("qx_state_chrram.nes", MakeInes(2, 0, 0x01));
    ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
    EXPECT_EQ(MemoryMap::chrRam[21 * 1024], 0x77);
    std::vector<uint8_t> again;
    nes->WriteStateImage(again);
    const Block mmu = Find(Blocks(state), "MMU DATA");
    EXPECT_EQ(Find(Blocks(again), "MMU DATA").size, mmu.size);
    EXPECT_TRUE(std::equal(state.begin() + long(mmu.at), state.begin() + long(mmu.at + 16 + mmu.size),
                           again.begin() + long(mmu.at)));
}

// A page that the board placed itself keeps its memory when the state says
// "PRG bank", and a page image never lands in ROM.
TEST_F(StateTest, PlacedPagesAndRomPagesAreKept) {
    Build(0);
    std::vector<uint8_t> state;
    nes->WriteStateImage(state);
    const size_t mmu = Find(Blocks(state), "MMU DATA").at + 16;
    ASSERT_EQ(state[mmu + 6], 0);  // page 6 is PRG ROM
    PutLe16(&state[mmu + 8 + 2 * 6], 1);
    PutLe16(&state[mmu + 8 + 2 * 5], 2);

    static uint8_t bios[8192];
    SetCpuPage(6, bios, MemoryMap::kPagePrgRom);
    ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
    EXPECT_EQ(MemoryMap::cpuPages[6], bios);
    EXPECT_EQ(MemoryMap::cpuPages[5], MemoryMap::prgRom + 2 * 8192);  // remapped as usual

    // Page 7 as RAM in the state, while the machine shows ROM there.
    Build(0);
    std::vector<uint8_t> ramPage(state.begin(), state.begin() + long(mmu + 68));
    ramPage[mmu + 7] = MemoryMap::kPageRam;
    ramPage.insert(ramPage.end(), 8192, 0x5A);
    ramPage.insert(ramPage.end(), state.begin() + long(mmu + 68), state.end());
    PutLe32(&ramPage[mmu - 4], GetLe32(&ramPage[mmu - 4]) + 8192);
    uint8_t* const rom7 = MemoryMap::cpuPages[7];
    const std::vector<uint8_t> romBefore(rom7, rom7 + 8192);
    ASSERT_EQ(nes->ReadStateImage(ramPage.data(), ramPage.size()), 1);
    EXPECT_EQ(MemoryMap::cpuPages[7], rom7);
    EXPECT_EQ(MemoryMap::cpuPageTypes[7], MemoryMap::kPagePrgRom);
    EXPECT_TRUE(std::equal(romBefore.begin(), romBefore.end(), rom7));
}

// Values no run can produce are brought into range.
TEST_F(StateTest, RegisterFieldsAreClamped) {
    Build(0);
    std::vector<uint8_t> state;
    nes->WriteStateImage(state);
    uint8_t* reg = &state[Find(Blocks(state), "REG DATA").at + 16];
    PutLe32(reg + 16, 0x7FFFFFFF);  // a stall of minutes
    PutLe16(reg + 74, 0xFFFF);      // fine X scroll
    reg[69] = 0x80;                 // write toggle
    ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
    EXPECT_LE(nes->cpu->GetDmaCycles(), 0x1000);
    EXPECT_EQ(MemoryMap::loopyX, 7);
    EXPECT_EQ(MemoryMap::ppuToggle, 0);
}

// The sound unit's render lead and DC level come from the file as doubles:
// one that is not finite or is far off loads as none (the render side in
// step with the CPU, no DC offset) instead of a clock no sample reaches.
TEST_F(StateTest, RenderTimingOutOfRangeLoadsAsNone) {
    Build(0);
    Run(0, 5);
    std::vector<uint8_t> state;
    nes->WriteStateImage(state);
    uint8_t* reg = &state[Find(Blocks(state), "REG DATA").at + 16];
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), 1e300, -1e300};
    for (double v : bad) {
        SCOPED_TRACE(v);
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        PutLe64(reg + 36, bits);  // the render lead
        PutLe64(reg + 44, bits);  // the DC level
        ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
        EXPECT_EQ(nes->apu->GetRenderClock(), double(nes->cpu->cycleCount));
        EXPECT_EQ(APU::GetDcLevel(), 0.0);
    }
}

// A sound chip standing in for the expansion chips of an NSF tune.
class RecordChip final : public APU_INTERFACE {
public:
    RecordChip(int bytes, uint8_t mark) : bytes_(bytes), mark_(mark) {}
    void ResetChip(float, int) override {}
    void ConfigureRate(float, int) override {}
    void WriteRegister(uint16_t, uint8_t) override {}
    int RenderChannel(int) override { return 0; }
    int ChannelHz(int) override { return 0; }
    int StateBytes() override { return bytes_; }
    void SaveState(uint8_t* dst) override { std::memset(dst, mark_, size_t(bytes_)); }
    void LoadState(const uint8_t* src) override { loaded.assign(src, src + bytes_); }
    std::vector<uint8_t> loaded;

private:
    int bytes_;
    uint8_t mark_;
};

// Every chip at once needs more than 2048 bytes: the block grows instead of
// cutting the last record off, and nothing is written or read past it.
TEST_F(StateTest, SoundBlockGrowsOnlyWhenTheChipsNeedIt) {
    Build(0);
    RecordChip vrc6(72, 0x66), vrc7(0, 0x77), fds(1072, 0xFD), mmc5(116, 0x55), n106(451, 0x16),
        fme7(221, 0xF7);
    APU& apu = *nes->apu;
    apu.PlugExpansionChip(APU::kSlotVrc6, &vrc6);
    apu.PlugExpansionChip(APU::kSlotVrc7, &vrc7);
    apu.PlugExpansionChip(APU::kSlotFds, &fds);
    apu.PlugExpansionChip(APU::kSlotMmc5, &mmc5);
    apu.PlugExpansionChip(APU::kSlotN106, &n106);
    apu.PlugExpansionChip(APU::kSlotFme7, &fme7);

    struct Case {
        uint8_t mask;
        uint32_t size;
    };
    for (const Case& c : {Case{kChipVrc6 | kChipFds | kChipN106, 2048},
                          Case{0x3F, 320 + 80 + 1072 + 128 + 464 + 224}}) {
        SCOPED_TRACE(int(c.mask));
        apu.SelectExpansionChips(c.mask);
        std::vector<uint8_t> state;
        nes->WriteStateImage(state);
        const Block snd = Find(Blocks(state), "SND DATA");
        EXPECT_EQ(snd.size, c.size);
        EXPECT_EQ(snd.at + 16 + snd.size, state.size());
        for (RecordChip* chip : {&vrc6, &fds, &n106, &mmc5, &fme7}) chip->loaded.clear();
        ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
        EXPECT_EQ(n106.loaded, std::vector<uint8_t>(451, 0x16));
        if (c.mask & kChipFme7) {
            EXPECT_EQ(fme7.loaded, std::vector<uint8_t>(221, 0xF7));
        }
    }
    // A block of the usual size read while every chip is selected: the
    // records past its end are not read.
    apu.SelectExpansionChips(kChipVrc6 | kChipFds | kChipN106);
    std::vector<uint8_t> small;
    nes->WriteStateImage(small);
    apu.SelectExpansionChips(0x3F);
    fme7.loaded.clear();
    ASSERT_EQ(nes->ReadStateImage(small.data(), small.size()), 1);
    EXPECT_TRUE(fme7.loaded.empty());
    for (int slot = 0; slot < APU::kExpansionSlots; slot++)
        apu.PlugExpansionChip(APU::ExpansionSlot(slot), nullptr);
}

// Hand-made states of the older versions.
class OldState {
public:
    explicit OldState(uint16_t headerVersion) {
        bytes.assign(16, 0);
        std::memcpy(bytes.data(), "Quenatrix ST", 12);
        PutLe16(&bytes[14], headerVersion);
        if (headerVersion >= 0x0200) bytes.resize(32, 0);
    }
    uint8_t* Add(const char* tag, uint16_t version, size_t n, uint32_t sizeField) {
        const size_t at = bytes.size();
        bytes.resize(at + 16 + n, 0);
        std::memcpy(&bytes[at], tag, 8);
        PutLe16(&bytes[at + 10], version);
        PutLe32(&bytes[at + 12], sizeField);
        return &bytes[at + 16];
    }
    std::vector<uint8_t> bytes;
};

TEST_F(StateTest, OlderRegisterBlocksAreRead) {
    struct Case {
        uint16_t header;
        uint16_t version;
        uint64_t cpu, master;  // expected; the machine's own are kept when both are 1
        bool sequencer;        // the frame sequencer is set from the block
    };
    const Case cases[] = {
        {0x0100, 0x0100, 0xF0000000u / 12, 0xF0000000u, false},
        {0x0200, 0x0110, 1000, 12000, false},
        {0x0210, 0x0111, 1, 1, false},
        {0x0200, 0x0200, 2000, 24000, false},
        {0x0300, 0x0210, 2001, 24000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Build(0);
        Run(0, 2);
        const uint64_t ownCpu = nes->cpuCycles, ownMaster = nes->masterCycles;
        nes->apu->Internal().SetFrameSequencer(ApuFrameSequencer{0x40, 0, 1, 0, 100});
        OldState s(c.header);
        if (c.header == 0x0300) s.bytes.resize(16);  // blocks follow the first 16 bytes
        const bool old = c.version < 0x0200;
        uint8_t* r = s.Add("REG DATA", c.version, old ? 344 : 96, old ? 344 : 96);
        PutLe16(r, 0xE004);
        r[2] = 0x11, r[3] = 0x22, r[4] = 0x33, r[5] = 0xF0, r[6] = 0x24, r[7] = kIrqMapper;
        if (old) {
            PutLe32(r + 12, 0xF0000000u);
            PutLe64(r + 16, 1000);
            PutLe64(r + 24, 12000);
            r[32] = 0x90, r[33] = 0x1E, r[34] = 0x80, r[35] = 0x44, r[36] = 0x55, r[37] = 1;
            PutLe16(r + 38, 0x2345), PutLe16(r + 40, 0x2346), PutLe16(r + 42, 5);
        } else {
            r[8] = 0xC0, r[9] = 0xFF, r[10] = 2, r[11] = 1;
            PutLe32(r + 12, 777);
            PutLe64(r + 20, c.cpu);
            PutLe64(r + 28, c.master);
            r[64] = 0x90, r[65] = 0x1E, r[66] = 0x80, r[67] = 0x44, r[68] = 0x55, r[69] = 1;
            PutLe16(r + 70, 0x2345), PutLe16(r + 72, 0x2346), PutLe16(r + 74, 5);
        }
        ASSERT_EQ(nes->ReadStateImage(s.bytes.data(), s.bytes.size()), 1);
        const CPU& cpu = *nes->cpu;
        EXPECT_EQ(cpu.PC, 0xE004);
        EXPECT_EQ(cpu.A, 0x11);
        EXPECT_EQ(cpu.X, 0x22);
        EXPECT_EQ(cpu.Y, 0x33);
        EXPECT_EQ(cpu.S, 0xF0);
        EXPECT_EQ(cpu.P, 0x24);
        EXPECT_EQ(cpu.irqRequest, kIrqMapper);
        EXPECT_EQ(MemoryMap::ppuRegs[0], 0x90);
        EXPECT_EQ(MemoryMap::ppuRegs[3], 0x44);
        EXPECT_EQ(MemoryMap::ppuReadBuffer, 0x55);
        EXPECT_EQ(MemoryMap::ppuToggle, 1);
        EXPECT_EQ(MemoryMap::loopyT, 0x2345);
        EXPECT_EQ(MemoryMap::loopyV, 0x2346);
        EXPECT_EQ(MemoryMap::loopyX, 5);
        if (c.cpu == 1) {
            EXPECT_EQ(nes->cpuCycles, ownCpu);
            EXPECT_EQ(nes->masterCycles, ownMaster);
        } else {
            EXPECT_EQ(nes->cpuCycles, c.cpu);
            EXPECT_EQ(nes->masterCycles, c.master);
            EXPECT_EQ(cpu.GetCycleCount(), uint32_t(c.cpu));
        }
        const ApuFrameSequencer seq = nes->apu->Internal().GetFrameSequencer();
        EXPECT_EQ(seq.reg4017, c.sequencer ? 0xC0 : 0x40);
        EXPECT_EQ(seq.step, c.sequencer ? 2 : 1);
        // The machine runs on from there.
        Run(2, 2);
    }
}

TEST_F(StateTest, OlderPageBlockMapsPageThreeByItsRules) {
    struct Case {
        uint8_t flags6;
        uint8_t type;
        bool image;         // an 8 KB image follows and lands in cartridge RAM
        bool remapped;      // page 3 shows PRG bank 1
    };
    const Case cases[] = {
        {0x00, 0xFF, true, false},
        {0x00, 0x01, true, false},
        {0x00, 0x00, false, true},
        {0x02, 0x00, false, false},  // battery RAM stays at $6000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type) + 256 * c.flags6);
        std::vector<uint8_t> img = MakeTestGame(0);
        img[6] |= c.flags6;
        BuildImage("qx_state_mmu1.nes", img);
        OldState s(0x0100);
        const size_t n = 68 + (c.image ? 8192 : 0) + 4096;
        uint8_t* m = s.Add("MMU DATA", 0x0100, n, uint32_t(n));
        m[3] = c.type;
        PutLe16(m + 8 + 6, 1);
        for (int i = 4; i < 8; i++) PutLe16(m + 8 + 2 * i, uint16_t(i - 4));
        for (int i = 0; i < 8; i++) m[24 + i] = MemoryMap::kPageChrRom;
        for (int i = 8; i < 12; i++) m[24 + i] = MemoryMap::kPageNameTable;
        if (c.image) std::memset(m + 68, 0xA7, 8192);
        std::memset(m + 68 + (c.image ? 8192 : 0), 0x3C, 4096);
        ASSERT_EQ(nes->ReadStateImage(s.bytes.data(), s.bytes.size()), 1);
        EXPECT_EQ(MemoryMap::workRam[100] == 0xA7, c.image);
        EXPECT_EQ(MemoryMap::cpuPages[3] == MemoryMap::prgRom + 8192, c.remapped);
        EXPECT_EQ(MemoryMap::nameTableRam[4095], 0x3C);
    }
}

TEST_F(StateTest, SlotFilesRoundTripAndReportRefusals) {
    Build(1);
    Run(0, 10);
    const std::string path = TestTempDir() + "qx_state_slot.st0";
    std::remove(path.c_str());
    EXPECT_EQ(nes->LoadStateFile(path.c_str()), 0);  // never saved
    EXPECT_STREQ(nes->stateLoadError, "");
    ASSERT_EQ(nes->SaveStateFile(path.c_str()), 1);
    const std::vector<FrameRecord> after = Run(10, 10);
    ASSERT_EQ(nes->LoadStateFile(path.c_str()), 1);
    EXPECT_STREQ(nes->stateLoadError, "");
    EXPECT_TRUE(Run(10, 10) == after);

    // A damaged file is refused with its reason; the slot's file stays.
    std::vector<uint8_t> bad = {'Q', 'u', 'e', 'n', 'a', 't', 'r', 'i', 'x', ' ', 'S', 'T', 0, 0, 0, 2, 1};
    const std::string damaged = WriteTempFile("qx_state_slot.st1", bad);
    EXPECT_EQ(nes->LoadStateFile(damaged.c_str()), 0);
    EXPECT_STREQ(nes->stateLoadError, BuiltInMessageText(kMsgReadFailed));

    // Saving where no file can be made reports the path.
    const std::string nowhere = TestTempDir() + "no-such-folder/qx.st2";
    try {
        nes->SaveStateFile(nowhere.c_str());
        ADD_FAILURE() << "saved";
    } catch (const char* text) {
        EXPECT_NE(std::string(text).find(nowhere), std::string::npos) << text;
    }
    EXPECT_EQ(nes->LoadStateFile(path.c_str()), 1);
}

TEST_F(StateTest, ProbeComparesTheGame) {
    Build(0);
    const std::string mine = TestTempDir() + "qx_probe_mine.st0";
    ASSERT_EQ(nes->SaveStateFile(mine.c_str()), 1);
    std::string text;
    std::vector<uint8_t> other;
    {
        FILE* f = std::fopen(mine.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        other.resize(64);
        other.resize(std::fread(other.data(), 1, 64, f));
        std::fclose(f);
    }
    other[16] ^= 1;
    std::vector<uint8_t> old = other;
    PutLe16(&old[14], 0x0100);
    std::vector<uint8_t> wrong = other;
    wrong[0] = 'q';
    struct Case {
        std::string path;
        int crcCheck;
        int result;
    };
    const Case cases[] = {
        {TestTempDir() + "qx_probe_none.st0", 1, -1},
        {WriteTempFile("qx_probe_short.st0", std::vector<uint8_t>(other.begin(), other.begin() + 31)), 1, -1},
        {WriteTempFile("qx_probe_magic.st0", wrong), 1, -1},
        {mine, 1, 0},
        {WriteTempFile("qx_probe_other.st0", other), 1, kMsgStateOtherGame},
        {WriteTempFile("qx_probe_other.st0", other), 0, 0},
        {WriteTempFile("qx_probe_old.st0", old), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        config.emulation.CrcCheck = c.crcCheck;
        EXPECT_EQ(ProbeStateFile(c.path.c_str(), *nes->rom), c.result);
    }
}

// The bytes of a state do not depend on the build: this digest is checked
// by the native and the Windows test runs alike.
TEST_F(StateTest, SameBytesOnEveryBuild) {
    Build(4);
    Run(0, 30);
    std::vector<uint8_t> state;
    nes->WriteStateImage(state);
    EXPECT_EQ(state.size(), 17252u);
    EXPECT_EQ(Crc32(int(state.size()), state.data()), 0x45175B78u);
}

// Disk images: "DISKDATA" lists the changed bytes of the sides.
class DiskStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadBuiltInMessageTexts();
        folder = TestTempDir();
        SetProgramFolder(folder.c_str());
        WriteTempFile("DISKSYS.ROM", std::vector<uint8_t>(8192, 0xEA));
        std::vector<uint8_t> fds(16 + 2 * kDiskSideSize, 0x11);
        const char magic[] = "FDS\x1A";
        std::memcpy(fds.data(), magic, 4);
        fds[4] = 2;
        std::memset(fds.data() + 5, 0, 11);
        rom = std::make_unique<ROM>(WriteTempFile("qx_state_disk.fds", fds).c_str());
        nes.rom = rom.get();
    }
    void TearDown() override { nes.rom = nullptr; }
    std::string folder;
    std::unique_ptr<ROM> rom;
    NES nes{NES::Bare{}};
};

TEST_F(DiskStateTest, DiskBlockReplacesTheChangedBytes) {
    ASSERT_EQ(rom->mapperNumber, 20);
    const size_t end = 16 + 2 * kDiskSideSize;
    rom->diskChanged[500] = 0xFF;  // changed since, not listed: keeps its value
    rom->prg[500] = 0x99;
    OldState s(0x0200);
    const uint32_t records[] = {0xAB000010u, 0xCD000000u | uint32_t(end - 1), 0xEF000000u | uint32_t(end),
                                0x12000005u};
    uint8_t* d = s.Add("DISKDATA", 0x0210, 4 + sizeof records, 0);
    PutLe32(d, 4);
    for (int i = 0; i < 4; i++) PutLe32(d + 4 + 4 * i, records[i]);
    ASSERT_EQ(nes.ReadStateImage(s.bytes.data(), s.bytes.size()), 1);
    EXPECT_EQ(rom->prg[16], 0xAB);
    EXPECT_EQ(rom->diskChanged[16], 0xFF);
    EXPECT_EQ(rom->prg[end - 1], 0xCD);
    EXPECT_EQ(rom->prg[5], 0x00);  // the header is not the disk's to change
    EXPECT_EQ(rom->diskChanged[500], 0);
    EXPECT_EQ(rom->prg[500], 0x99);

    // An empty list clears every flag.
    PutLe32(d, 0);
    s.bytes.resize(size_t(d - s.bytes.data()) + 4);
    ASSERT_EQ(nes.ReadStateImage(s.bytes.data(), s.bytes.size()), 1);
    EXPECT_EQ(rom->diskChanged[16], 0);
}

TEST_F(DiskStateTest, DiskStatesRefuseWhatCannotBeTheirs) {
    OldState old(0x0100);
    try {
        nes.ReadStateImage(old.bytes.data(), old.bytes.size());
        ADD_FAILURE() << "loaded";
    } catch (const char* text) {
        EXPECT_STREQ(text, BuiltInMessageText(kMsgUnsupportedFormat));
    }
    OldState s(0x0200);
    uint8_t* d = s.Add("DISKDATA", 0x0210, 8, 0);
    PutLe32(d, uint32_t(16 + 2 * kDiskSideSize + 1));  // more records than bytes
    try {
        nes.ReadStateImage(s.bytes.data(), s.bytes.size());
        ADD_FAILURE() << "loaded";
    } catch (const char* text) {
        EXPECT_STREQ(text, BuiltInMessageText(kMsgUnsupportedFormat));
    }
    PutLe32(d, 3);  // three announced, one there
    try {
        nes.ReadStateImage(s.bytes.data(), s.bytes.size());
        ADD_FAILURE() << "loaded";
    } catch (const char* text) {
        EXPECT_STREQ(text, BuiltInMessageText(kMsgReadFailed));
    }
}

}  // namespace
