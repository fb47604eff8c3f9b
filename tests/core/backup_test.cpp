#include "core/backup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <string>

#include "base/app_paths.h"
#include "base/config.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/rom.h"
#include "base/archive.h"
#include "tests/base/archive_test_util.h"
#include "tests/core/machine_stub.h"
#include "tests/core/test_images.h"

QX_DEFINE_MACHINE_STUBS

namespace {

std::string ReadAll(const std::string& path) {
    std::string data;
    ReadWholeFile(path, data, 1 << 24);
    return data;
}

bool Exists(const std::string& path) {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (fp) std::fclose(fp);
    return fp != nullptr;
}

std::vector<uint8_t> MakeDisk(int sides) {
    std::vector<uint8_t> img(16);
    std::memcpy(img.data(), "FDS\x1A", 4);
    img[4] = uint8_t(sides);
    for (int s = 0; s < sides; s++) {
        std::vector<uint8_t> side(kDiskSideSize, 0);
        side[0] = 0x01;
        std::memcpy(&side[1], "*NINTENDO-HVC*", 14);
        side[15] = 0xA5;                       // maker
        std::memcpy(&side[16], "TST ", 4);     // game id
        img.insert(img.end(), side.begin(), side.end());
    }
    return img;
}

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = std::make_unique<Config>(config);
        config.path.SavePathUse = 0;
        config.emulation.CrcCheck = 1;
        SetProgramFolder(TestTempDir().c_str());
        ClearMemoryMap();
    }
    void TearDown() override {
        config = *saved;
        nes.rom = nullptr;
        nes.pad = nullptr;
    }
    void Load(const std::string& name, const std::vector<uint8_t>& image) {
        const std::string path = WriteTempFile(name, image);
        rom = std::make_unique<ROM>(path.c_str());
        nes.rom = rom.get();
        pad = std::make_unique<PAD>(&nes);
        nes.pad = pad.get();
    }
    std::string Path(const char* base, const char* ext) { return BackupPath(*rom, base, ext); }

    std::unique_ptr<Config> saved;
    NES nes{NES::Bare{}};
    std::unique_ptr<ROM> rom;
    std::unique_ptr<PAD> pad;
};

TEST_F(BackupTest, BatteryRamRoundTrip) {
    Load("qx_backup_battery.nes", MakeInes(1, 1, 0x02));
    const std::string sav = Path("qx_backup_battery", "sav");
    std::remove(sav.c_str());
    // All zero: no file is written.
    nes.SaveBatteryRam();
    EXPECT_FALSE(Exists(sav));
    for (int i = 0; i < 8192; i++) MemoryMap::workRam[i] = uint8_t(i * 7);
    nes.SaveBatteryRam();
    ASSERT_EQ(ReadAll(sav).size(), 8192u);
    std::memset(MemoryMap::workRam, 0xEE, sizeof MemoryMap::workRam);
    nes.LoadBatteryRam();
    for (int i = 0; i < 8192; i++) ASSERT_EQ(MemoryMap::workRam[i], uint8_t(i * 7)) << i;
    EXPECT_EQ(MemoryMap::workRam[8192], 0);
    // An all-zero RAM leaves the existing file alone.
    std::memset(MemoryMap::workRam, 0, sizeof MemoryMap::workRam);
    nes.SaveBatteryRam();
    EXPECT_EQ(ReadAll(sav).size(), 8192u);
    std::remove(sav.c_str());
}

TEST_F(BackupTest, BatteryRamFileSizes) {
    Load("qx_backup_sizes.nes", MakeInes(1, 1, 0x02));
    const std::string sav = Path("qx_backup_sizes", "sav");
    struct Case {
        size_t size;
        size_t filled;
    } cases[] = {{4096, 4096}, {131072, 131072}, {131073, 0}};
    for (const Case& c : cases) {
        WriteFileAtomic(sav, std::string(c.size, '\x5A').data(), c.size);
        std::memset(MemoryMap::workRam, 0xEE, sizeof MemoryMap::workRam);
        nes.LoadBatteryRam();
        size_t n = 0;
        while (n < sizeof MemoryMap::workRam && MemoryMap::workRam[n] == 0x5A) n++;
        EXPECT_EQ(n, c.filled) << c.size;
        EXPECT_EQ(MemoryMap::workRam[sizeof MemoryMap::workRam - 1], c.filled == 131072 ? 0x5A : 0);
    }
    std::remove(sav.c_str());
}

TEST_F(BackupTest, BatteryWritesHonourFlags) {
    Load("qx_backup_flags.nes", MakeInes(1, 1, 0x02));
    const std::string sav = Path("qx_backup_flags", "sav");
    std::remove(sav.c_str());
    MemoryMap::workRam[0] = 1;
    nes.noBackupWrites = 1;
    nes.SaveBatteryRam();
    EXPECT_FALSE(Exists(sav));
    nes.noBackupWrites = 0;
    nes.noBatterySave = 1;  // a netplay joiner keeps its own save
    nes.SaveBatteryRam();
    EXPECT_FALSE(Exists(sav));
    nes.noBatterySave = 0;
    nes.saveRamSize = 2048;
    nes.SaveBatteryRam();
    EXPECT_EQ(ReadAll(sav).size(), 2048u);
    std::remove(sav.c_str());
    // No battery bit: never written.
    Load("qx_backup_nobat.nes", MakeInes(1, 1, 0x00));
    nes.SaveBatteryRam();
    EXPECT_FALSE(Exists(Path("qx_backup_nobat", "sav")));
}

TEST_F(BackupTest, SaveFolderIsCreated) {
    Load("qx_backup_folder.nes", MakeInes(1, 1, 0x02));
    config.path.SavePathUse = 1;
    std::strcpy(config.path.SavePath, "qx_backup_savedir");
    MemoryMap::workRam[5] = 9;
    nes.SaveBatteryRam();
    const std::string sav = Path("qx_backup_folder", "sav");
    EXPECT_NE(sav.find("qx_backup_savedir"), std::string::npos);
    EXPECT_EQ(ReadAll(sav).size(), 8192u);
    std::remove(sav.c_str());
}

TEST_F(BackupTest, TurboFileOnlyWithTheDevice) {
    Load("qx_backup_turbo.nes", MakeInes(1, 1));
    const std::string qtf = Path("TurboFile", "qtf");
    WriteFileAtomic(qtf, std::string(100, '\x33').data(), 100);
    MemoryMap::expansionRam[0] = 0x77;
    nes.ReadTurboFileBackup();  // no TurboFile device: not read, store zeroed
    EXPECT_EQ(MemoryMap::expansionRam[0], 0);
    MemoryMap::expansionRam[0] = 0x77;
    nes.WriteTurboFileBackup();  // not written either
    EXPECT_EQ(ReadAll(qtf).size(), 100u);
    // With the device: a short file fills the start, the store writes whole.
    pad->expansionType = kExpTurboFile;
    nes.ReadTurboFileBackup();
    EXPECT_EQ(MemoryMap::expansionRam[99], 0x33);
    EXPECT_EQ(MemoryMap::expansionRam[100], 0);
    MemoryMap::expansionRam[32767] = 0x44;
    nes.WriteTurboFileBackup();
    EXPECT_EQ(ReadAll(qtf).size(), 32768u);
    std::memset(MemoryMap::expansionRam, 0, sizeof MemoryMap::expansionRam);
    nes.ReadTurboFileBackup();
    EXPECT_EQ(MemoryMap::expansionRam[32767], 0x44);
    // An all-zero store leaves the file as it is.
    std::memset(MemoryMap::expansionRam, 0, sizeof MemoryMap::expansionRam);
    nes.WriteTurboFileBackup();
    EXPECT_EQ(ReadAll(qtf).size(), 32768u);
    std::remove(qtf.c_str());
}

// The store is one file for every game: a store that was never read from it
// (the TurboFile chosen after the machine was built, the read not yet made)
// is never written over it. Read once on first use, it keeps the game's
// changes from then on.
TEST_F(BackupTest, TurboFileStoreNeverReadIsNeverWritten) {
    Load("qx_backup_turbo_unread.nes", MakeInes(1, 1));
    const std::string qtf = Path("TurboFile", "qtf");
    const std::string shared(32768, '\x5A');
    ASSERT_EQ(WriteFileAtomic(qtf, shared.data(), shared.size()), WriteResult::kOk);
    MemoryMap::expansionRam[0] = 0x11;
    nes.ReadTurboFileOnFirstUse();  // not the TurboFile: nothing read, nothing zeroed
    EXPECT_EQ(MemoryMap::expansionRam[0], 0x11);

    pad->SelectExpansionDevice(kExpTurboFile);
    nes.WriteTurboFileBackup();
    EXPECT_EQ(nes.WriteBackups(), "");
    EXPECT_TRUE(ReadAll(qtf) == shared) << "a store never read was written";

    nes.ReadTurboFileOnFirstUse();
    EXPECT_EQ(MemoryMap::expansionRam[0], 0x5A);
    MemoryMap::expansionRam[0] = 0x5B;
    nes.ReadTurboFileOnFirstUse();  // read once: the change stays
    EXPECT_EQ(MemoryMap::expansionRam[0], 0x5B);
    EXPECT_EQ(nes.WriteBackups(), "");
    std::string changed = shared;
    changed[0] = '\x5B';
    EXPECT_TRUE(ReadAll(qtf) == changed);
    std::remove(qtf.c_str());
}

// A backup that cannot be written leaves the old file byte for byte, leaves
// no temporary file, and names the file; the next write goes through.
TEST_F(BackupTest, FailedWritesKeepTheOldFileAndNameIt) {
    qxtest::UseBuiltInMessages();
    Load("qx_backup_failed.nes", MakeInes(1, 1, 0x02));
    pad->SelectExpansionDevice(kExpTurboFile);
    const std::string sav = Path("qx_backup_failed", "sav");
    const std::string qtf = Path("TurboFile", "qtf");
    const std::string oldSave(8192, '\x5A'), oldStore(32768, '\x3C');
    ASSERT_EQ(WriteFileAtomic(sav, oldSave.data(), oldSave.size()), WriteResult::kOk);
    ASSERT_EQ(WriteFileAtomic(qtf, oldStore.data(), oldStore.size()), WriteResult::kOk);
    nes.ReadTurboFileBackup();  // the store as the game found it
    MemoryMap::workRam[0] = 0x77;
    MemoryMap::expansionRam[0] = 0x66;

    // The first write (the battery RAM) fails, then the second (the store):
    // the other one is written all the same.
    const struct {
        int nth;
        const std::string* failed;
        const std::string* kept;
        const std::string* written;
    } cases[] = {{1, &sav, &oldSave, &qtf}, {2, &qtf, &oldStore, &sav}};
    for (const auto& c : cases) {
        ASSERT_EQ(WriteFileAtomic(sav, oldSave.data(), oldSave.size()), WriteResult::kOk);
        ASSERT_EQ(WriteFileAtomic(qtf, oldStore.data(), oldStore.size()), WriteResult::kOk);
        FailNthFileWrite(c.nth);
        const std::string failures = nes.WriteBackups();
        FailNthFileWrite(0);
        EXPECT_EQ(failures, FormatMessageNamingFile(kMsgWriteFailed, c.failed->c_str())) << c.nth;
        EXPECT_EQ(ReadAll(*c.failed), *c.kept) << c.nth;
        EXPECT_NE(ReadAll(*c.written), c.nth == 1 ? oldStore : oldSave) << c.nth;
        EXPECT_FALSE(Exists(sav + ".tmp"));
        EXPECT_FALSE(Exists(qtf + ".tmp"));
    }
    // The hard reset's writer hands the same text to its caller.
    FailNthFileWrite(1);
    try {
        nes.SaveBatteryRam();
        ADD_FAILURE() << "no failure reported";
    } catch (const char* text) {
        EXPECT_EQ(std::string(text), FormatMessageNamingFile(kMsgWriteFailed, sav.c_str()));
    }
    FailNthFileWrite(0);
    EXPECT_EQ(nes.WriteBackups(), "");
    EXPECT_EQ(uint8_t(ReadAll(sav)[0]), 0x77);
    EXPECT_EQ(uint8_t(ReadAll(qtf)[0]), 0x66);
    std::remove(sav.c_str());
    std::remove(qtf.c_str());
}

// A backup that exists but cannot be read (here a folder of that name) is
// said once, and never written over in this run.
TEST_F(BackupTest, UnreadableBackupsAreKeptAndSaidOnce) {
    qxtest::UseBuiltInMessages();
    Load("qx_backup_unreadable.nes", MakeInes(1, 1, 0x02));
    pad->SelectExpansionDevice(kExpTurboFile);
    const std::string sav = Path("qx_backup_unreadable", "sav");
    const std::string qtf = Path("TurboFile", "qtf");
    std::remove(qtf.c_str());
    ASSERT_TRUE(CreateFolder(sav));
    ASSERT_TRUE(CreateFolder(qtf));
    std::memset(MemoryMap::workRam, 0xEE, 16);
    nes.LoadBatteryRam();
    nes.ReadTurboFileBackup();
    EXPECT_EQ(MemoryMap::workRam[0], 0);  // the game starts blank
    EXPECT_EQ(nes.batteryUnreadable, 1);
    EXPECT_EQ(nes.turboFileUnreadable, 1);
    // The texts come from one buffer: each is copied before the next.
    const std::string savText = FormatMessageNamingFile(kMsgReadFailed, sav.c_str());
    const std::string qtfText = FormatMessageNamingFile(kMsgReadFailed, qtf.c_str());
    EXPECT_EQ(nes.backupReadWarning, savText + "\n" + qtfText);

    MemoryMap::workRam[0] = 0x12;
    MemoryMap::expansionRam[0] = 0x34;
    EXPECT_EQ(nes.WriteBackups(), "");
    std::string data;
    EXPECT_EQ(ReadWholeFileChecked(sav, data, 1 << 20), ReadResult::kUnreadable);
    EXPECT_EQ(ReadWholeFileChecked(qtf, data, 1 << 20), ReadResult::kUnreadable);
    EXPECT_FALSE(Exists(sav + ".tmp"));
    rmdir(sav.c_str());
    rmdir(qtf.c_str());

    // A missing file is no such case.
    Load("qx_backup_missing.nes", MakeInes(1, 1, 0x02));
    std::remove(Path("qx_backup_missing", "sav").c_str());
    nes.batteryUnreadable = 0;
    nes.backupReadWarning.clear();
    nes.LoadBatteryRam();
    EXPECT_EQ(nes.batteryUnreadable, 0);
    EXPECT_EQ(nes.backupReadWarning, "");
}

#ifndef _WIN32
// Folder settings written for Windows (".\save\") name a folder natively
// too, not a file name with backslashes in it.
TEST_F(BackupTest, BackslashesSeparateFoldersNatively) {
    Load("qx_backup_slash.nes", MakeInes(1, 1, 0x02));
    config.path.SavePathUse = 1;
    std::strcpy(config.path.SavePath, ".\\qx_backup_slashdir\\");
    MemoryMap::workRam[0] = 0x42;
    EXPECT_EQ(nes.WriteBackups(), "");
    const std::string real = TestTempDir() + "qx_backup_slashdir/qx_backup_slash.sav";
    EXPECT_EQ(ReadAll(real).size(), 8192u);
    std::memset(MemoryMap::workRam, 0, 16);
    nes.LoadBatteryRam();
    EXPECT_EQ(MemoryMap::workRam[0], 0x42);
    std::remove(real.c_str());
    rmdir((TestTempDir() + "qx_backup_slashdir").c_str());
}

// On a file system that is full, as run by root (it mounts a small one):
// the old save stays whole and no temporary file is left.
TEST_F(BackupTest, FullDiskKeepsTheOldSave) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    qxtest::UseBuiltInMessages();
    const std::string dir = TestTempDir() + "qx_backup_fs/";
    mkdir(dir.c_str(), 0777);
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=96k") != 0) {
        rmdir(dir.c_str());
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    const std::string rom = dir + "game.nes";
    {
        FILE* fp = std::fopen(rom.c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        const std::vector<uint8_t> image = MakeInes(1, 0, 0x02);
        std::fwrite(image.data(), 1, image.size(), fp);
        std::fclose(fp);
    }
    this->rom = std::make_unique<ROM>(rom.c_str());
    nes.rom = this->rom.get();
    const std::string sav = dir + "game.sav";
    const std::string oldSave(8192, '\x5A');
    ASSERT_EQ(WriteFileAtomic(sav, oldSave.data(), oldSave.size()), WriteResult::kOk);
    // Fill what is left.
    FILE* filler = std::fopen((dir + "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);

    MemoryMap::workRam[0] = 0x77;
    const std::string failures = nes.WriteBackups();
    EXPECT_EQ(failures, FormatMessageNamingFile(kMsgWriteFailed, sav.c_str()));
    EXPECT_EQ(ReadAll(sav), oldSave);
    EXPECT_FALSE(Exists(sav + ".tmp"));

    nes.rom = nullptr;
    this->rom.reset();
    umount(dir.c_str());
    rmdir(dir.c_str());
}
#endif

class DiskDiffTest : public BackupTest {
protected:
    void SetUp() override {
        BackupTest::SetUp();
        // The disk BIOS is not ours to ship: a stand-in of the right size.
        WriteTempFile("DISKSYS.ROM", std::vector<uint8_t>(8192, 0xEA));
        Load("qx_backup_disk.fds", MakeDisk(2));
        ASSERT_EQ(rom->mapperNumber, 20);
        ASSERT_EQ(rom->diskSideCount, 2);
    }
    std::vector<uint8_t> Header(uint32_t count, uint32_t gameId, uint16_t maker, uint16_t sides) {
        std::vector<uint8_t> f(28, 0);
        std::memcpy(f.data(), kDiskDiffMagic, 12);
        f[12] = 0x10;
        f[13] = 0x02;
        for (int i = 0; i < 4; i++) f[16 + i] = uint8_t(gameId >> (8 * i));
        f[20] = uint8_t(maker);
        f[21] = uint8_t(maker >> 8);
        f[22] = uint8_t(sides);
        for (int i = 0; i < 4; i++) f[24 + i] = uint8_t(count >> (8 * i));
        return f;
    }
    void Record(std::vector<uint8_t>& f, uint32_t offset, uint8_t value) {
        const uint32_t r = offset | uint32_t(value) << 24;
        for (int i = 0; i < 4; i++) f.push_back(uint8_t(r >> (8 * i)));
    }
};

TEST_F(DiskDiffTest, RecordsInsideTheSidesOnly) {
    const uint32_t end = 16 + 2 * kDiskSideSize;
    std::vector<uint8_t> f = Header(4, rom->diskGameId, uint16_t(rom->diskMakerId), 2);
    Record(f, 15, 0x11);        // below the sides
    Record(f, 16, 0x22);        // first byte of side 0
    Record(f, end - 1, 0x33);   // last byte of side 1
    Record(f, end, 0x44);       // past the last side
    ASSERT_EQ(LoadDiskDiffImage(*rom, f.data(), f.size(), true), kDiskDiffApplied);
    EXPECT_NE(rom->prg[15], 0x11);
    EXPECT_EQ(rom->prg[16], 0x22);
    EXPECT_EQ(rom->prg[end - 1], 0x33);
    EXPECT_EQ(rom->diskChanged[16], 0xFF);
    EXPECT_EQ(rom->diskChanged[end - 1], 0xFF);
    // The rebuilt file holds exactly the two changed bytes.
    const std::vector<uint8_t> out = BuildDiskDiffImage(*rom);
    ASSERT_EQ(out.size(), 28u + 8u);
    EXPECT_EQ(std::memcmp(out.data(), kDiskDiffMagic, 12), 0);
    EXPECT_EQ(out[12] | out[13] << 8, 0x0210);
    EXPECT_EQ(out[24], 2);
}

TEST_F(DiskDiffTest, IdentityCheckFollowsCrcCheck) {
    std::vector<uint8_t> f = Header(1, rom->diskGameId ^ 1, uint16_t(rom->diskMakerId), 2);
    Record(f, 100, 0x5C);
    const uint8_t before = rom->prg[100];
    EXPECT_EQ(LoadDiskDiffImage(*rom, f.data(), f.size(), true), kDiskDiffIgnored);
    EXPECT_EQ(rom->prg[100], before);
    EXPECT_EQ(LoadDiskDiffImage(*rom, f.data(), f.size(), false), kDiskDiffApplied);
    EXPECT_EQ(rom->prg[100], 0x5C);
}

TEST_F(DiskDiffTest, BadFilesChangeNothingOrFailWithReadMessage) {
    const uint8_t before = rom->prg[200];
    std::vector<uint8_t> wrongMagic = Header(1, rom->diskGameId, uint16_t(rom->diskMakerId), 2);
    wrongMagic[0] = 'X';
    Record(wrongMagic, 200, 1);
    EXPECT_EQ(LoadDiskDiffImage(*rom, wrongMagic.data(), wrongMagic.size(), true), kDiskDiffIgnored);
    std::vector<uint8_t> wrongVersion = Header(1, rom->diskGameId, uint16_t(rom->diskMakerId), 2);
    wrongVersion[12] = 0x99;
    Record(wrongVersion, 200, 1);
    EXPECT_EQ(LoadDiskDiffImage(*rom, wrongVersion.data(), wrongVersion.size(), true),
              kDiskDiffIgnored);
    // More records announced than the file holds: nothing applied, read error.
    std::vector<uint8_t> cut = Header(3, rom->diskGameId, uint16_t(rom->diskMakerId), 2);
    Record(cut, 200, 1);
    EXPECT_EQ(LoadDiskDiffImage(*rom, cut.data(), cut.size(), true), kDiskDiffUnreadable);
    EXPECT_EQ(rom->prg[200], before);
    // Through the machine, the cut file fails with message 5.
    const std::string dsv = Path("qx_backup_disk", "dsv");
    WriteFileAtomic(dsv, cut.data(), cut.size());
    try {
        nes.LoadDiskDiff();
        ADD_FAILURE() << "expected a read failure";
    } catch (const char* text) {
        EXPECT_STREQ(text, GetMessageText(5));
    }
    std::remove(dsv.c_str());
}

TEST_F(DiskDiffTest, OldLayoutChunks) {
    // Version $0100: one block for side "0B" (side 1) with chunk 15 flagged.
    std::vector<uint8_t> f(16, 0);
    std::memcpy(f.data(), kDiskDiffMagic, 12);
    f[12] = 0x00;
    f[13] = 0x01;
    f[14] = 1;
    const char block[6] = {'S', 'I', 'D', 'E', '0', 'B'};
    f.insert(f.end(), block, block + 6);
    f.insert(f.end(), 16, 0);  // chunk flags
    f.back() = 1;              // chunk 15
    f.insert(f.end(), 4060, 0x6D);
    ASSERT_EQ(LoadDiskDiffImage(*rom, f.data(), f.size(), true), kDiskDiffApplied);
    const size_t at = 16 + kDiskSideSize + 15 * 4096;
    EXPECT_EQ(rom->prg[at], 0x6D);
    EXPECT_EQ(rom->prg[at + 4059], 0x6D);
    // The old layout does not mark changed bytes.
    EXPECT_EQ(rom->diskChanged[at], 0);
}

// The old layout names at most the four sides "0A" to "1B": a file that
// announces 5 to 8 blocks is refused whole (nothing of it applied), even
// when every block names a side; 1 to 4 blocks apply.
TEST_F(DiskDiffTest, OldLayoutHoldsAtMostFourBlocks) {
    const char* const names[4] = {"0A", "0B", "1A", "1B"};
    for (int blocks = 1; blocks <= 8; blocks++) {
        SCOPED_TRACE(blocks);
        std::memset(rom->prg + 16, 0, 2 * kDiskSideSize);
        std::vector<uint8_t> f(16, 0);
        std::memcpy(f.data(), kDiskDiffMagic, 12);
        f[13] = 0x01;
        f[14] = uint8_t(blocks);
        for (int b = 0; b < blocks; b++) {
            f.insert(f.end(), {'S', 'I', 'D', 'E', uint8_t(names[b % 4][0]), uint8_t(names[b % 4][1])});
            f.push_back(1);  // chunk 0 only
            f.insert(f.end(), 15, 0);
            f.insert(f.end(), 4096, uint8_t(0x40 + b));
        }
        const int result = LoadDiskDiffImage(*rom, f.data(), f.size(), true);
        if (blocks <= 4) {
            EXPECT_EQ(result, kDiskDiffApplied);
            EXPECT_EQ(rom->prg[16], 0x40);
            EXPECT_EQ(rom->prg[16 + 4095], 0x40);
            EXPECT_EQ(rom->prg[16 + kDiskSideSize], blocks >= 2 ? 0x41 : 0);  // side "0B"
        } else {
            EXPECT_EQ(result, kDiskDiffIgnored);
            EXPECT_EQ(rom->prg[16], 0);
            EXPECT_EQ(rom->prg[16 + kDiskSideSize], 0);
        }
    }
}

TEST_F(DiskDiffTest, UnwrittenDiskKeepsExistingFile) {
    const std::string dsv = Path("qx_backup_disk", "dsv");
    WriteFileAtomic(dsv, "keep", 4);
    std::memset(rom->diskChanged, 0, 16 + 2 * kDiskSideSize);
    nes.SaveDiskDiff();
    EXPECT_EQ(ReadAll(dsv), "keep");
    // A changed byte writes the file whole, and it loads back.
    rom->prg[1000] = 0xAB;
    rom->diskChanged[1000] = 0xFF;
    nes.SaveDiskDiff();
    rom->prg[1000] = 0;
    nes.LoadDiskDiff();
    EXPECT_EQ(rom->prg[1000], 0xAB);
    std::remove(dsv.c_str());
}

// Changes to a disk are progress too: a difference file that cannot be
// written is reported like the battery RAM, and the old one is kept.
TEST_F(DiskDiffTest, FailedWriteIsReportedAndKeepsTheOldFile) {
    qxtest::UseBuiltInMessages();
    const std::string dsv = Path("qx_backup_disk", "dsv");
    const std::string old = "an older difference file";
    ASSERT_EQ(WriteFileAtomic(dsv, old.data(), old.size()), WriteResult::kOk);
    rom->diskChanged[16 + 5] = 0xFF;
    FailNthFileWrite(1);
    const std::string failures = nes.WriteBackups();
    FailNthFileWrite(0);
    EXPECT_EQ(failures, FormatMessageNamingFile(kMsgWriteFailed, dsv.c_str()));
    EXPECT_EQ(ReadAll(dsv), old);
    EXPECT_FALSE(Exists(dsv + ".tmp"));
    EXPECT_EQ(nes.WriteBackups(), "");
    EXPECT_NE(ReadAll(dsv), old);
    std::remove(dsv.c_str());
}

// A difference file that exists but cannot be read (here a folder of that
// name) is said once and never written over, as the battery RAM is.
TEST_F(DiskDiffTest, UnreadableFileIsKeptAndSaidOnce) {
    qxtest::UseBuiltInMessages();
    const std::string dsv = Path("qx_backup_disk", "dsv");
    std::remove(dsv.c_str());
    ASSERT_TRUE(CreateFolder(dsv));
    nes.backupReadWarning.clear();
    nes.LoadDiskDiff();
    EXPECT_EQ(nes.diskDiffUnreadable, 1);
    EXPECT_EQ(nes.backupReadWarning, FormatMessageNamingFile(kMsgReadFailed, dsv.c_str()));

    rom->prg[16 + 5] = 0xAB;
    rom->diskChanged[16 + 5] = 0xFF;
    EXPECT_EQ(nes.WriteBackups(), "");
    std::string data;
    EXPECT_EQ(ReadWholeFileChecked(dsv, data, 1 << 20), ReadResult::kUnreadable);
    EXPECT_FALSE(Exists(dsv + ".tmp"));
    rmdir(dsv.c_str());
}

}  // namespace
