#include "core/nes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/config.h"
#include "base/messages.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "tests/core/machine_fixture.h"

namespace {

using NesTest = MachineTest;

TEST_F(NesTest, UnsupportedBoardFailsWithItsNumber) {
    // Board 14 has no class.
    const std::string path = WriteTempFile("qx_nes_m14.nes", LoopingInes(1, 1, 0xE0, 0x00));
    try {
        NES machine(path.c_str(), true);
        FAIL() << "built a machine for board 14";
    } catch (const char* text) {
        char want[512];
        std::snprintf(want, sizeof want, GetMessageText(kMsgUnsupportedMapper), 14);
        EXPECT_STREQ(text, want);
    }
}

TEST_F(NesTest, UnsupportedBoardMessageIsNeverAFormat) {
    // A language plug-in's text with other conversions than the one number.
    char* slot = MessageSlotBuffer(MessageSlot(kMsgUnsupportedMapper));
    ASSERT_NE(slot, nullptr);
    const std::string original = slot;
    std::snprintf(slot, kMessageTextSize, "Board %%s (%%x %%n %%d) unsupported");
    const std::string path = WriteTempFile("qx_nes_m14f.nes", LoopingInes(1, 1, 0xE0, 0x00));
    std::string thrown;
    try {
        NES machine(path.c_str(), true);
    } catch (const char* text) {
        thrown = text;
    }
    std::snprintf(slot, kMessageTextSize, "%s", original.c_str());
    EXPECT_EQ(thrown, "Board 14 (%x %n %d) unsupported");
}

TEST_F(NesTest, BadImageThrowsTheLoaderMessage) {
    const std::string path = WriteTempFile("qx_nes_bad.nes", {'N', 'O', 'P', 'E'});
    EXPECT_THROW(NES(path.c_str(), true), const char*);
    EXPECT_THROW(NES("/no/such/file.nes", true), const char*);
}

TEST_F(NesTest, BusMapAndOpenBusValues) {
    NES& m = Build("qx_nes_bus.nes", LoopingInes(2, 1));
    EXPECT_EQ(m.ReadBus(0x4014), 0x14);  // the address's low byte
    EXPECT_EQ(m.ReadBus(0x5123), 0x51);  // open bus: the high byte
    EXPECT_EQ(m.ReadBus(0x8000), 0x4C);
    EXPECT_EQ(m.ReadBus(0xC123), 0x02);  // tagged bank 2
    // RAM mirrors.
    m.WriteBus(0x0001, 0xA5);
    for (uint16_t a : {0x0001, 0x0801, 0x1001, 0x1801}) EXPECT_EQ(m.ReadBus(a), 0xA5);
    m.WriteBus(0x1FFF, 0x3C);
    EXPECT_EQ(m.ReadBus(0x07FF), 0x3C);
    // Work RAM at $6000 through the board's default cartridge space.
    m.WriteBus(0x6010, 0x77);
    EXPECT_EQ(m.ReadBus(0x6010), 0x77);
    EXPECT_EQ(MemoryMap::workRam[0x10], 0x77);
    // $4016 of a non-VS game always has bit 6 set.
    for (int i = 0; i < 10; i++) EXPECT_EQ(m.ReadBus(0x4016) & 0x40, 0x40);
    // Writes to $4000-$4017 are kept in the register image.
    m.WriteBus(0x4002, 0x9A);
    m.WriteBus(0x4016, 0x01);
    EXPECT_EQ(m.ioRegisters[0x02], 0x9A);
    EXPECT_EQ(m.ioRegisters[0x16], 0x01);
    EXPECT_EQ(m.port4016Out, 0x01);
    // PPU registers mirror every 8 bytes.
    m.WriteBus(0x2006, 0x3F);
    m.WriteBus(0x3FFE, 0x00);  // second write of $2006 via the mirror
    m.WriteBus(0x2007, 0x21);
    EXPECT_EQ(MemoryMap::bgPalette[0], 0x21);
}

TEST_F(NesTest, VsGameReadsPadsOnly) {
    NES& m = Build("qx_nes_vs.nes", LoopingInes(2, 1, 0, 0x01));
    EXPECT_EQ(m.ReadBus(0x4016) & 0x40, 0);
    EXPECT_NE(m.vsDipTable, nullptr);
}

TEST_F(NesTest, PowerOnClearsAndBatteryKeepsRam) {
    NES& plain = Build("qx_nes_plain.nes", LoopingInes(1, 0));
    EXPECT_EQ(plain.ReadBus(0x6000), 0xFF);
    EXPECT_EQ(plain.ReadBus(0x0000), 0x00);
    EXPECT_EQ(MemoryMap::ppuPageTypes[0], MemoryMap::kPageChrRam);  // no CHR-ROM
    EXPECT_EQ(plain.renderMethod, 3);
    EXPECT_EQ(plain.cpu->PC, 0x8000);

    NES& bat = Build("qx_nes_battery.nes", LoopingInes(1, 1, 0x02));
    bat.WriteBus(0x6000, 0x12);
    bat.ExecuteCommand(kCmdHardReset);
    EXPECT_EQ(bat.ReadBus(0x6000), 0x12);
    EXPECT_EQ(bat.lastCommand, kCmdHardReset);
    EXPECT_EQ(bat.cpuCycles, 0u);
}

TEST_F(NesTest, BuildingLeavesTheBatteryFileAloneAndHardResetSavesIt) {
    config.path.SavePathUse = 0;
    const std::string path = WriteTempFile("qx_nes_keep.nes", LoopingInes(1, 1, 0x02));
    const std::string sav = TestTempDir() + "qx_nes_keep.sav";
    // A save larger than the default battery size, as boards with 16 KB keep.
    const std::vector<uint8_t> saved(16384, 0x5A);
    WriteTempFile("qx_nes_keep.sav", saved);
    auto fileBytes = [&] {
        std::vector<uint8_t> data;
        if (FILE* fp = std::fopen(sav.c_str(), "rb")) {
            uint8_t buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) data.insert(data.end(), buf, buf + n);
            std::fclose(fp);
        }
        return data;
    };
    {
        NES m(path.c_str(), false);
        EXPECT_EQ(MemoryMap::workRam[16383], 0x5A);
        EXPECT_EQ(fileBytes(), saved);  // nothing written while building
        m.WriteBus(0x6000, 0x12);
        m.ExecuteCommand(kCmdHardReset);
        const std::vector<uint8_t> after = fileBytes();
        ASSERT_EQ(after.size(), 8192u);
        EXPECT_EQ(after[0], 0x12);
    }
    std::remove(sav.c_str());
    std::remove(path.c_str());
}

TEST_F(NesTest, SoftResetKeepsVideoMemory) {
    NES& m = Build("qx_nes_soft.nes", LoopingInes(1, 0, 0x01));
    MemoryMap::chrRam[5] = 0x44;
    MemoryMap::nameTableRam[7] = 0x55;
    m.WriteBus(0x0010, 0x66);
    for (int f = 0; f < 3; f++) m.RunFrame(0);
    m.ExecuteCommand(kCmdSoftReset);
    EXPECT_EQ(MemoryMap::chrRam[5], 0x44);
    EXPECT_EQ(MemoryMap::nameTableRam[7], 0x55);
    EXPECT_EQ(m.ReadBus(0x0010), 0x66);
    EXPECT_EQ(m.cpuCycles, 0u);
    EXPECT_EQ(m.lastCommand, kCmdSoftReset);
    // Mirroring from the header: vertical.
    EXPECT_EQ(MemoryMap::ppuPageBanks[9], 1);
    EXPECT_EQ(MemoryMap::ppuPageBanks[10], 0);
}

TEST_F(NesTest, MachineCommands) {
    NES& m = Build("qx_nes_cmd.nes", LoopingInes(1, 1));
    config.emulation.DiskThrottle = 0;
    EXPECT_EQ(m.ExecuteCommandArg(kCmdDiskAccessOn, 0), 1);
    EXPECT_EQ(m.diskAccess, 0);
    config.emulation.DiskThrottle = 1;
    m.ExecuteCommand(kCmdDiskAccessOn);
    EXPECT_EQ(m.diskAccess, 1);
    m.ExecuteCommand(kCmdDiskAccessOff);
    EXPECT_EQ(m.diskAccess, 0);
    // Channel toggles answer the new state.
    EXPECT_EQ(m.ExecuteCommandArg(kCmdToggleChannel, 2), 0);
    EXPECT_EQ(m.ExecuteCommandArg(kCmdToggleChannel, 2), 1);
    EXPECT_EQ(m.ExecuteCommandArg(kCmdToggleChannel, 99), 0);  // no such channel
    // Expansion controller: recorded as 0x100 + type.
    m.lastCommand = 0;
    m.ExecuteCommandArg(kCmdSetExpansion, 0x203);
    EXPECT_EQ(m.lastCommand, 0x103);
    EXPECT_EQ(m.pad->expansionType, 3);
    // A cartridge has no disk sides: inserting does nothing and is not recorded.
    m.lastCommand = 0;
    m.ExecuteCommand(kCmdInsertDisk0 + 3);
    EXPECT_EQ(m.lastCommand, 0);
    EXPECT_EQ(m.ExecuteCommandArg(99, 0), 1);
}

TEST_F(NesTest, FrameLengthsPerMethodAndSystem) {
    struct Case {
        int pal;
        int method;
        uint64_t master;
    } cases[] = {
        {0, 0, 357368}, {0, 1, 357368}, {0, 2, 357368}, {0, 3, 357368}, {0, 4, 357368},
        {1, 0, 398736}, {1, 1, 398736},
        {1, 2, 240 * 1298 + 72 * 1278}, {1, 3, 240 * 1298 + 72 * 1278},
    };
    NES& m = Build("qx_nes_frames.nes", LoopingInes(1, 1));
    for (const Case& c : cases) {
        m.SetPalMode(c.pal);
        m.renderMethod = c.method;
        const uint64_t before = m.masterCycles;
        m.RunFrame(1);
        EXPECT_EQ(m.masterCycles - before, c.master) << "pal " << c.pal << " method " << c.method;
        EXPECT_EQ(m.currentLine, m.timing->scanlinesPerFrame - 1);
        // CPU cycles always follow master cycles / 12, give or take one instruction.
        EXPECT_LE(m.masterCycles / 12, m.cpuCycles);
        EXPECT_LT(m.cpuCycles - m.masterCycles / 12, 8u);
    }
}

TEST_F(NesTest, NmiAtLine241WhenEnabled) {
    // NMI handler at $8010 counts into $00 and returns.
    std::vector<uint8_t> img = LoopingInes(1, 1);
    const uint8_t handler[] = {0xE6, 0x00, 0x40};  // INC $00; RTI
    std::memcpy(&img[16 + 0x10], handler, sizeof handler);
    img[16 + 16384 - 6] = 0x10;  // NMI vector $8010
    img[16 + 16384 - 5] = 0x80;
    NES& m = Build("qx_nes_nmi.nes", img);
    for (int f = 0; f < 3; f++) m.RunFrame(0);
    EXPECT_EQ(m.ReadBus(0x0000), 0);
    m.WriteBus(0x2000, 0x80);
    for (int f = 0; f < 5; f++) m.RunFrame(0);
    EXPECT_EQ(m.ReadBus(0x0000), 5);
}

TEST_F(NesTest, CheatsApplyOncePerFrame) {
    NES& m = Build("qx_nes_cheat.nes", LoopingInes(1, 1));
    CheatCode always;
    always.flags = 1;
    always.size = 3;  // four bytes across the RAM mirror
    always.address = 0x07FE;
    always.data = 0x44332211;
    CheatCode once;
    once.flags = 3;
    once.type = 1;
    once.address = 0x0010;
    once.data = 0x99;
    m.cheats = {always, once};
    m.RunFrame(0);
    EXPECT_EQ(m.ReadBus(0x07FE), 0x11);
    EXPECT_EQ(m.ReadBus(0x07FF), 0x22);
    EXPECT_EQ(m.ReadBus(0x0000), 0x33);
    EXPECT_EQ(m.ReadBus(0x0001), 0x44);
    EXPECT_EQ(m.ReadBus(0x0010), 0x99);
    EXPECT_EQ(m.cheats[1].flags, 0);
    // Netplay games run without cheats.
    m.WriteBus(0x07FE, 0);
    m.SetNetplayMode(1, 2);
    m.RunFrame(0);
    EXPECT_EQ(m.ReadBus(0x07FE), 0);
    EXPECT_EQ(m.pad->fourPlayerOverride, 0);
    m.SetNetplayMode(1, 3);
    EXPECT_EQ(m.pad->fourPlayerOverride, 1);
    m.SetNetplayMode(0, 0);
    EXPECT_EQ(m.pad->fourPlayerOverride, -1);
}

TEST_F(NesTest, GenieCodesPatchAfterBankWrites) {
    NES& m = Build("qx_nes_genie.nes", LoopingInes(1, 1));
    GenieCode g;
    g.address = 0x0123 | 0x8000;  // $8123 with a compare value
    g.value = 0xAB;
    g.compare = 0x00;  // bank 0 is tagged 0
    m.genieCodes = {g};
    m.WriteBus(0x8000, 0);  // any board write re-applies the codes
    EXPECT_EQ(m.ReadBus(0x8123), 0xAB);
}

}  // namespace
