// Board 016: its two serial EEPROMs driven bit by bit, the register decode
// of both forms, the interrupt counter in cycle and line mode, and the state
// block with the EEPROMs inside it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cpu.h"
#include "core/memory_map.h"
#include "mappers/eeprom.h"
#include "tests/mappers/board_cases.h"

namespace {

using namespace board_test;

// Bit-level drivers of the two protocols, as a game's routine toggles them.
template <class Chip>
struct Bus {
    Chip& chip;
    void Start() {
        chip.Line(0, 1);
        chip.Line(1, 1);
        chip.Line(1, 0);
        chip.Line(0, 0);
    }
    void Stop() {
        chip.Line(0, 0);
        chip.Line(1, 0);
        chip.Line(1, 1);
    }
    // One clock with the data line set; returns the output seen while high.
    int Clock(int bit) {
        chip.Line(0, bit);
        chip.Line(1, bit);
        const int out = chip.output;
        chip.Line(0, bit);
        return out;
    }
};

TEST(Eeprom128Test, ReadsTheAddressedByteLeastSignificantBitFirst) {
    uint8_t memory[128] = {};
    memory[5] = 0xB6;
    EEPROM_128 e{};
    e.Attach(memory);
    Bus<EEPROM_128> bus{e};
    bus.Start();
    for (int bit : {1, 0, 1, 0, 0, 0, 0}) bus.Clock(bit);  // address 5, LSB first
    bus.Clock(1);                                         // read
    EXPECT_EQ(bus.Clock(1), 0);                           // acknowledge
    int value = 0;
    for (int i = 0; i < 8; i++) value |= bus.Clock(1) << i;
    EXPECT_EQ(value, 0xB6);
    EXPECT_EQ(e.address, 6);
    bus.Stop();
    EXPECT_EQ(e.state, EEPROM_128::kIdle);
    EXPECT_EQ(e.output, 0xFF);
}

TEST(Eeprom128Test, WritesOneBytePerStart) {
    uint8_t memory[128] = {};
    EEPROM_128 e{};
    e.Attach(memory);
    Bus<EEPROM_128> bus{e};
    bus.Start();
    for (int i = 0; i < 7; i++) bus.Clock((0x7F >> i) & 1);  // address 127
    bus.Clock(0);                                          // write
    bus.Clock(1);                                          // acknowledge
    for (int i = 0; i < 8; i++) bus.Clock((0x5A >> i) & 1);
    EXPECT_EQ(memory[127], 0x5A);
    EXPECT_EQ(e.address, 0);  // wraps within the 128 bytes
    EXPECT_EQ(bus.Clock(1), 0);  // acknowledge of the byte
    for (int i = 0; i < 8; i++) bus.Clock(1);  // no second byte without a new start
    EXPECT_EQ(memory[0], 0);
}

TEST(Eeprom256Test, SequentialWriteThenRandomRead) {
    uint8_t memory[256] = {};
    EEPROM_256 e{};
    e.Attach(memory);
    Bus<EEPROM_256> bus{e};
    auto sendByte = [&](uint8_t v) {
        for (int i = 7; i >= 0; i--) bus.Clock((v >> i) & 1);
        return bus.Clock(1);  // acknowledge clock
    };
    bus.Start();
    EXPECT_EQ(sendByte(0xA0), 0);  // device select, write
    EXPECT_EQ(sendByte(0xFE), 0);  // word address
    EXPECT_EQ(sendByte(0x11), 0);
    EXPECT_EQ(sendByte(0x22), 0);
    EXPECT_EQ(sendByte(0x33), 0);  // wraps to address 0
    bus.Stop();
    EXPECT_EQ(memory[0xFE], 0x11);
    EXPECT_EQ(memory[0xFF], 0x22);
    EXPECT_EQ(memory[0x00], 0x33);

    bus.Start();
    sendByte(0xA0);
    sendByte(0xFF);  // set the address
    bus.Start();
    EXPECT_EQ(sendByte(0xA1), 0);  // device select, read
    auto readByte = [&](int ack) {
        int v = 0;
        for (int i = 0; i < 8; i++) v = (v << 1) | bus.Clock(1);
        bus.Clock(ack);
        return v;
    };
    EXPECT_EQ(readByte(0), 0x22);  // MSB first; the master acknowledges
    EXPECT_EQ(readByte(1), 0x33);
    bus.Stop();
}

TEST(Eeprom256Test, DeviceSelectWithoutBits7And5IsIgnored) {
    uint8_t memory[256] = {};
    EEPROM_256 e{};
    e.Attach(memory);
    Bus<EEPROM_256> bus{e};
    bus.Start();
    for (int i = 7; i >= 0; i--) bus.Clock((0x50 >> i) & 1);
    for (int i = 0; i < 12; i++) EXPECT_EQ(bus.Clock(0), 0xFF) << i;
    EXPECT_EQ(e.state, EEPROM_256::kIdle);
}

// The chip answers a select byte only when both bit 7 and bit 5 are set; one
// of the two alone is not its device code.
TEST(Eeprom256Test, DeviceSelectNeedsBothBits7And5) {
    const struct {
        uint8_t select;
        bool answers;
    } cases[] = {
        {0xA0, true}, {0xA1, true}, {0xFF, true}, {0xAE, true},
        {0x80, false}, {0x81, false}, {0xDF, false},  // bit 7 without bit 5
        {0x20, false}, {0x21, false}, {0x7F, false},  // bit 5 without bit 7
        {0x00, false},
    };
    for (const auto& c : cases) {
        uint8_t memory[256] = {};
        EEPROM_256 e{};
        e.Attach(memory);
        Bus<EEPROM_256> bus{e};
        bus.Start();
        for (int i = 7; i >= 0; i--) bus.Clock((c.select >> i) & 1);
        EXPECT_EQ(bus.Clock(1), c.answers ? 0 : 0xFF) << std::hex << int(c.select);
        EXPECT_EQ(e.state, c.answers ? (c.select & 1 ? EEPROM_256::kRead : EEPROM_256::kWordAddress)
                                     : EEPROM_256::kIdle)
            << std::hex << int(c.select);
    }
}

// A game drives the EEPROM lines through register D: clock bit 5, data bit 6.
void Line(BoardMachine& m, int clock, int data) {
    m.Write(0x800D, static_cast<uint8_t>((clock << 5) | (data << 6)));
}

TEST(Board016Test, EepromFormRegisters) {
    const BankCase cases[] = {
        {"power-on", Img(16, 8, 32), {}, Prg(0, 1, 14, 15), Chr8(0), H},
        {"CHR through ROM and cart space", Img(16, 8, 32), {{0x8000, 5}, {0x6007, 0x21}, {0x7FF3, 9}},
         Prg(0, 1, 14, 15), {5, 1, 2, 9, 4, 5, 6, 0x21}, H},
        {"PRG", Img(16, 8, 32), {{0x6008, 3}}, Prg(6, 7, 14, 15), Chr8(0), H},
        {"mirroring 2", Img(16, 8, 32), {{0x8009, 2}}, Prg(0, 1, 14, 15), Chr8(0), L1},
        {"mirroring 3", Img(16, 8, 32), {{0xFFF9, 3}}, Prg(0, 1, 14, 15), Chr8(0), H1},
        {"registers E and F ignored", Img(16, 8, 32), {{0x800E, 3}, {0x800F, 3}}, Prg(0, 1, 14, 15),
         Chr8(0), H},
        {"no CHR-ROM", Img(16, 8, 0), {{0x8000, 5}}, Prg(0, 1, 14, 15), Ram(Chr8(0)), H},
    };
    for (const BankCase& c : cases) CheckBankCase(c);
}

TEST(Board016Test, EepromOutputAndBarcodeBit) {
    BoardMachine m(Img(16, 8, 1));
    EXPECT_EQ(m.nes.saveRamSize, 128);
    EXPECT_EQ(m.Read(0x6100), 0x10);  // output idles high
    EXPECT_EQ(m.Read(0x6001), 0x00);
    m.nes.barcodeBit = 0x08;
    EXPECT_EQ(m.Read(0x6000), 0x18);
    m.nes.barcodeBit = 0;
    // Read address 0 of the 128-byte EEPROM through register D.
    MemoryMap::workRam[0] = 0x01;
    Line(m, 0, 1);
    Line(m, 1, 1);
    Line(m, 1, 0);  // start
    for (int i = 0; i < 8; i++) {
        const int bit = i == 7 ? 1 : 0;  // address 0, then read
        Line(m, 0, bit);
        Line(m, 1, bit);
        Line(m, 0, bit);
    }
    Line(m, 1, 0);
    EXPECT_EQ(m.Read(0x6000), 0x00);  // the acknowledge pulls the line low
    Line(m, 0, 0);
    Line(m, 1, 0);
    EXPECT_EQ(m.Read(0x6000), 0x10);  // bit 0 of $01
}

TEST(Board016Test, BothEepromsMustDriveTheLineHigh) {
    BoardMachine m(Game(Img(16, 8, 1), 0x0BE0A328));
    EXPECT_EQ(m.nes.saveRamSize, 384);
    EXPECT_EQ(m.Read(0x6000), 0x10);
    // The 128-byte chip takes its clock from CHR data bit 3 and its data
    // from register D bit 6; the 256-byte chip is not clocked here and keeps
    // its output high while the small one acknowledges with a low.
    m.Write(0x800D, 0x40);
    m.Write(0x8000, 0x08);
    m.Write(0x800D, 0x00);  // data falls while that clock is high: a start
    for (int i = 0; i < 8; i++) {
        m.Write(0x8000, 0x00);
        m.Write(0x8000, 0x08);
    }
    m.Write(0x8000, 0x00);
    m.Write(0x8000, 0x08);  // the acknowledge clock
    EXPECT_EQ(m.Read(0x6000), 0x00);
}

TEST(Board016Test, KindsAndSaveSizes) {
    struct Case {
        uint32_t crc;
        int saveSize;
        int irqType;
    } cases[] = {
        {0, 128, 1},          {0x1D6F27F7, 256, 0}, {0x6F7247C8, 256, 1}, {0x31CD9903, 128, 0},
        {0x73AC76DB, 256, 1}, {0xF51A7F46, 384, 0}, {0x3F15D20D, 8192, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crc);
        BoardMachine m(Game(Img(16, 8, 1), c.crc));
        EXPECT_EQ(m.nes.saveRamSize, c.saveSize);
        EXPECT_EQ(m.nes.irqType, c.irqType);
    }
    BoardMachine render(Game(Img(16, 8, 1), 0x170250DE));
    EXPECT_EQ(render.nes.renderMethod, 1);
}

TEST(Board016Test, CounterInCycleAndLineMode) {
    BoardMachine m(Img(16, 8, 1));
    Play(m, {{0x800B, 0x34}, {0x800C, 0x12}});
    const MapperStateBlock loaded = Saved(m);
    EXPECT_EQ(loaded.Get32(4), 0x1234u);  // counter and latch both
    EXPECT_EQ(loaded.Get32(8), 0x1234u);
    Play(m, {{0x800B, 10}, {0x800C, 0}, {0x800A, 1}});
    m.board->OnCpuCycles(12);
    EXPECT_TRUE(m.cpu.irqRequest & kIrqMapper);
    EXPECT_EQ(Saved(m).Get32(4), 0xFFFEu);
    m.Write(0x800A, 0);
    EXPECT_FALSE(m.cpu.irqRequest & kIrqMapper);
    m.board->OnCpuCycles(100000);  // disabled: nothing counts
    EXPECT_FALSE(m.cpu.irqRequest & kIrqMapper);

    BoardMachine lines(Game(Img(16, 8, 1), 0x31CD9903));  // line mode
    Play(lines, {{0x800B, 0xE4}, {0x800C, 0}, {0x800A, 1}});  // 228 = 2 x 113 + 2
    std::vector<int> raised;
    for (int line = 0; line < 5; line++) {
        lines.board->OnScanline(line);
        if (lines.cpu.irqRequest & kIrqMapper) raised.push_back(line);
        lines.cpu.irqRequest = 0;
    }
    EXPECT_EQ(raised, (std::vector<int>{2, 3, 4}));  // then every line
}

TEST(Board016Test, RamForm) {
    BoardMachine m(Game(Img(16, 32, 1), 0x3F15D20D));  // 512 KB
    EXPECT_EQ(MemoryMap::workRam[0x0BBC], 0xFF);
    m.Write(0x6000, 0x42);
    EXPECT_EQ(m.Read(0x6000), 0x42);  // battery RAM, no EEPROM
    Play(m, {{0x8008, 3}, {0x8001, 1}, {0x8005, 1}});
    ExpectPrg(m, Prg(38, 39, 62, 63));
    Play(m, {{0x800B, 0x34}, {0x800C, 0x12}});
    const MapperStateBlock b = Saved(m);
    EXPECT_EQ(b.Get32(8), 0x1234u);
    EXPECT_EQ(b.Get32(4), 0u);  // the counter is not touched
    m.Write(0x8009, 1);
    EXPECT_EQ(m.Mirroring(), H);
    m.Write(0x800D, 0x60);  // no register D here
    for (int i = 16; i < MapperStateBlock::kSize; i++) ASSERT_EQ(Saved(m).bytes[i], 0) << i;
}

TEST(Board016Test, StateLayoutByKind) {
    BoardMachine one(Img(16, 8, 1));
    Line(one, 1, 1);
    Line(one, 1, 0);  // start: state 1
    MapperStateBlock b = Saved(one);
    EXPECT_EQ(b.Get32(16), 1u);
    EXPECT_EQ(b.bytes[30], 0xFF);  // output
    EXPECT_EQ(b.bytes[31], 1);     // previous clock
    EXPECT_EQ(b.bytes[32], 0);     // previous data

    BoardMachine both(Game(Img(16, 8, 1), 0x0BE0A328));
    Play(both, {{0x8003, 0x08}});  // CHR data bit 3 clocks the small chip
    b = Saved(both);
    EXPECT_EQ(b.bytes[0], 0x08);
    EXPECT_EQ(b.bytes[31], 0xFF);  // the 256-byte chip's output at 16 + 15
    EXPECT_EQ(b.bytes[62], 0xFF);  // the 128-byte chip's output at 48 + 14
    EXPECT_EQ(b.bytes[63], 1);     // its previous clock
}

TEST(Board016Test, HostileStateBlockStaysInBounds) {
    BoardMachine m(Img(16, 8, 1));
    MapperStateBlock b;
    std::memset(b.bytes, 0xFF, sizeof b.bytes);
    LoadMapperState(*m.board, b);
    for (int i = 0; i < 200; i++) Line(m, i & 1, (i >> 1) & 1);
    EXPECT_LT(Saved(m).bytes[28], 0x80);
}

// Counter and latch from a block at the ends of the 32-bit range: the next
// cycles and the reload of an enable write stay within range (the sanitizers
// stop the test otherwise), and the counter still fires.
TEST(Board016Test, CounterFromABlockAtTheEndsOfItsRange) {
    BoardMachine m(Img(16, 8, 1));  // counting CPU cycles
    MapperStateBlock b = Saved(m);
    b.bytes[3] = 1;  // enabled
    b.Put32(4, 0x80000000);
    b.Put32(8, 0x80000000);
    LoadMapperState(*m.board, b);
    m.board->OnCpuCycles(7);
    EXPECT_TRUE(m.cpu.irqRequest & kIrqMapper);
    m.Write(0x800A, 1);  // enable: counter = latch
    m.board->OnCpuCycles(7);
    EXPECT_EQ(Saved(m).Get32(8), 0u);
}

TEST(Board016Test, RunContinuesAfterStateReload) {
    const std::vector<uint16_t> ports = {0x8000, 0x8003, 0x8008, 0x8009, 0x800A, 0x800B,
                                         0x800C, 0x800D, 0x6000, 0x6100};
    for (uint32_t crc : {0u, 0x1D6F27F7u, 0x0BE0A328u}) {
        SCOPED_TRACE(crc);
        BoardMachine m(Game(Img(16, 8, 16), crc));
        ExpectContinuesAfterReload(m, LeadIn(ports, 400, 82), Traffic(ports, 500, 84));
    }
}

}  // namespace
