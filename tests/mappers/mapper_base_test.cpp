// The base behaviour every board inherits, the plain-data rule, the state
// block contract and the clip seam.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/config.h"
#include "core/clip_player.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "tests/mappers/board_fixture.h"

namespace {

// A board that overrides only Reset, so every other slot is the base.
class BareBoard final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    // An empty Regs still has to be declared as r, because the compile-time check below accepts a
    // board by its r member.
    Regs r;
    void Reset() override {}
    using Mapper::PlaySoundClip;
};

// A board with a state block, written at odd offsets.
class StatefulBoard final : public Mapper {
public:
    using Mapper::Mapper;
    // The padding the compiler puts between these fields never reaches a state block, because
    // SaveState and LoadState place each value by hand at offsets 0, 3 and 9.
    struct Regs {
        uint8_t bank;
        int32_t counter;
        uint16_t latch;
        uint8_t ram[64];
    };
    Regs r;
    void Reset() override {}
    // Each field reacts differently to a write, so a lost or repeated one shows. The counter adds
    // up addresses, the latch mixes address and data, and the mask keeps the index inside the 64
    // bytes of ram.
    void WriteRomSpace(uint16_t a, uint8_t d) override {
        r.bank = d;
        r.counter += a;
        r.latch = static_cast<uint16_t>(a ^ d);
        r.ram[d & 63] = d;
    }
    bool HasState() const override { return true; }
    // Fills bytes 0, 3 to 6 and 9 to 10 and leaves gaps between them, which lets a test see
    // whether the caller cleared the rest. The ram array is not stored.
    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.bank;
        b.Put32(3, static_cast<uint32_t>(r.counter));
        b.Put16(9, r.latch);
    }
    // The offsets must match SaveState exactly. Since ram is not in the block, a board keeps its
    // own ram contents across a load.
    void LoadState(const MapperStateBlock& b) override {
        r.bank = b.bytes[0];
        r.counter = static_cast<int32_t>(b.Get32(3));
        r.latch = b.Get16(9);
    }
};

// Boards the compile-time check must refuse.
class OwnsVector final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t bank;
    };
    Regs r;
    // This member lies outside Regs, so a copy of r alone would miss it.
    std::vector<uint8_t> extra;
    void Reset() override {}
};
class OwnsPointer final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t bank;
    };
    Regs r;
    // A raw pointer can be copied byte by byte, so this refusal shows that the check also minds
    // what a board declares beside r.
    uint8_t* buffer;
    void Reset() override {}
};
class RegsOwnVector final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        // A byte copy of Regs would duplicate the vector's internal pointers, leaving two owners
        // of one buffer.
        std::vector<uint8_t> v;
    };
    Regs r;
    void Reset() override {}
};
// Differs from BareBoard in lacking final. A class derived from it could add fields that r does
// not cover.
class NotFinal : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    Regs r;
    void Reset() override {}
};
class RegsUnderOtherName final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {};
    // The registers exist but under another name, while r is a plain byte. The check therefore has
    // to look at the type of r and not just find the name.
    Regs other;
    uint8_t r;
    void Reset() override {}
};

// These run while compiling, so a change to the rule that accepts or refuses the wrong board stops
// the build.
static_assert(IsPlainBoard<BareBoard>());
static_assert(IsPlainBoard<StatefulBoard>());
static_assert(!IsPlainBoard<OwnsVector>());
static_assert(!IsPlainBoard<OwnsPointer>());
static_assert(!IsPlainBoard<RegsOwnVector>());
static_assert(!IsPlainBoard<NotFinal>());
static_assert(!IsPlainBoard<RegsUnderOtherName>());

class MapperBaseTest : public ::testing::Test {
protected:
    // The memory map is static and outlives each test, so it is cleared first. Otherwise pages set
    // by an earlier test, some of them into vectors already destroyed, would still be in place.
    void SetUp() override {
        ClearMemoryMap();
        board.reset(NewBoard<BareBoard>(&nes));
    }
    // Declared before board so that it is destroyed after it, since members are destroyed in
    // reverse order and the board holds a pointer to this machine.
    NES nes{NES::Bare{}};
    std::unique_ptr<Mapper> board;
};

TEST_F(MapperBaseTest, NewBoardSetsOwnerAndSize) {
    EXPECT_EQ(board->owner, &nes);
    // The size has to be that of the concrete class, which a caller holding a Mapper pointer can't
    // get from sizeof.
    EXPECT_EQ(board->objectBytes, static_cast<int32_t>(sizeof(BareBoard)));
    std::unique_ptr<Mapper> big(NewBoard<StatefulBoard>(&nes));
    EXPECT_EQ(big->objectBytes, static_cast<int32_t>(sizeof(StatefulBoard)));
    // The cast is valid because NewBoard was asked for exactly this class. Regs has no
    // initialisers, so the zeros checked here have to come from the way the board is created.
    const auto& r = static_cast<StatefulBoard&>(*big).r;
    EXPECT_EQ(r.bank, 0);
    EXPECT_EQ(r.counter, 0);
    for (uint8_t b : r.ram) EXPECT_EQ(b, 0);
}

TEST_F(MapperBaseTest, CartSpaceReadsOpenBusBelow6000AndPage3Above) {
    // Multiplying by 7 keeps the RAM bytes apart from the open-bus answers. Offset 0x10 holds
    // 0x70, for example, while the high byte of $6010 is 0x60.
    for (int i = 0; i < 8192; i++) MemoryMap::workRam[i] = static_cast<uint8_t>(i * 7);
    // Below $6000 the answer is the high byte of the address, so $5123 reads as 0x51.
    EXPECT_EQ(board->ReadCartSpace(0x5123), 0x51);
    EXPECT_EQ(board->ReadCartSpace(0x4100), 0x41);
    EXPECT_EQ(board->ReadCartSpace(0x5FFF), 0x5F);
    EXPECT_EQ(board->ReadCartSpace(0x6010), MemoryMap::workRam[0x10]);
    EXPECT_EQ(board->ReadCartSpace(0x7FFF), MemoryMap::workRam[0x1FFF]);
    // Whatever page 3 points at answers.
    MemoryMap::workRam[8192 + 0x10] = 0xA7;
    // Moves page 3 to the second 8 KB, so $6010 now reaches offset 8192 + 0x10. The first 8 KB
    // still holds 0x70 at that offset, which tells the two apart.
    SetCpuPage(3, MemoryMap::workRam + 8192, MemoryMap::kPageRam);
    EXPECT_EQ(board->ReadCartSpace(0x6010), 0xA7);
}

TEST_F(MapperBaseTest, CartSpaceWritesGoToPage3OnlyAbove6000) {
    // The whole of work RAM is copied, so a stray write is noticed wherever it lands.
    std::vector<uint8_t> before(MemoryMap::workRam, MemoryMap::workRam + sizeof MemoryMap::workRam);
    board->WriteCartSpace(0x4800, 0x55);
    board->WriteCartSpace(0x5FFF, 0x55);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), MemoryMap::workRam));

    board->WriteCartSpace(0x6010, 0x99);
    EXPECT_EQ(MemoryMap::workRam[0x10], 0x99);
    // Page types other than ROM take the write too.
    SetCpuPage(3, MemoryMap::diskRam, 0x42);
    // The offset within the 8 KB page is 0x7001 - 0x6000 = 0x1001.
    board->WriteCartSpace(0x7001, 0x66);
    EXPECT_EQ(MemoryMap::diskRam[0x1001], 0x66);
}

TEST_F(MapperBaseTest, CartSpaceWriteNeverRewritesRomMappedAt6000) {
    std::vector<uint8_t> prg(4 * 8192, 0x11);
    MemoryMap::prgRom = prg.data();
    MemoryMap::prgBanks8K = 4;
    // Page 3 is the window at $6000, and bank 2 starts at byte 2 * 8192 of the image.
    SetPrgBank8K(3, 2);
    board->WriteCartSpace(0x6000, 0x22);
    // The buffer is checked directly as well as through a read, so a write that changed the image
    // can't go unnoticed.
    EXPECT_EQ(prg[2 * 8192], 0x11);
    EXPECT_EQ(board->ReadCartSpace(0x6000), 0x11);
}

TEST_F(MapperBaseTest, OtherSlotsDoNothing) {
    EXPECT_EQ(board->ReadIoPort(0x4018), 0);
    EXPECT_EQ(board->ReadIoPort(0x40FF), 0);
    EXPECT_EQ(board->QueryExternal(1), 0);
    // Three different values show that the outputs are neither changed nor swapped.
    uint8_t low = 1, high = 2, attr = 3;
    board->FetchTileExtended(0x2000, low, high, attr);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 2);
    EXPECT_EQ(attr, 3);
    EXPECT_FALSE(board->HasState());

    // Compares the page pointers before and after the calls, because a hook that remapped memory
    // would not show in any return value.
    uint8_t* pages[8];
    std::memcpy(pages, MemoryMap::cpuPages, sizeof pages);
    board->WriteRomSpace(0x8000, 1);
    board->OnRomRead(0x8000, 1);
    board->WriteIoPort(0x4016, 1);
    board->CommandExternal(1, 0);
    board->CommandExternal(2, 0);
    board->OnScanline(0);
    board->OnFrameEnd();
    board->OnCpuCycles(100);
    board->OnPpuAddress(0x2000);
    board->OnChrFetch(0x0FD0);
    board->OnTileColumn(5);
    EXPECT_EQ(std::memcmp(pages, MemoryMap::cpuPages, sizeof pages), 0);
}

TEST(MapperStateBlockTest, LittleEndianAtAnyOffset) {
    MapperStateBlock b{};
    // Offset 1 is unaligned and covers bytes 1 to 4, with the lowest byte first. The 16-bit value
    // then takes bytes 6 and 7.
    b.Put32(1, 0x12345678);
    b.Put16(6, 0xBEEF);
    b.Put32(252, 0xCAFEF00D);
    EXPECT_EQ(b.bytes[1], 0x78);
    EXPECT_EQ(b.bytes[4], 0x12);
    EXPECT_EQ(b.bytes[6], 0xEF);
    EXPECT_EQ(b.bytes[7], 0xBE);
    EXPECT_EQ(b.Get32(1), 0x12345678u);
    EXPECT_EQ(b.Get16(6), 0xBEEF);
    EXPECT_EQ(b.Get32(252), 0xCAFEF00Du);
}

TEST(MapperStateBlockTest, SaveZeroFillsAndSkipsBoardsWithoutState) {
    NES nes{NES::Bare{}};
    std::unique_ptr<Mapper> bare(NewBoard<BareBoard>(&nes));
    MapperStateBlock block;
    // The 0xAB fill makes sure the zeros found afterwards were written by SaveMapperState, which
    // clears the block even when it returns false.
    std::memset(block.bytes, 0xAB, sizeof block.bytes);
    EXPECT_FALSE(SaveMapperState(*bare, block));
    for (uint8_t b : block.bytes) EXPECT_EQ(b, 0);

    std::unique_ptr<Mapper> board(NewBoard<StatefulBoard>(&nes));
    // One write gives bank 0x5A, counter 0x9234 and latch 0x9234 ^ 0x5A = 0x926E.
    board->WriteRomSpace(0x9234, 0x5A);
    std::memset(block.bytes, 0xAB, sizeof block.bytes);
    ASSERT_TRUE(SaveMapperState(*board, block));
    for (int i = 0; i < MapperStateBlock::kSize; i++) {
        // Skips exactly the bytes StatefulBoard::SaveState fills, so this line has to change along
        // with its offsets.
        if (i == 0 || (i >= 3 && i <= 6) || i == 9 || i == 10) continue;
        EXPECT_EQ(block.bytes[i], 0) << "byte " << i << " not written by the board";
    }
    EXPECT_EQ(block.bytes[0], 0x5A);
    EXPECT_EQ(block.Get32(3), 0x9234u);
    EXPECT_EQ(block.Get16(9), 0x9234 ^ 0x5A);

    std::unique_ptr<Mapper> other(NewBoard<StatefulBoard>(&nes));
    LoadMapperState(*other, block);
    const auto& r = static_cast<StatefulBoard&>(*other).r;
    EXPECT_EQ(r.bank, 0x5A);
    EXPECT_EQ(r.counter, 0x9234);
    EXPECT_EQ(r.latch, 0x9234 ^ 0x5A);
}

// A state block from a file can hold anything. Each board loads its own block
// with a 32-bit value near the ends of the range at each offset in turn, then
// runs a frame of every hook and writes across its ports: under the
// sanitizers nothing may overflow or index outside its arrays. (The tune
// player has a fuzz target of its own.)
TEST(MapperStateBlockTest, EveryBoardTakesAnyValueAtAnyOffset) {
    // Runs 262 lines, the length of an NTSC frame, with about one line's worth of CPU cycles each.
    // The PPU address alternates between $0000 and $1000, so address bit 12 changes on each line.
    auto hooks = [](Mapper& b) {
        for (int line = 0; line < 262; line++) {
            b.OnScanline(line);
            if (line == 240) b.OnFrameEnd();
            b.OnCpuCycles(113);
            b.OnPpuAddress(static_cast<uint16_t>((line & 1) << 12));
            b.OnChrFetch(static_cast<uint16_t>(line * 16));
            b.OnTileColumn(line % 34);
            uint8_t low, high, attr;
            b.FetchTileExtended(static_cast<uint16_t>(0x2000 + line), low, high, attr);
            b.ReadCartSpace(static_cast<uint16_t>(0x4100 + line * 0x3F));
        }
    };
    // The cartridge-space writes come first, while the loaded registers still
    // decide where they go.
    auto writes = [](Mapper& b) {
        for (uint32_t a = 0x4100; a < 0x8000; a += 0x100)
            for (uint16_t k : {0, 1, 2, 3}) b.WriteCartSpace(static_cast<uint16_t>(a + k), 0x33);
        // Covers every 4 KB step of ROM space, with several low address bits for boards that
        // decode them and data from all clear to all set.
        for (uint32_t a = 0x8000; a < 0x10000; a += 0x1000)
            for (uint16_t k : {0, 1, 2, 3, 8, 0xC, 0x800})
                for (uint8_t d : {0x00, 0x47, 0xFF}) b.WriteRomSpace(static_cast<uint16_t>(a + k), d);
    };
    for (int i = 0; i < kBoardTableSize; i++) {
        const int number = kBoardTable[i].number;
        // Table entries without a create function have nothing to build.
        if (!kBoardTable[i].create || number == 256) continue;
        SCOPED_TRACE(number);
        board_test::ImageSpec spec;
        spec.number = number;
        spec.prg16k = 16;
        spec.chr8k = 32;
        spec.diskSides = number == 20 ? 2 : 0;
        board_test::BoardMachine m(spec);
        if (!m.board->HasState()) continue;
        // Stops four bytes before the end so that the 32-bit value still fits in the block.
        // Stepping by one byte also splits the value across neighbouring fields.
        for (int offset = 0; offset <= MapperStateBlock::kSize - 4; offset++) {
            // Read as signed numbers these are the largest value, the smallest value and -1, where
            // one more step up or down is likely to overflow or change sign.
            for (uint32_t value : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
                // Each case starts from a reset board and its own saved block, so four altered
                // bytes are the sole difference from a normal state.
                m.board->Reset();
                MapperStateBlock block;
                SaveMapperState(*m.board, block);
                block.Put32(offset, value);
                LoadMapperState(*m.board, block);
                // The first pass runs on the loaded registers as they are, the second on what the
                // writes made of them.
                hooks(*m.board);
                writes(*m.board);
                hooks(*m.board);
            }
        }
    }
}

// Run-ahead copies the board's fields (regsBlock, regsBytes) out and back;
// for a plain board that undoes every register change in between.
TEST(MapperRunAheadTest, RegsBlockSnapshotRestoresRegisters) {
    NES nes{NES::Bare{}};
    std::unique_ptr<Mapper> board(NewBoard<StatefulBoard>(&nes));
    // The block has to be r itself and not a copy, or restoring it would leave the live registers
    // unchanged.
    EXPECT_EQ(board->regsBlock, static_cast<void*>(&static_cast<StatefulBoard&>(*board).r));
    board->WriteRomSpace(0x8001, 3);
    std::vector<uint8_t> snapshot(static_cast<size_t>(board->regsBytes));
    std::memcpy(snapshot.data(), board->regsBlock, snapshot.size());
    // Changes bank, counter, latch and many ram bytes, so a restore that missed a part would leave
    // a trace.
    for (int i = 0; i < 50; i++) board->WriteRomSpace(static_cast<uint16_t>(0x8000 + i * 77), i);
    std::memcpy(board->regsBlock, snapshot.data(), snapshot.size());
    MapperStateBlock after{};
    MapperStateBlock expected{};
    // A second board given just the first write shows the expected state: bank 3, counter 0x8001
    // and latch 0x8002. The comparison goes through saved blocks, so it does not cover ram.
    std::unique_ptr<Mapper> reference(NewBoard<StatefulBoard>(&nes));
    reference->WriteRomSpace(0x8001, 3);
    SaveMapperState(*board, after);
    SaveMapperState(*reference, expected);
    EXPECT_EQ(std::memcmp(after.bytes, expected.bytes, sizeof after.bytes), 0);
    // The owner pointer lies outside the copied block and must survive the restore.
    EXPECT_EQ(board->owner, &nes);
}

TEST(ClipPlayerTest, NullPlayerUntilOneIsInstalled) {
    EXPECT_EQ(GetClipPlayer().PlayClip(3), 0);
    EXPECT_EQ(GetClipPlayer().LoopClip(3), 0);
    EXPECT_EQ(GetClipPlayer().StopClip(3), 0);
    {
        // The recorder installs itself when constructed and is removed when destroyed, so the
        // inner scope decides how long it answers.
        board_test::RecordingClips clips;
        EXPECT_EQ(&GetClipPlayer(), &clips);
        EXPECT_EQ(GetClipPlayer().PlayClip(3), 1);
        EXPECT_EQ(clips.calls, std::vector<int>{3});
    }
    EXPECT_EQ(GetClipPlayer().PlayClip(3), 0);
}

TEST(ClipPlayerTest, BoardClipsNeedTheSettingAndNoRunAhead) {
    NES nes{NES::Bare{}};
    // Held as BareBoard because that class makes PlaySoundClip callable from here.
    std::unique_ptr<BareBoard> board(static_cast<BareBoard*>(NewBoard<BareBoard>(&nes)));
    board_test::RecordingClips clips;
    // The configuration is global, so the old value is kept and put back at the end for the tests
    // that follow.
    const int saved = config.sound.ExtraSoundEnable;

    config.sound.ExtraSoundEnable = 1;
    board->PlaySoundClip(7);
    // A board's clip first stops whatever is playing, so two calls are recorded in this order.
    EXPECT_EQ(clips.calls, (std::vector<int>{board_test::RecordingClips::kStopAll, 7}));

    clips.calls.clear();
    // The setting is still on, so run-ahead alone has to silence the clip.
    nes.runningAhead = 1;
    board->PlaySoundClip(7);
    EXPECT_TRUE(clips.calls.empty());

    nes.runningAhead = 0;
    // Run-ahead is off again, which leaves the setting as the one reason for silence.
    config.sound.ExtraSoundEnable = 0;
    board->PlaySoundClip(7);
    EXPECT_TRUE(clips.calls.empty());

    // Slots beyond the clip store are never passed on.
    config.sound.ExtraSoundEnable = 1;
    // The slot count is the first index past the end and -1 lies just below the start. Neither may
    // cause even the stop-all call.
    board->PlaySoundClip(kClipSlotCount);
    board->PlaySoundClip(-1);
    EXPECT_TRUE(clips.calls.empty());
    config.sound.ExtraSoundEnable = saved;
}

}  // namespace
