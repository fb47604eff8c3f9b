// Board 020, the disk-system adapter: its memory, registers and interrupt
// lines, the drive's block walk for reading and writing, insertion and the
// settling time, the clips, the per-disk settings, the state block, and the
// images and states that must not take it past the end of a side.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "tests/mappers/board_cases.h"

namespace {

using namespace board_test;

// $4025 bits.
constexpr uint8_t kMotor = 0x01, kHeadReset = 0x02, kReadMode = 0x04, kBlockStart = 0x40,
                  kTransfer = 0x80;

// These two ids match none of the special rows in TimerQuirksByDisk, so a disk built with them
// gets render method 3 and the plain timer line kIrqMapper.
constexpr uint8_t kMaker = 0x5A;
constexpr uint32_t kGame = 0x54414721;

// Builds a rising run of bytes, so a byte read from the wrong place shows up as a wrong value. The
// cast wraps the run past 0xFF; Bytes(0x20, 0x40) gives 0x40 to 0x5F.
std::vector<uint8_t> Bytes(size_t n, uint8_t first) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = static_cast<uint8_t>(first + i);
    return v;
}

DiskFile File(uint8_t id, std::vector<uint8_t> data) {
    DiskFile f;
    f.id = id;
    f.data = std::move(data);
    return f;
}

// A disk of its own (a test that writes must not change the shared images).
struct Disk {
    // The ROM is declared before the machine because the machine is built from it: members are
    // constructed in this order and destroyed in reverse, so the image outlives the board that
    // works on it.
    std::unique_ptr<ROM> rom;
    std::unique_ptr<BoardMachine> m;
    explicit Disk(const std::vector<std::vector<uint8_t>>& sides)
        : rom(LoadDiskRom(MakeDiskImage(sides))), m(std::make_unique<BoardMachine>(*rom, 20)) {}
    // The sides lie one after another behind 16 leading bytes, so side 1 starts at 16 +
    // kDiskSideSize. The board's writes land in this same memory, which lets the tests look at
    // them directly.
    uint8_t* Side(int s) const { return rom->prg + 16 + size_t(s) * kDiskSideSize; }
    // The change map has the layout of the image, so one index serves both. A byte the drive has
    // stored reads 0xFF here, an untouched one 0.
    uint8_t* Changed(int s) const { return rom->diskChanged + 16 + size_t(s) * kDiskSideSize; }
};

// Side 0 with two files (3 and 0x20 bytes of data); side 1 with one.
std::vector<std::vector<uint8_t>> TwoSides() {
    // On side 0 this gives the disk info at 0 (56 bytes), the file count at 56 (2), the first
    // header at 58 (16), its data at 74 (1 + 3), the second header at 78 (16) and its data at 94
    // (1 + 0x20). The first free byte is therefore 127. The offsets in the tests below rest on
    // this layout.
    return {MakeDiskSide(kMaker, kGame, 0, {File(1, {0xA0, 0xA1, 0xA2}), File(2, Bytes(0x20, 0x40))}),
            MakeDiskSide(kMaker, kGame, 1, {File(7, Bytes(5, 0x70))})};
}

// The BIOS's drive moves: restart the walk at the first block, and move on
// to the next block. `mode` holds the other bits of $4025 (read mode, motor).
void HeadReset(BoardMachine& m, uint8_t mode) {
    // The bit is pulsed: set by this write and cleared by the next. Afterwards the walk stands
    // before the first block, and in read mode $4031 gives 0x40 until NextBlock is called.
    m.Write(0x4025, static_cast<uint8_t>(mode | kHeadReset));
    m.Write(0x4025, mode);
}
void NextBlock(BoardMachine& m, uint8_t mode) {
    // The step comes from the block-start bit going from clear to set. The previous call leaves
    // the bit set, so it has to be cleared here first or the second write would bring no change.
    // The same write puts the new mode in force before the step.
    m.Write(0x4025, mode);
    m.Write(0x4025, static_cast<uint8_t>(mode | kBlockStart));
}
// Each read takes the drive one byte further within the block, so the count passed here also
// decides where the next read or write falls.
std::vector<uint8_t> ReadBytes(BoardMachine& m, int n) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; i++) v.push_back(m.Read(0x4031));
    return v;
}
// Frame ends are the clock for the settling time of an inserted side and for the countdowns of the
// drive clips.
void FrameEnds(BoardMachine& m, int n) {
    for (int i = 0; i < n; i++) m.board->OnFrameEnd();
}

// The first four entries are the 8 KB pages at $8000, $A000, $C000 and $E000, the fifth is the
// page at $6000. That is why RAM page 0 comes last: the RAM runs without a gap from $6000 to
// $DFFF, with the BIOS above it.
const PrgView kDiskPages = Prg(kDiskRam + 1, kDiskRam + 2, kDiskRam + 3, kDiskBios, kDiskRam);
// Without read mode $4031 gives 0xFF, and $4032 gives 0x47 because the side has not settled yet.
// The registers from $4018 on in this list return 0x40, the high byte of their own address.
const std::vector<Read> kIdleReads = {{0x4030, 0x80}, {0x4031, 0xFF}, {0x4032, 0x47},
                                      {0x4033, 0x80}, {0x4018, 0x40}, {0x4020, 0x40},
                                      {0x4025, 0x40}, {0x4034, 0x40}, {0x403F, 0x40}};

TEST(Board020Test, MemoryMirroringAndRegisterReads) {
    // The first three rows show that the number of sides does not alter the mapping. The row for
    // horizontal mirroring first writes 0 to $4025, since power-on is already horizontal and a
    // single write of 0x08 would prove nothing. The last two rows come out vertical because their
    // values leave bit 3 clear.
    const BankCase cases[] = {
        {"power-on, 1 side", DiskImg(1), {}, kDiskPages, Ram(Chr8(0)), H, kIdleReads},
        {"power-on, 2 sides", DiskImg(2), {}, kDiskPages, Ram(Chr8(0)), H, kIdleReads},
        {"power-on, 8 sides", DiskImg(8), {}, kDiskPages, Ram(Chr8(0)), H, kIdleReads},
        {"RAM at $6000-$DFFF, the BIOS never written", DiskImg(1),
         {{0x6000, 0x11}, {0x7FFF, 0x22}, {0x8000, 0x33}, {0xDFFF, 0x44}, {0xE000, 0x55},
          {0xFFFF, 0x66}},
         kDiskPages, Ram(Chr8(0)), H,
         {{0x6000, 0x11}, {0x7FFF, 0x22}, {0x8000, 0x33}, {0xDFFF, 0x44}, {0xE000, kBiosTag},
          {0xFFFF, kBiosTag}}},
        {"$4025 bit 3 clear: vertical", DiskImg(1), {{0x4025, 0x00}}, kDiskPages, Ram(Chr8(0)), V},
        {"$4025 bit 3 set: horizontal", DiskImg(1), {{0x4025, 0x00}, {0x4025, 0x08}}, kDiskPages,
         Ram(Chr8(0)), H},
        {"no read mode: $4031 gives $FF", DiskImg(1), {{0x4025, kMotor}}, kDiskPages, Ram(Chr8(0)),
         V, {{0x4031, 0xFF}}},
        {"read mode before the first block: $40", DiskImg(1), {{0x4025, kReadMode | kMotor}},
         kDiskPages, Ram(Chr8(0)), V, {{0x4031, 0x40}}},
    };
    for (const BankCase& c : cases) CheckBankCase(c);
}

TEST(Board020Test, SoundRegistersGoToTheDiskChip) {
    BoardMachine m(DiskImg(1));
    EXPECT_EQ(m.apu.GetExpansionChips(), kChipFds);
    m.Write(0x4080, 0x85);  // gain 5
    m.Write(0x40FF, 0x01);
    m.Write(0x403F, 0x02);  // not a sound register
    m.Write(0x4016, 0x01);
    // Four writes went out but two may arrive: $4080 and $40FF, while $403F and $4016 lie below
    // the chip's range.
    const std::vector<SoundAccess> want = {{kChipFds, false, 0x4080, 0x85},
                                           {kChipFds, false, 0x40FF, 0x01}};
    EXPECT_EQ(m.TakeSoundAccesses(), want);
    // The gain of 5 comes back with bit 6 set: 0x40 | 0x05 = 0x45.
    EXPECT_EQ(m.Read(0x4090), 0x45);  // the chip's CPU-side copy answers
}

// Which CPU interrupt line each source raises.
TEST(Board020Test, InterruptLines) {
    // The timer rows load 0x0010 through $4020 with the high byte left at 0, and bit 1 of $4022
    // starts the count. A call of 16 cycles brings it to 0 and fires, while 15 leave 1 and do not.
    // The pulse disk needs a second call, because it tests the counter before it subtracts.
    struct Case {
        const char* name;
        uint8_t maker;
        uint32_t game;
        Writes writes;
        std::vector<int> cycles;  // one call each
        bool scanline;
        uint8_t irq;
    } cases[] = {
        {"timer", kMaker, kGame, {{0x4020, 0x10}, {0x4022, 0x02}}, {16}, false, kIrqMapper},
        {"timer one cycle short", kMaker, kGame, {{0x4020, 0x10}, {0x4022, 0x02}}, {15}, false, 0},
        {"timer with I/O off", kMaker, kGame, {{0x4023, 0x00}, {0x4020, 0x10}, {0x4022, 0x02}},
         {16}, false, 0},
        {"timer with I/O turned off after", kMaker, kGame,
         {{0x4020, 0x10}, {0x4022, 0x02}, {0x4023, 0x00}}, {16}, false, 0},
        {"timer stopped", kMaker, kGame, {{0x4020, 0x10}, {0x4022, 0x02}, {0x4022, 0x00}}, {16},
         false, 0},
        {"timer of the pulse disk", 0x99, 0x50504720, {{0x4020, 0x10}, {0x4022, 0x02}}, {16, 1},
         false, kIrqMapperPulse},
        {"transfer, each line", kMaker, kGame, {{0x4025, kTransfer}}, {}, true, kIrqDisk},
        {"transfer off", kMaker, kGame, {{0x4025, kTransfer}, {0x4025, 0}}, {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Maker and game are part of the disk-info block and choose the interrupt line, so each
        // row needs a disk of its own.
        Disk d({MakeDiskSide(c.maker, c.game, 0, {})});
        BoardMachine& m = *d.m;
        Play(m, c.writes);
        for (int cycles : c.cycles) m.board->OnCpuCycles(cycles);
        if (c.scanline) m.board->OnScanline(20);
        // The whole request value is compared, not one bit, so a source that raised a second line
        // as well would fail here.
        EXPECT_EQ(m.cpu.irqRequest, c.irq);
    }
}

TEST(Board020Test, StatusRead) {
    // A fired timer reads as 0x81 with transfers off and as 0x82 with transfers on. A transfer
    // interrupt without a fired timer leaves the status at 0x80, although its CPU line is raised.
    struct Case {
        const char* name;
        Writes writes;
        bool expire;
        int status;
    } cases[] = {
        {"idle", {}, false, 0x80},
        {"timer fired", {{0x4020, 1}, {0x4022, 0x02}}, true, 0x81},
        {"timer fired, transfers on", {{0x4020, 1}, {0x4022, 0x02}, {0x4025, kTransfer}}, true, 0x82},
        {"transfers on alone", {{0x4025, kTransfer}}, false, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardMachine m(DiskImg(1));
        Play(m, c.writes);
        // The rows load a reload value of 1, so a single cycle is enough to make the timer expire.
        if (c.expire) m.board->OnCpuCycles(1);
        // The scanline raises the transfer line in the rows that have transfers on, so the read
        // below has that source to acknowledge too.
        m.board->OnScanline(0);
        EXPECT_EQ(m.Read(0x4030), c.status);
        // The read acknowledges both sources and clears the fired flag.
        EXPECT_EQ(m.cpu.irqRequest, 0);
        // No cycles or lines run between the two reads, so a flag left standing by the first would
        // still show in this one.
        EXPECT_EQ(m.Read(0x4030), 0x80);
    }
}

TEST(Board020Test, RepeatingTimerRaisesOnceUntilTheStatusIsRead) {
    BoardMachine m(DiskImg(1));
    Play(m, {{0x4020, 0x00}, {0x4021, 0x10}, {0x4022, 0x03}});  // reload $1000, repeat
    std::vector<int> raised;
    for (int expiry = 1; expiry <= 4; expiry++) {
        // Reading the status clears the fired flag, which re-arms the raise: expiry 3 shows again,
        // and expiry 4 is silent because nobody has read the status since.
        if (expiry == 3) m.Read(0x4030);
        // 512 calls of 8 cycles make 0x1000, exactly one period, so each round of the outer loop
        // ends on an expiry with nothing left over.
        for (int i = 0; i < 0x1000 / 8; i++) m.board->OnCpuCycles(8);
        raised.push_back(m.cpu.irqRequest & kIrqMapper ? 1 : 0);
        // This clears only the CPU's side. The board still holds its fired flag, which is what
        // keeps the second and fourth expiry from raising the line again.
        m.cpu.irqRequest = 0;  // only a new raise shows
    }
    EXPECT_EQ(raised, (std::vector<int>{1, 0, 1, 0}));
}

// With reload 0 the counter only ever falls; hours of it must not wrap.
TEST(Board020Test, TimerWithReloadZeroKeepsRunning) {
    BoardMachine m(DiskImg(1));
    Play(m, {{0x4020, 0}, {0x4021, 0}, {0x4022, 0x03}});
    // 30000 calls of 100000 cycles make 3,000,000,000, more than a signed 32-bit counter can fall
    // from 0 (2,147,483,648). A counter that simply went on subtracting would leave its range on
    // the way.
    for (int i = 0; i < 30000; i++) m.board->OnCpuCycles(100000);
    EXPECT_EQ(m.cpu.irqRequest, kIrqMapper);
    // The status read drops both the line and the fired flag. Without it the check below would
    // pass on the old request.
    m.Read(0x4030);
    m.board->OnCpuCycles(7);
    EXPECT_EQ(m.cpu.irqRequest, kIrqMapper);  // still expiring, still raising
}

TEST(Board020Test, TimerQuirksByDisk) {
    // Both ids have to match: the row with a known name under maker 0x02 gets the defaults. With
    // reload 10 and calls of 10 cycles, a disk that counts first reaches 0 and fires in call 1.
    // One that tests first sees 10 in call 1, counts to 0, and fires in call 2.
    struct Case {
        const char* name;
        uint8_t maker;
        uint32_t game;
        int renderMethod;
        int firesOnCall;  // calls of 10 cycles with reload 10
        uint8_t irq;
    } cases[] = {
        {"other disk", kMaker, kGame, 3, 1, kIrqMapper},
        {"render method 1 (01 KMAR)", 0x01, 0x4B4D4152, 1, 1, kIrqMapper},
        {"render method 1 (B6 GAL)", 0xB6, 0x47414C20, 1, 1, kIrqMapper},
        {"render method 1 (B6 FBM)", 0xB6, 0x46424D20, 1, 1, kIrqMapper},
        {"render method 1 (01 TT)", 0x01, 0x54540120, 1, 1, kIrqMapper},
        {"render method 1 (A4 BOK)", 0xA4, 0x424F4B20, 1, 1, kIrqMapper},
        {"same name, other maker", 0x02, 0x4B4D4152, 3, 1, kIrqMapper},
        {"counts after the test (01 TDRE)", 0x01, 0x54445245, 1, 2, kIrqMapper},
        {"pulse (99 PPG)", 0x99, 0x50504720, 3, 2, kIrqMapperPulse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disk d({MakeDiskSide(c.maker, c.game, 0, {})});
        BoardMachine& m = *d.m;
        EXPECT_EQ(m.nes.renderMethod, c.renderMethod);
        Play(m, {{0x4020, 10}, {0x4022, 0x02}});
        int fired = 0;
        // The loop ends at the first raise, so `fired` is the number of that call, or 0 if three
        // calls were not enough.
        for (int call = 1; call <= 3 && !fired; call++) {
            m.board->OnCpuCycles(10);
            if (m.cpu.irqRequest) fired = call;
        }
        EXPECT_EQ(fired, c.firesOnCall);
        EXPECT_EQ(m.cpu.irqRequest, c.irq);
    }
}

TEST(Board020Test, ADiskWithoutIdsGetsTheStackPageFilled) {
    // The fill needs maker and game both zero; maker 1 with game 0 leaves the page alone. The RAM
    // is shared by all machines, so the order matters: the second round expects 0 where the first
    // left 0xFF, and so also checks that a new machine starts with that page cleared.
    for (uint8_t maker : {0x00, 0x01}) {
        Disk d({MakeDiskSide(maker, 0, 0, {})});
        EXPECT_EQ(MemoryMap::ram[0x100], maker ? 0x00 : 0xFF);
        EXPECT_EQ(MemoryMap::ram[0x1FF], maker ? 0x00 : 0xFF);
        EXPECT_EQ(MemoryMap::ram[0x200], 0x00);
    }
}

TEST(Board020Test, ReadingWalksTheBlocksInOrder) {
    Disk d(TwoSides());
    BoardMachine& m = *d.m;
    const uint8_t mode = kReadMode | kMotor;
    const uint8_t* side = d.Side(0);
    HeadReset(m, mode);
    EXPECT_EQ(m.Read(0x4031), 0x40);  // no block yet
    NextBlock(m, mode);
    EXPECT_EQ(ReadBytes(m, 56), std::vector<uint8_t>(side, side + 56));
    // Since reads past the end do not move the position, the next block still starts at 56 and not
    // at 58.
    EXPECT_EQ(ReadBytes(m, 2), (std::vector<uint8_t>{0, 0}));  // past the end: 0, no move
    NextBlock(m, mode);
    EXPECT_EQ(ReadBytes(m, 3), (std::vector<uint8_t>{0x02, 0x02, 0x00}));
    NextBlock(m, mode);
    const std::vector<uint8_t> header0 = ReadBytes(m, 16);
    // The header starts at 56 + 2 = 58 and is 16 bytes long. Reading it whole matters, because the
    // drive takes the length of the following data block from it.
    EXPECT_EQ(header0, std::vector<uint8_t>(side + 58, side + 74));
    NextBlock(m, mode);
    // The block is one code byte plus the 3 bytes of the file; the fifth read is already past its
    // end and gives 0.
    EXPECT_EQ(ReadBytes(m, 5), (std::vector<uint8_t>{0x04, 0xA0, 0xA1, 0xA2, 0x00}));
    NextBlock(m, mode);
    const std::vector<uint8_t> header1 = ReadBytes(m, 16);
    EXPECT_EQ(header1[0], 0x03);
    // Byte 13 is the low half of the file size, byte 14 the high half.
    EXPECT_EQ(header1[13], 0x20);
    NextBlock(m, mode);
    std::vector<uint8_t> data1 = {0x04};
    for (uint8_t b : Bytes(0x20, 0x40)) data1.push_back(b);
    data1.push_back(0);
    // 0x22 reads are the code byte, the 0x20 data bytes and one read past the end.
    EXPECT_EQ(ReadBytes(m, 0x22), data1);
    // A head reset starts over at the disk-info block.
    HeadReset(m, mode);
    NextBlock(m, mode);
    EXPECT_EQ(m.Read(0x4031), 0x01);
    // The inserted side is the one read.
    m.board->CommandExternal(1, 1);
    // Command 1 inserts the side given as its second argument and command 2 takes the disk out.
    // Data can be read at once, without waiting for the settling time that $4032 reports.
    HeadReset(m, mode);
    NextBlock(m, mode);
    const std::vector<uint8_t> info1 = ReadBytes(m, 56);
    EXPECT_EQ(info1, std::vector<uint8_t>(d.Side(1), d.Side(1) + 56));
    m.board->CommandExternal(2, 0);
    EXPECT_EQ(m.Read(0x4031), 0xFF);  // no disk
}

TEST(Board020Test, TheFirstWriteAfterABlockStartIsDropped) {
    Disk d(TwoSides());
    BoardMachine& m = *d.m;
    // 64 bytes reach 8 past the disk-info block, so a write running on into the following blocks
    // would be seen.
    const std::vector<uint8_t> before(d.Side(0), d.Side(0) + 64);
    HeadReset(m, kMotor);
    NextBlock(m, kMotor);
    // Of the 60 writes the first is dropped, the next 55 fill bytes 0 to 54 with 0x81 to 0xB7, and
    // the last 4 are past the writable length and change nothing.
    for (int i = 0; i < 60; i++) m.Write(0x4024, static_cast<uint8_t>(0x80 + i));
    // The disk-info block takes 55 bytes: the first write was the gap's.
    for (int i = 0; i < 55; i++) {
        EXPECT_EQ(d.Side(0)[i], 0x81 + i) << i;
        EXPECT_EQ(d.Changed(0)[i], 0xFF) << i;
    }
    for (int i = 55; i < 64; i++) {
        EXPECT_EQ(d.Side(0)[i], before[i]) << i;
        EXPECT_EQ(d.Changed(0)[i], 0) << i;
    }
    // In read mode nothing is stored.
    HeadReset(m, kReadMode | kMotor);
    NextBlock(m, kReadMode | kMotor);
    m.Write(0x4024, 0x00);
    // Two writes are needed here: the first would be dropped in write mode as well, so only the
    // second shows that read mode blocks storing.
    m.Write(0x4024, 0x00);
    EXPECT_EQ(d.Side(0)[0], 0x81);
}

// Appending a file after the last one, as a BIOS does: read up to the next
// file header, then write the header and the data.
TEST(Board020Test, AWrittenHeaderSetsTheLengthOfItsDataBlock) {
    // The walk cannot find the place for a new file by itself. It knows where a data block ends
    // only after the header before it has passed through the drive, read or written.
    Disk d(TwoSides());
    BoardMachine& m = *d.m;
    const uint8_t read = kReadMode | kMotor;
    HeadReset(m, read);
    NextBlock(m, read);  // disk info
    NextBlock(m, read);  // file amount
    for (int file = 0; file < 2; file++) {
        NextBlock(m, read);
        ReadBytes(m, 16);  // the header gives the data block's length
        NextBlock(m, read);
    }
    // 56 + 2 + 16 + 4 + 16 + 33 = 127, the first byte after the two files of side 0.
    const size_t at = 56 + 2 + 16 + 4 + 16 + 0x21;  // where a third file's header goes
    // Bytes 13 and 14 hold the size, low half first: 0x10 and 0x02 make 0x0210. With its code byte
    // the data block is then 0x211 bytes long.
    const uint8_t header[16] = {0x03, 2, 9, 'N', 'E', 'W', ' ', ' ', ' ', ' ', ' ', 0x00, 0x60,
                                0x10, 0x02, 0x00};
    // Passing kMotor alone leaves read mode with the step to the new block, so the writes that
    // follow are stored.
    NextBlock(m, kMotor);
    m.Write(0x4024, 0xEE);  // dropped
    for (uint8_t b : header) m.Write(0x4024, b);
    NextBlock(m, kMotor);
    m.Write(0x4024, 0xEE);
    m.Write(0x4024, 0x04);
    // The code byte has used one of the 0x211 places, so this loop sends one byte more than fits:
    // values 0 to 0x20F (cut to 8 bits) land at 1 to 0x210, and the last one is refused.
    for (int i = 0; i < 0x211; i++) m.Write(0x4024, static_cast<uint8_t>(i));
    EXPECT_EQ(std::memcmp(d.Side(0) + at, header, 16), 0);
    const uint8_t* data = d.Side(0) + at + 16;
    EXPECT_EQ(data[0], 0x04);
    for (int i = 1; i < 0x211; i++) ASSERT_EQ(data[i], uint8_t(i - 1)) << i;
    EXPECT_EQ(data[0x211], 0x00);  // the 0x212th byte is past the block
    EXPECT_EQ(d.Changed(0)[at + 16 + 0x210], 0xFF);
    EXPECT_EQ(d.Changed(0)[at + 16 + 0x211], 0x00);
    // The next block starts right after it.
    NextBlock(m, kMotor);
    m.Write(0x4024, 0xEE);
    m.Write(0x4024, 0x03);
    // The refused byte did not move the position, so the new block starts at 0x211 after the data
    // block's start.
    EXPECT_EQ(d.Side(0)[at + 16 + 0x211], 0x03);
}

TEST(Board020Test, InsertionSettlesAndTellsTheMachineOfAccess) {
    BoardMachine m(DiskImg(2));
    m.board->CommandExternal(1, 1);
    // Discards what power-on and the insertion have sent, so that each frame below can be checked
    // for exactly one command.
    TakeMachineCommands();
    std::vector<int> status, commands;
    for (int frame = 1; frame <= 125; frame++) {
        m.board->OnFrameEnd();
        status.push_back(m.Read(0x4032));
        const std::vector<int> sent = TakeMachineCommands();
        ASSERT_EQ(sent.size(), 1u) << frame;
        commands.push_back(sent[0]);
    }
    for (int frame = 1; frame <= 125; frame++) {
        // The side counts its age in frames from 0 at insertion and is ready at 122. The access
        // signal covers only a part of that time, frames 4 to 119.
        EXPECT_EQ(status[frame - 1], frame < 122 ? 0x47 : 0x42) << frame;
        EXPECT_EQ(commands[frame - 1], frame >= 4 && frame <= 119 ? kCmdDiskAccessOn : kCmdDiskAccessOff)
            << frame;
    }
    // Transfers keep the drive busy whatever the side's age.
    m.Write(0x4025, kTransfer);
    TakeMachineCommands();
    FrameEnds(m, 4);
    // With the side long settled, the signal comes on only at the fourth frame end after transfers
    // start, the same delay as after an insertion.
    EXPECT_EQ(TakeMachineCommands(), (std::vector<int>{kCmdDiskAccessOff, kCmdDiskAccessOff,
                                                       kCmdDiskAccessOff, kCmdDiskAccessOn}));
    EXPECT_EQ(m.board->QueryExternal(1), 0xFF);
    EXPECT_EQ(m.board->QueryExternal(2), 0);
    m.Write(0x4025, 0);
    EXPECT_EQ(m.board->QueryExternal(1), 0);
}

TEST(Board020Test, DriveStatus) {
    // A reset starts the side's age at 119 instead of 0, so three frame ends reach the 122 at
    // which it is ready. Once it is, a running motor also clears bit 1 (0x42 becomes 0x40), unless
    // the head reset bit is held.
    struct Case {
        const char* name;
        Writes writes;
        int frameEnds;
        int status;
    } cases[] = {
        {"after reset", {}, 0, 0x47},
        {"two frames after reset", {}, 2, 0x47},
        {"three frames after reset", {}, 3, 0x42},
        {"motor on", {{0x4025, kMotor}}, 3, 0x40},
        {"motor on during a head reset", {{0x4025, kMotor | kHeadReset}}, 3, 0x42},
        {"motor off", {{0x4025, kMotor}, {0x4025, 0}}, 3, 0x42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardMachine m(DiskImg(1));
        Play(m, c.writes);
        FrameEnds(m, c.frameEnds);
        EXPECT_EQ(m.Read(0x4032), c.status);
    }
    // No disk: never ready.
    BoardMachine m(DiskImg(1));
    // No number of frames makes an empty drive ready, so 200 is chosen well beyond the 122 of a
    // real insertion.
    m.board->CommandExternal(2, 0);
    FrameEnds(m, 200);
    EXPECT_EQ(m.Read(0x4032), 0x47);
    // Sides the image lacks are not inserted.
    m.board->CommandExternal(1, 1);
    // The image has one side, number 0. Asking for side 1 leaves the drive empty and does not fall
    // back to side 0.
    FrameEnds(m, 200);
    EXPECT_EQ(m.Read(0x4032), 0x47);
    m.board->CommandExternal(1, 0);
    // A side put in by command starts its age at 0, so it takes the full 122 frames and not the
    // three that follow a reset.
    FrameEnds(m, 122);
    EXPECT_EQ(m.Read(0x4032), 0x42);
}

// Clip calls: 35 the head seek, 36 the motor (looped), 37 the motor stopping.
TEST(Board020Test, DriveClips) {
    // In the recorded calls, 1000 is added for a looped start and 2000 for a stop: 1036 starts the
    // motor loop and 2036 ends it, while 35 and 37 are plain plays. Turning the motor off stops
    // the loop but keeps the pending seek; a new head reset drops the seek but lets the motor
    // sound run out.
    struct Case {
        const char* name;
        bool extraSound;
        bool runningAhead;
        Writes writes;
        int frameEnds;
        std::vector<int> calls;
    } cases[] = {
        {"motor starts after a head reset", true, false, {{0x4025, kHeadReset | kMotor}, {0x4025, kMotor}},
         0, {1036}},
        {"not before one", true, false, {{0x4025, kMotor}}, 500, {}},
        {"seek after 41 frame ends", true, false, {{0x4025, kHeadReset | kMotor}, {0x4025, kMotor}},
         41, {1036, 35}},
        {"40 are not enough", true, false, {{0x4025, kHeadReset | kMotor}, {0x4025, kMotor}}, 40,
         {1036}},
        {"the motor sound ends after 421", true, false,
         {{0x4025, kHeadReset | kMotor}, {0x4025, kMotor}}, 421, {1036, 35, 2036, 37}},
        {"motor off stops it", true, false,
         {{0x4025, kHeadReset | kMotor}, {0x4025, kMotor}, {0x4025, 0}}, 421, {1036, 2036, 35}},
        {"a head reset cancels the seek", true, false,
         {{0x4025, kHeadReset | kMotor}, {0x4025, kMotor}, {0x4025, kHeadReset | kMotor}}, 421,
         {1036, 2036, 37}},
        {"sound off: only stops", false, false,
         {{0x4025, kHeadReset | kMotor}, {0x4025, kMotor}}, 421, {2036}},
        {"running ahead: silent", true, true, {{0x4025, kHeadReset | kMotor}, {0x4025, kMotor}}, 421,
         {}},
        {"running ahead, motor off: silent", true, true,
         {{0x4025, kHeadReset | kMotor}, {0x4025, kMotor}, {0x4025, 0}}, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardMachine m(DiskImg(1));
        // The recorder is made after the machine, so the stop-all call of power-on stays out of
        // the lists. The check after the loop uses the opposite order to catch exactly that call.
        RecordingClips clips;
        config.sound.ExtraSoundEnable = c.extraSound ? 1 : 0;
        m.nes.runningAhead = c.runningAhead ? 1 : 0;
        Play(m, c.writes);
        FrameEnds(m, c.frameEnds);
        EXPECT_EQ(clips.calls, c.calls);
        // The configuration is global, so the setting is put back for the rows and tests that
        // follow.
        config.sound.ExtraSoundEnable = 1;
    }
    RecordingClips clips;
    BoardMachine m(DiskImg(1));
    EXPECT_EQ(clips.calls, (std::vector<int>{RecordingClips::kStopAll}));
}

TEST(Board020Test, WritesWhileRunningAheadLeaveTheImageAlone) {
    Disk d(TwoSides());
    BoardMachine& m = *d.m;
    const std::vector<uint8_t> before(d.Side(0), d.Side(0) + 56);
    // With this flag set, the machine is computing a frame ahead of the real one, so a byte stored
    // now would end up on the disk without belonging to the real run.
    m.nes.runningAhead = 1;
    HeadReset(m, kMotor);
    NextBlock(m, kMotor);
    for (int i = 0; i < 10; i++) m.Write(0x4024, 0xEE);
    EXPECT_EQ(std::vector<uint8_t>(d.Side(0), d.Side(0) + 56), before);
    for (int i = 0; i < 56; i++) ASSERT_EQ(d.Changed(0)[i], 0) << i;
    // The walk itself went on, as it does in the real frame.
    MapperStateBlock b = Saved(m);
    // Offset 20 holds the position in the block: ten writes, the first dropped, make 9. The write
    // after the flag is cleared therefore lands at byte 9.
    EXPECT_EQ(b.Get32(20), 9u);
    m.nes.runningAhead = 0;
    m.Write(0x4024, 0x77);
    EXPECT_EQ(d.Side(0)[9], 0x77);
}

// The leading bytes of a state block: `fields` are (offset, value) pairs,
// 32-bit values little-endian at offsets 4, 8, 20-36, 48 and 52.
std::vector<uint8_t> Block(std::initializer_list<std::pair<int, uint32_t>> fields) {
    std::vector<uint8_t> b(56, 0);
    for (const auto& f : fields) {
        // Every other offset is a single byte. A 32-bit field has to be named by its first offset,
        // as the loop below writes four bytes from there: (4, 0x1234) becomes 34 12 00 00.
        const bool wide = (f.first >= 4 && f.first < 12) || (f.first >= 20 && f.first < 40) ||
                          f.first >= 48;
        for (int i = 0; i < (wide ? 4 : 1); i++) b[f.first + i] = uint8_t(f.second >> (8 * i));
    }
    return b;
}

TEST(Board020Test, StateBlockLayout) {
    // In the first row $4022 = 3 sets bytes 0 and 1 and copies the reload at 8 into the counter at
    // 4; the third row writes 2 and sets byte 0 only. Byte 42 is the side's age, 119 after reset.
    // In the second row 24 is the block type, 36 the block's start at 56, and 48 the seek
    // countdown, whose 40 matches the clip at the 41st frame end.
    const StateCase cases[] = {
        {"timer and control", DiskImg(2),
         {{0x4020, 0x34}, {0x4021, 0x12}, {0x4022, 0x03}, {0x4025, 0x85}},
         Block({{0, 1}, {1, 1}, {3, 0x80}, {4, 0x1234}, {8, 0x1234}, {12, 0xFF}, {13, 0xFF},
                {15, 4}, {16, 1}, {17, 0xFF}, {42, 119}, {44, 0xFF}, {48, 0xFFFFFFFF},
                {52, 0xFFFFFFFF}})},
        {"second block, motor sound", DiskImg(2),
         {{0x4025, 0x06}, {0x4025, 0x04}, {0x4025, 0x44}, {0x4025, 0x04}, {0x4025, 0x44},
          {0x4023, 0x00}},
         Block({{13, 0xFF}, {14, 0x40}, {15, 4}, {17, 0xFF}, {24, 2}, {36, 56}, {40, 0xFF},
                {42, 119}, {44, 0xFF}, {48, 40}, {52, 0xFFFFFFFF}})},
        {"head reset, timer running", DiskImg(1),
         {{0x4020, 0x00}, {0x4022, 0x02}, {0x4025, 0x03}},
         Block({{0, 1}, {12, 0xFF}, {13, 0xFF}, {14, 0xFF}, {16, 1}, {17, 0xFF}, {19, 0xFF},
                {42, 119}, {48, 0xFFFFFFFF}, {52, 0xFFFFFFFF}})},
    };
    for (const StateCase& c : cases) CheckStateCase(c);

    // Block position, file size and count, and side and age after a change.
    Disk d(TwoSides());
    BoardMachine& m = *d.m;
    HeadReset(m, kReadMode);
    NextBlock(m, kReadMode);
    NextBlock(m, kReadMode);
    // Reading the second byte of this block gives the file count that is checked at offset 32.
    ReadBytes(m, 2);
    NextBlock(m, kReadMode);
    // Fifteen bytes are enough to pass both size bytes, 13 and 14, so the size of 3 is known while
    // the position still stands inside the header.
    ReadBytes(m, 15);
    m.board->CommandExternal(1, 1);
    FrameEnds(m, 5);
    const MapperStateBlock b = Saved(m);
    // Changing the side resets the age but leaves the walk alone: position, block type and block
    // start are still those from side 0.
    EXPECT_EQ(b.Get32(20), 15u);
    EXPECT_EQ(b.Get32(24), 3u);
    EXPECT_EQ(b.Get32(28), 3u);
    EXPECT_EQ(b.Get32(32), 2u);
    EXPECT_EQ(b.Get32(36), 58u);
    EXPECT_EQ(b.bytes[41], 1);
    EXPECT_EQ(b.bytes[42], 5);
}

TEST(Board020Test, ALoadedStateBringsItsSideBack) {
    Disk d(TwoSides());
    BoardMachine& m = *d.m;
    m.board->CommandExternal(1, 1);
    const MapperStateBlock withSide1 = Saved(m);
    m.board->CommandExternal(2, 0);
    // Page 7 is $E000. Pointing it elsewhere first makes the check below prove that loading maps
    // the BIOS again, and not that it was merely never unmapped.
    SetCpuPage(7, MemoryMap::dummyBank, MemoryMap::kPagePrgRom);  // as a state's page table may
    LoadMapperState(*m.board, withSide1);
    EXPECT_EQ(m.PrgAt(0xE000), kDiskBios);
    HeadReset(m, kReadMode);
    NextBlock(m, kReadMode);
    // These 21 reads take bytes 0 to 20, so the next one returns byte 21.
    ReadBytes(m, 21);
    EXPECT_EQ(m.Read(0x4031), 1);  // byte 21 of the disk-info block: side 1
}

// A run saved and loaded mid-game goes on the same.
TEST(Board020Test, ContinuesAfterReload) {
    const std::vector<uint16_t> ports = {0x4020, 0x4021, 0x4022, 0x4023, 0x4024, 0x4024,
                                         0x4025, 0x4025, 0x4030, 0x4031, 0x4031, 0x4032,
                                         0x4080};
    for (uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        Disk d(TwoSides());
        // The opening writes start a repeating timer of 0x40 cycles, then release a head reset in
        // read mode and turn transfers on, so the random traffic meets a busy timer and drive.
        Steps before = AsSteps({{0x4020, 0x40}, {0x4022, 0x03}, {0x4025, 0x06}, {0x4025, 0x84}});
        Steps more = Traffic(ports, 2000, seed);
        before.insert(before.end(), more.begin(), more.end());
        // The other seed makes the traffic after the reload differ from the traffic before it.
        ExpectContinuesAfterReload(*d.m, before, Traffic(ports, 2000, seed + 100));
    }
}

// Images and states that would take the drive past a side, and states from
// elsewhere with values out of range: nothing is read or written outside the
// side, and the board keeps working.
TEST(Board020Test, BlocksAndStatesPastTheSide) {
    // A file whose data block runs past the side's end, before side 1.
    std::vector<uint8_t> side0 = MakeDiskSide(kMaker, kGame, 0, {File(1, Bytes(16, 0x10))});
    // This and the next line set the size bytes of the header at 58 to 0xFFFF, so the data block
    // claims 0x10000 bytes with its code byte.
    side0[56 + 2 + 13] = 0xFF;
    side0[56 + 2 + 14] = 0xFF;
    const std::vector<uint8_t> side1 = MakeDiskSide(kMaker, kGame, 1, {});
    Disk d({side0, side1});
    BoardMachine& m = *d.m;
    HeadReset(m, kReadMode);
    NextBlock(m, kReadMode);
    NextBlock(m, kReadMode);
    NextBlock(m, kReadMode);
    ReadBytes(m, 16);
    NextBlock(m, kReadMode);
    const std::vector<uint8_t> data = ReadBytes(m, 0x10000);
    // The data block starts at 56 + 2 + 16 = 74, so this many of its bytes still belong to the
    // side; reads beyond them must give 0. Side 1 follows directly in memory, and its first bytes
    // would show up in `data` otherwise.
    const size_t inSide = kDiskSideSize - (56 + 2 + 16);
    EXPECT_EQ(data[0], 0x04);
    for (size_t i = inSide; i < data.size(); i++) ASSERT_EQ(data[i], 0) << i;
    // Writing the same block stops at the side's end.
    HeadReset(m, kReadMode);
    NextBlock(m, kReadMode);
    NextBlock(m, kReadMode);
    NextBlock(m, kReadMode);
    ReadBytes(m, 16);
    NextBlock(m, kMotor);
    // One dropped write plus the 0x10000 bytes that the block claims.
    for (int i = 0; i < 0x10001; i++) m.Write(0x4024, 0xEE);
    EXPECT_EQ(d.Side(0)[kDiskSideSize - 1], 0xEE);
    EXPECT_EQ(std::vector<uint8_t>(d.Side(1), d.Side(1) + 56), std::vector<uint8_t>(side1.begin(), side1.begin() + 56));
    EXPECT_EQ(d.Changed(1)[0], 0);
    // The walk goes on past the end and finds nothing there.
    NextBlock(m, kReadMode);
    EXPECT_EQ(ReadBytes(m, 3), (std::vector<uint8_t>{0, 0, 0}));

    // Each row overwrites one field of a good state, 1 or 4 bytes wide. At offset 41 the valid
    // values are the sides 0 and 1, and 0xFF for no disk.
    struct Case {
        const char* name;
        int offset;
        uint32_t value;
        int width;
    } states[] = {
        {"side number 2 of two", 41, 2, 1},
        {"side number 7 of two", 41, 7, 1},
        {"side number 0xFE", 41, 0xFE, 1},
        {"block start past the side", 36, 0xFFFFFFF0, 4},
        {"block start at the side's end", 36, kDiskSideSize, 4},
        {"position past the side", 20, 0x7FFFFFFF, 4},
        {"block type 9", 24, 9, 4},
        {"file size past 16 bits", 28, 0xFFFFFFFF, 4},
        {"timer counter at its lowest", 4, 0x80000000, 4},
        {"timer reload past 16 bits", 8, 0xFFFFFFFF, 4},
    };
    for (const Case& c : states) {
        SCOPED_TRACE(c.name);
        Disk disk(TwoSides());
        BoardMachine& mm = *disk.m;
        const std::vector<uint8_t> image(disk.rom->prg, disk.rom->prg + 16 + 2 * kDiskSideSize);
        HeadReset(mm, kReadMode | kMotor);
        NextBlock(mm, kReadMode | kMotor);
        // A repeating timer with reload 0 keeps counting down, so the rows with altered counter or
        // reload values are exercised by the cycles further down.
        Play(mm, {{0x4020, 0}, {0x4021, 0}, {0x4022, 0x03}});
        MapperStateBlock b = Saved(mm);
        if (c.width == 1)
            b.bytes[c.offset] = static_cast<uint8_t>(c.value);
        else
            b.Put32(c.offset, c.value);
        LoadMapperState(*mm.board, b);
        // More reads than the 56 bytes of the disk-info block, so the position is pushed against
        // the block's end before the writes start.
        for (int i = 0; i < 300; i++) mm.Read(0x4031);
        mm.Write(0x4025, kMotor);
        for (int i = 0; i < 300; i++) mm.Write(0x4024, 0xEE);
        for (int i = 0; i < 4; i++) {
            mm.Write(0x4025, kMotor);
            mm.Write(0x4025, kMotor | kBlockStart);
            mm.Read(0x4031);
        }
        for (int i = 0; i < 10; i++) mm.board->OnCpuCycles(200);
        // 130 frame ends go past the 122 at which a side settles.
        FrameEnds(mm, 130);
        // Whatever it did, it wrote only inside side 0 or 1 and flagged what it wrote.
        for (size_t i = 0; i < image.size(); i++)
            if (disk.rom->prg[i] != image[i]) ASSERT_EQ(disk.rom->diskChanged[i], 0xFF) << i;
        const MapperStateBlock after = Saved(mm);
        EXPECT_TRUE(after.bytes[41] == 0xFF || after.bytes[41] < 2);
        // A start equal to the side size is allowed: it means the walk stands at the end with
        // nothing left to read.
        EXPECT_LE(after.Get32(36), kDiskSideSize);
        EXPECT_LE(after.Get32(24), 4u);
        EXPECT_LE(after.Get32(8), 0xFFFFu);
        // A fresh walk still reads the disk.
        mm.board->CommandExternal(1, 0);
        HeadReset(mm, kReadMode);
        NextBlock(mm, kReadMode);
        EXPECT_EQ(mm.Read(0x4031), 0x01);
    }
}

}  // namespace
