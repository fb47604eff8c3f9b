#include "core/nes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/app_paths.h"
#include "base/config.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "core/apu.h"
#include "core/backup.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "core/vs_dip.h"
#include "mappers/mapper.h"
#include "tests/base/archive_test_util.h"
#include "tests/core/forged_crc.h"
#include "tests/core/machine_fixture.h"
#include "tests/core/test_images.h"

namespace {

using NesTest = MachineTest;

// The machine's per-game rows, written out apart from the code's tables so
// that a slip in either shows.

// VS System games: palette translation, $2002 identification byte (-1: the
// PPU's default) and button layout.
const VsGameSettings kWrittenVsGames[] = {
    {0x07138C06, 3, -1, 1},
    {0x0B65A917, 1, -1, 0},
    {0x135ADF7C, 2, -1, 1},
    {0x16D3F469, -1, 27, 3},
    {0x17AE56BE, 4, -1, 7},
    {0x1E438D52, 2, -1, 0},
    {0x29155E0C, 3, -1, 0},
    {0x43A357EF, 3, -1, 1},
    {0x46914E3E, 2, -1, 1},
    {0x4BF3972D, 3, -1, 0},
    {0x66BB838F, 4, -1, 0},
    {0x70433F2C, 2, -1, 1},
    {0x70901B25, 1, -1, 0},
    {0x737DD1BF, 3, -1, 0},
    {0x8192C804, 3, -1, 0},
    {0x86167220, 1, -1, 1},
    {0x8850924B, -1, -1, 1},
    {0x8A6A9848, 1, -1, 0},
    {0x8B60CC58, 3, -1, 0},
    {0x8C0C2DF5, -1, 27, 0},
    {0x8D15A6E6, 2, -1, 1},
    {0x9818F656, -1, -1, 0},
    {0x9924980A, 4, -1, 0},
    {0xA93A5AEE, -1, -1, 1},
    {0xAE8063EF, 0, -1, 0},
    {0xC99EC059, 1, -1, 5},
    {0xCA85E56D, -1, 61, 0},
    {0xCBE85490, 2, -1, 0},
    {0xCC2C4B5D, 1, -1, 6},
    {0xCF36261E, -1, -1, 3},
    {0xD5D7EAC4, 2, -1, 1},
    {0xD99A2087, 4, -1, 1},
    {0xE1AA8214, -1, -1, 0},
    {0xE2C0A2BE, 0, -1, 0},
    {0xE528F651, -1, -1, 0},
    {0xEB2DBA63, -1, -1, 0},
    {0xEC461DB9, 0, -1, 0},
    {0xED588F00, -1, -1, 7},
    {0xF9D3B0A3, 4, -1, 0},
    {0xFF5135A3, 0, -1, 7},
    {0xFFBEF374, 1, -1, 0},
};

TEST(VsGames, EveryRowAsWrittenOut) {
    for (const VsGameSettings& row : kWrittenVsGames) {
        const VsGameSettings* g = FindVsGame(row.crc);
        ASSERT_NE(g, nullptr) << std::hex << row.crc;
        EXPECT_EQ(g->palette, row.palette) << std::hex << row.crc;
        EXPECT_EQ(g->status, row.status) << std::hex << row.crc;
        EXPECT_EQ(g->layout, row.layout) << std::hex << row.crc;
    }
    EXPECT_EQ(FindVsGame(0x12345678), nullptr);
    EXPECT_EQ(FindVsGame(0), nullptr);
}

// A VS image (board 0) carrying the game CRC.
std::vector<uint8_t> VsImageWithCrc(uint32_t crc) {
    std::vector<uint8_t> img = LoopingInes(2, 1, 0x00, 0x01);
    ForgeGameCrc(&img, crc);
    return img;
}

TEST_F(NesTest, VsGameSettingsReachThePictureAndThePads) {
    struct Case {
        uint32_t crc;
        int palette, status, layout, vsMode;
    } cases[] = {
        {0x16D3F469, -1, 27, 3, 1},  // no palette translation, an identification byte
        {0x07138C06, 3, 0, 1, 1},    // a palette, no identification byte
        {0xCF36261E, -1, 0, 3, 1},   // neither, but still a listed VS game
        {0x12345678, -1, 0, 0, 0},   // an unlisted VS game keeps the defaults
    };
    for (const Case& c : cases) {
        NES& m = Build("qx_nes_vsrow.nes", VsImageWithCrc(c.crc));
        EXPECT_EQ(m.ppu->vsPaletteIndex, c.palette) << std::hex << c.crc;
        EXPECT_EQ(m.ppu->vsStatusValue, c.status) << std::hex << c.crc;
        EXPECT_EQ(m.pad->vsLayout, c.layout) << std::hex << c.crc;
        EXPECT_EQ(m.ppu->vsMode, c.vsMode) << std::hex << c.crc;
        EXPECT_EQ(m.vsDipTable, GetVsDipTable(c.crc));
        EXPECT_EQ(m.vsDipSwitches, GetVsDipDefault(c.crc));
    }
}

TEST_F(NesTest, TurboFileGamesComeWithTheDataStore) {
    const uint32_t turboFileGames[] = {
        0xE792DE94, 0xF79D684A, 0xC2EF3422, 0x974E8840, 0xB8747ABF, 0x9FA1C11F,
        0x0B0D4D1B, 0x728C3D98, 0xD68A6F33, 0x3A51EB04, 0x7C46998B, 0x7E5D2F1A,
        0xCEE5857B, 0x50EC5E8B, 0x343E9146, 0x33D07E45,
    };
    for (uint32_t crc : turboFileGames) {
        std::vector<uint8_t> img = LoopingInes(1, 1);
        ForgeGameCrc(&img, crc);
        NES& m = Build("qx_nes_turbofile.nes", img);
        EXPECT_EQ(m.pad->expansionType, kExpTurboFile) << std::hex << crc;
    }
    std::vector<uint8_t> other = LoopingInes(1, 1);
    ForgeGameCrc(&other, 0xE792DE95);
    EXPECT_EQ(Build("qx_nes_turbofile.nes", other).pad->expansionType, kExpNone);
}

// The TurboFile store is one file for every game. Chosen from the menu while
// a game runs, it is read then: the game sees what was saved, and what a
// Hardware Reset or closing writes back is the file with this game's change,
// not a store of this game's alone. Choosing it again reads nothing over the
// change.
TEST_F(NesTest, TurboFileChosenLaterKeepsTheSharedStore) {
    const std::string programFolder = GetProgramFolder();
    ASSERT_TRUE(SetProgramFolder(TestTempDir().c_str()));
    config.path.SavePathUse = 1;
    std::strcpy(config.path.SavePath, "qx_nes_turbofile_saves");
    std::string shared(32768, '\0');
    for (size_t i = 0; i < shared.size(); i++) shared[i] = char(2 + i % 251);  // byte 0: bit 0 clear
    std::string changed = shared;
    changed[0] = char(shared[0] | 1);

    const struct {
        const char* name;
        bool close;
    } ways[] = {{"Hardware Reset", false}, {"closing", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        NES& m = Build("qx_nes_turbofile_later.nes", LoopingInes(1, 1));
        m.noBackupWrites = 0;
        const std::string qtf = BackupPath(*m.rom, "TurboFile", "qtf");
        ASSERT_TRUE(CreateFolder(BackupFolder(*m.rom)));
        ASSERT_EQ(WriteFileAtomic(qtf, shared.data(), shared.size()), WriteResult::kOk);
        ASSERT_EQ(m.pad->expansionType, kExpNone);

        m.ExecuteCommandArg(kCmdSetExpansion, kExpTurboFile);
        EXPECT_TRUE(std::string(reinterpret_cast<const char*>(MemoryMap::expansionRam), 32768) == shared)
            << "the store was not read";
        // The game stores a 1 in bit 0 of bank 0's first byte.
        for (uint8_t write : {0x00, 0x07, 0x03}) m.WriteBus(0x4016, write);
        m.ExecuteCommandArg(kCmdSetExpansion, kExpZapper);
        m.ExecuteCommandArg(kCmdSetExpansion, kExpTurboFile);
        EXPECT_EQ(MemoryMap::expansionRam[0], uint8_t(changed[0]));

        if (way.close)
            nes.reset();
        else
            m.ExecuteCommand(kCmdHardReset);
        std::string onDisk;
        ASSERT_TRUE(ReadWholeFile(qtf, onDisk, 1 << 20));
        EXPECT_TRUE(onDisk == changed) << "the shared file lost what was saved in it";
        std::remove(qtf.c_str());
    }
    nes.reset();
    SetProgramFolder(programFolder.c_str());
}

TEST_F(NesTest, TrainerLandsAt7000AtEveryPowerOn) {
    std::vector<uint8_t> img = LoopingInes(1, 1, 0x04);
    std::vector<uint8_t> trainer(512);
    for (int i = 0; i < 512; i++) trainer[i] = uint8_t(0x40 + i * 3);
    img.insert(img.begin() + 16, trainer.begin(), trainer.end());
    NES& m = Build("qx_nes_trainer.nes", img);
    for (int i : {0, 1, 255, 511}) EXPECT_EQ(m.ReadBus(uint16_t(0x7000 + i)), trainer[i]) << i;
    EXPECT_EQ(m.ReadBus(0x6FFF), 0xFF);  // no battery: the rest is 0xFF
    EXPECT_EQ(m.ReadBus(0x7200), 0xFF);
    m.WriteBus(0x7000, 0x00);
    m.ExecuteCommand(kCmdHardReset);
    EXPECT_EQ(m.ReadBus(0x7000), trainer[0]);
}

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

// A VS System game reads the pads alone at both ports; other games see bit 6
// at $4016 and the sound unit's frame bit ($40 while no frame IRQ is
// flagged) at $4017.
TEST_F(NesTest, VsGameReadsPadsOnly) {
    NES& plain = Build("qx_nes_plain.nes", LoopingInes(2, 1));
    EXPECT_EQ(plain.ReadBus(0x4016) & 0x40, 0x40);
    EXPECT_EQ(plain.ReadBus(0x4017) & 0x40, 0x40);
    NES& m = Build("qx_nes_vs.nes", LoopingInes(2, 1, 0, 0x01));
    EXPECT_EQ(m.ReadBus(0x4016) & 0x40, 0);
    EXPECT_EQ(m.ReadBus(0x4017) & 0x40, 0);
    EXPECT_NE(m.vsDipTable, nullptr);
}

TEST_F(NesTest, SpriteDmaStallsTheCpu) {
    NES& m = Build("qx_nes_dma.nes", LoopingInes(1, 1));
    for (int i = 0; i < 256; i++) m.WriteBus(uint16_t(0x0300 + i), uint8_t(i ^ 0x5A));
    m.WriteBus(0x4014, 0x03);
    EXPECT_EQ(m.cpu->GetDmaCycles(), 514);
    EXPECT_EQ(MemoryMap::spriteRam[0], 0x5A);
    EXPECT_EQ(MemoryMap::spriteRam[255], 0xFF ^ 0x5A);
    EXPECT_EQ(m.ioRegisters[0x14], 0x03);
}

// A board that records the machine's disk commands and its port writes.
class CommandBoard : public Mapper {
public:
    using Mapper::Mapper;
    void Reset() override {}
    void CommandExternal(int command, int value) override { commands.push_back({command, value}); }
    void WriteIoPort(uint16_t addr, uint8_t data) override { ports.push_back(addr); }
    std::vector<std::pair<int, int>> commands;
    std::vector<int> ports;
};

// $4016 reaches the board as well as the pads, $4018 only the sound unit,
// $4019 and up only the board.
TEST_F(NesTest, PortWritesThatReachTheBoard) {
    NES& m = Build("qx_nes_ports.nes", LoopingInes(1, 1));
    auto* board = new CommandBoard(&m);
    delete m.mapper;
    m.mapper = board;
    for (uint16_t a : {0x4015, 0x4016, 0x4017, 0x4018, 0x4019, 0x40FF}) m.WriteBus(a, 0);
    const std::vector<int> expected = {0x4016, 0x4019, 0x40FF};
    EXPECT_EQ(board->ports, expected);
}

// A tune file's player draws its own screen: the game's writes to the
// picture unit's registers are dropped, while board writes still arrive.
TEST_F(NesTest, TuneFilesIgnorePictureRegisterWrites) {
    std::vector<uint8_t> nsf(128 + 4096, 0);
    std::memcpy(nsf.data(), "NESM\x1A\x01", 6);
    nsf[6] = 1;     // songs
    nsf[7] = 1;     // first song
    nsf[9] = 0x80;  // load, init and play at $8000
    nsf[11] = 0x80;
    nsf[13] = 0x80;
    nsf[128] = 0x60;  // RTS
    NES& m = Build("qx_nes_tune.nsf", nsf);
    ASSERT_EQ(m.rom->isNsf, 1);
    MemoryMap::ppuRegs[0] = 0;
    m.WriteBus(0x2000, 0x80);
    m.WriteBus(0x2001, 0x1E);
    EXPECT_EQ(MemoryMap::ppuRegs[0], 0);
    EXPECT_EQ(MemoryMap::ppuRegs[1], 0);
}

// A PAL image starts in PAL timing after the per-game options.
// A game's stored options ("GameOption.ini" in the program folder, by game
// CRC) run its machine: the render method, the IRQ type, the frame IRQ and
// the video system. A method outside 0-4 leaves the game's own. The native
// build reads no options file: every game keeps the machine's own values.
TEST_F(NesTest, StoredGameOptionsRunTheMachine) {
    const std::string programFolder = GetProgramFolder();
    const std::string folder = TestTempDir() + "qx_nes_game_options/";
    ASSERT_TRUE(CreateFolder(folder));
    ASSERT_TRUE(SetProgramFolder(folder.c_str()));
    const struct {
        uint32_t crc;
        const char* section;  // nullptr: no section
        int renderMethod, irqType, frameIrq, palMode;
    } cases[] = {
        {0x5AFE0001, nullptr, 3, 0, 1, 0},
        {0x5AFE0002, "RenderMethod=4\nIRQtype=1\nFrameIRQ=0\nVideoMode=1\n", 4, 1, 0, 1},
        {0x5AFE0003, "RenderMethod=0\nIRQtype=0\nFrameIRQ=1\nVideoMode=0\n", 0, 0, 1, 0},
        {0x5AFE0004, "RenderMethod=2\n", 2, 0, 1, 0},
        {0x5AFE0005, "RenderMethod=9\nIRQtype=1\n", 3, 1, 1, 0},
    };
    std::string ini;
    for (const auto& c : cases) {
        if (!c.section) continue;
        char head[32];
        std::snprintf(head, sizeof head, "[%08X]\n", c.crc);
        ini += std::string(head) + "Title=Test\n" + c.section;
    }
    ASSERT_EQ(WriteFileAtomic(folder + "GameOption.ini", ini.data(), ini.size()), WriteResult::kOk);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.crc);
        std::vector<uint8_t> img = LoopingInes(1, 1);
        ForgeGameCrc(&img, c.crc);
        NES& m = Build("qx_nes_options.nes", img);
        ASSERT_EQ(m.rom->gameCrc, c.crc);
#ifdef _WIN32
        EXPECT_EQ(m.renderMethod, c.renderMethod);
        EXPECT_EQ(m.irqType, c.irqType);
        EXPECT_EQ(m.frameIrq, c.frameIrq);
        EXPECT_EQ(m.palMode, c.palMode);
        EXPECT_EQ(m.timing, c.palMode ? &kPalTiming : &kNtscTiming);
#else
        EXPECT_EQ(m.renderMethod, 3);
        EXPECT_EQ(m.irqType, 0);
        EXPECT_EQ(m.frameIrq, 1);
        EXPECT_EQ(m.palMode, 0);
#endif
    }
    nes.reset();
    std::remove((folder + "GameOption.ini").c_str());
    SetProgramFolder(programFolder.c_str());
}

TEST_F(NesTest, PalImageRunsInPalTiming) {
    NES& m = Build("qx_nes_pal (E).nes", LoopingInes(1, 1));
    EXPECT_EQ(m.palMode, 1);
    EXPECT_EQ(m.timing, &kPalTiming);
    NES& ntsc = Build("qx_nes_ntsc (e).nes", LoopingInes(1, 1));
    EXPECT_EQ(ntsc.palMode, 0);
    EXPECT_EQ(ntsc.timing, &kNtscTiming);
}

TEST_F(NesTest, DiskCommandsReachTheBoard) {
    NES& m = Build("qx_nes_disk.nes", LoopingInes(1, 1));
    auto* board = new CommandBoard(&m);
    delete m.mapper;
    m.mapper = board;
    m.rom->diskSideCount = 2;
    m.ExecuteCommand(kCmdEjectDisk);
    EXPECT_EQ(m.lastCommand, kCmdEjectDisk);
    m.ExecuteCommand(kCmdInsertDisk0 + 1);
    EXPECT_EQ(m.lastCommand, kCmdInsertDisk0 + 1);
    m.lastCommand = 0;
    m.ExecuteCommand(kCmdInsertDisk0 + 2);  // no third side
    EXPECT_EQ(m.lastCommand, 0);
    const std::vector<std::pair<int, int>> expected = {{2, 0}, {1, 1}};
    EXPECT_EQ(board->commands, expected);
}

// A JAM opcode keeps the CPU in place only with "IllegalOp" on and outside
// netplay; otherwise it ends the frame with message 16.
TEST_F(NesTest, JamStopsTheGameUnlessAllowedOutsideNetplay) {
    qxtest::UseBuiltInMessages();
    std::vector<uint8_t> img = LoopingInes(1, 1);
    img[16] = 0x02;  // JAM at the reset address
    const struct {
        int illegalOp, netplay;
        bool runs;
    } cases[] = {{1, 0, true}, {0, 0, false}, {1, 1, false}, {0, 1, false}};
    for (const auto& c : cases) {
        config.emulation.IllegalOp = c.illegalOp;
        NES& m = Build("qx_nes_jam.nes", img);
        m.SetNetplayMode(c.netplay, 2);
        const char* thrown = nullptr;
        try {
            m.RunFrame(0);
        } catch (const char* text) {
            thrown = text;
        }
        if (c.runs) {
            EXPECT_EQ(thrown, nullptr);
        } else {
            ASSERT_NE(thrown, nullptr) << c.illegalOp << c.netplay;
            EXPECT_STREQ(thrown, GetMessageText(kMsgIllegalOpcode));
        }
        EXPECT_EQ(m.cpu->PC, 0x8000);
    }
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

// The bank counts the setters and boards work with come from the header.
TEST_F(NesTest, BankCountsFromTheHeader) {
    const struct {
        int prg16, chr8;
    } cases[] = {{1, 0}, {2, 1}, {8, 4}, {3, 3}};
    for (const auto& c : cases) {
        Build("qx_nes_banks.nes", LoopingInes(c.prg16, c.chr8));
        EXPECT_EQ(MemoryMap::prgBanks8K, c.prg16 * 2) << c.prg16;
        EXPECT_EQ(MemoryMap::prgBanks16K, c.prg16) << c.prg16;
        EXPECT_EQ(MemoryMap::prgBanks32K, c.prg16 / 2) << c.prg16;
        EXPECT_EQ(MemoryMap::chrBanks1K, c.chr8 * 8) << c.chr8;
        EXPECT_EQ(MemoryMap::chrBanks2K, c.chr8 * 4) << c.chr8;
        EXPECT_EQ(MemoryMap::chrBanks4K, c.chr8 * 2) << c.chr8;
        EXPECT_EQ(MemoryMap::chrBanks8K, c.chr8) << c.chr8;
    }
}

// Name-table mirroring from header byte 6: four-screen wins over bit 0.
TEST_F(NesTest, MirroringFromTheHeader) {
    const struct {
        uint8_t flags6;
        int banks[4];
    } cases[] = {
        {0x00, {0, 0, 1, 1}}, {0x01, {0, 1, 0, 1}}, {0x08, {0, 1, 2, 3}}, {0x09, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        Build("qx_nes_mirroring.nes", LoopingInes(1, 1, c.flags6));
        for (int i = 0; i < 4; i++) EXPECT_EQ(MemoryMap::ppuPageBanks[8 + i], c.banks[i]) << int(c.flags6);
    }
}

// One game needs its CPU RAM filled with $FF at power-on, not cleared.
TEST_F(NesTest, OneGameStartsWithItsRamFilled) {
    std::vector<uint8_t> img = LoopingInes(1, 1);
    ForgeGameCrc(&img, 0x29401686);
    NES& m = Build("qx_nes_ramfill.nes", img);
    for (uint16_t a : {0x0000, 0x0123, 0x07FF}) EXPECT_EQ(m.ReadBus(a), 0xFF) << a;
    std::vector<uint8_t> other = LoopingInes(1, 1);
    ForgeGameCrc(&other, 0x29401687);
    EXPECT_EQ(Build("qx_nes_ramclear.nes", other).ReadBus(0x0123), 0x00);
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
    m.diskAccess = 1;
    m.ExecuteCommand(kCmdSoftReset);
    EXPECT_EQ(m.diskAccess, 0);
    EXPECT_EQ(m.masterCycles, 0u);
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
        {1, 4, 240 * 1362 + 72 * 1278},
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
    // As if a bank switch brought the unpatched byte back: in a netplay game
    // the codes stay off, elsewhere the next board write patches it again.
    uint8_t& byte = MemoryMap::cpuPages[4][0x0123];
    byte = 0x00;
    m.SetNetplayMode(1, 2);
    m.WriteBus(0x8000, 0);
    EXPECT_EQ(m.ReadBus(0x8123), 0x00);
    m.SetNetplayMode(0, 2);
    m.WriteBus(0x8000, 0);
    EXPECT_EQ(m.ReadBus(0x8123), 0xAB);
}

}  // namespace
