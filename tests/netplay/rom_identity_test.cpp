#include "netplay/rom_identity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/app_paths.h"
#include "base/config.h"
#include "base/crc32.h"
#include "base/file_util.h"
#include "core/nes.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "tests/base/archive_test_util.h"
#include "tests/core/test_images.h"

namespace fs = std::filesystem;
using qxtest::Bytes;

namespace {

Bytes Digest(const Bytes& bytes, size_t count) {
    Bytes digest(kSha256Bytes);
    ComputeSha256(bytes.data(), count, digest.data());
    return digest;
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A small image whose every data byte differs by position, with a trainer
// when asked.
Bytes Image(int prg16, int chr8, uint8_t flags6 = 0, uint8_t flags7 = 0) {
    Bytes header = MakeInes(prg16, chr8, flags6, flags7);
    Bytes body(header.begin() + 16, header.end());
    header.resize(16);
    if (flags6 & 0x04) header = Cat(header, qxtest::Pattern(512, 0x33));
    return Cat(header, qxtest::Pattern(body.size(), 0x11));
}

Bytes Cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

Bytes Nes2(size_t at, uint8_t value) {
    Bytes image = Image(1, 1, 0, 0x08);
    image[at] = value;
    return image;
}

}  // namespace

// The Part's verify cases as one table: each image is given as a received
// image, as a plain file and as the one member of a zip, against the digest
// of its identity image (the first `identity` bytes; 0: no identity).
TEST(RomIdentity, LocateAndVerify) {
    qxtest::TempFolder folder("rom-identity");
    struct Case {
        const char* what;
        Bytes image;
        size_t identity;     // bytes of the identity image, 0 when refused
        bool receivedOk;     // VerifyRomImage of the whole image
    };
    const size_t plain = 16 + 16384 + 8192;
    const Case cases[] = {
        {"plain", Image(1, 1), plain, true},
        {"trainer", Image(1, 1, 0x04), 16 + 512 + 16384 + 8192, true},
        {"CHR-RAM", Image(2, 0), 16 + 32768, true},
        {"trailing bytes", Cat(Image(1, 1), Bytes(100, 0xEE)), plain, false},
        {"truncated", Cut(Image(1, 1), plain - 1), 0, false},
        {"no PRG", Image(0, 1), 0, false},
        {"bad magic", Nes2(3, 0x1B), 0, false},
        {"header only", Cut(Image(1, 1), 16), 0, false},
        {"NES 2.0 plain", Image(1, 1, 0, 0x08), plain, true},
        {"NES 2.0 byte 8 low nibble", Nes2(8, 0x01), 0, false},
        {"NES 2.0 byte 8 high nibble", Nes2(8, 0x10), plain, true},
        {"NES 2.0 byte 9", Nes2(9, 0x01), 0, false},
        {"NES 2.0 byte 7 bit 1", Nes2(7, 0x0A), 0, false},
        {"NES 2.0 byte 14 bits 0-1", Nes2(14, 0x02), 0, false},
        {"NES 2.0 mapper 20", Image(1, 1, 0x40, 0x18), 0, false},
        {"iNES mapper 20 (not NES 2.0)", Image(1, 1, 0x40, 0x10), plain, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t offset = 0, size = 0;
        EXPECT_EQ(LocateInesData(c.image.data(), c.image.size(), &offset, &size), c.identity != 0);
        if (c.identity) {
            EXPECT_EQ(offset + size, c.identity);
        }
        const Bytes digest = c.identity ? Digest(c.image, c.identity) : Digest(c.image, c.image.size());
        EXPECT_EQ(VerifyRomImage(c.image, digest.data()), c.receivedOk);
        // Against the whole image's own digest, which a host would send for
        // these bytes: only the length check refuses trailing bytes.
        EXPECT_EQ(VerifyRomImage(c.image, Digest(c.image, c.image.size()).data()), c.receivedOk);

        const std::string file = folder.Path("game.nes");
        qxtest::WriteFile(file, c.image);
        const std::string zip = folder.Path("game.zip");
        fs::remove(zip);
        ASSERT_TRUE(qxtest::WriteZip(zip, {{"readme.txt", qxtest::TextBytes("x")}, {"game.nes", c.image}}, true));
        for (const std::string& path : {file, zip}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(VerifyRomFile(path, digest.data()), c.identity != 0);
            Bytes loaded;
            EXPECT_EQ(LoadInesImage(path, loaded, &offset, &size), c.identity != 0);
            // The whole file or member, trailing bytes included; empty on failure.
            EXPECT_EQ(loaded, c.identity ? c.image : Bytes());
            if (c.identity) {
                Bytes wrong = digest;
                wrong[31] ^= 1;
                EXPECT_FALSE(VerifyRomFile(path, wrong.data()));
            }
        }
    }
    // A trainer is part of the identity.
    Bytes trainer = Image(1, 1, 0x04);
    const Bytes before = Digest(trainer, trainer.size());
    trainer[16 + 100] ^= 1;
    EXPECT_FALSE(VerifyRomImage(trainer, before.data()));
}

// An image file above 8 MiB is refused without trying it as an archive; an
// empty or missing file too.
TEST(RomIdentity, FileLimits) {
    qxtest::TempFolder folder("rom-identity-limits");
    const Bytes image = Image(1, 1);
    const Bytes digest = Digest(image, image.size());
    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
    };
    const Case cases[] = {
        {"exactly 8 MiB", Cat(image, Bytes(kMaxRomImageBytes - image.size(), 0)), true},
        {"one byte above 8 MiB", Cat(image, Bytes(kMaxRomImageBytes - image.size() + 1, 0)), false},
        {"empty", Bytes(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qxtest::WriteFile(folder.Path("big.nes"), c.bytes);
        EXPECT_EQ(VerifyRomFile(folder.Path("big.nes"), digest.data()), c.ok);
    }
    EXPECT_FALSE(VerifyRomFile(folder.Path("missing.nes"), digest.data()));
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = std::make_unique<Config>(config);
        qxtest::UseBuiltInMessages();
    }
    void TearDown() override {
        nes.reset();
        config = *saved;
    }
    NES& Open(const std::string& path) {
        nes.reset();
        nes = std::make_unique<NES>(path.c_str(), true);
        nes->ppu->SetScreenBuffers(screen, attrs);
        nes->RunFrame(1);  // a running game
        return *nes;
    }
    uint8_t screen[kScreenBytes] = {};
    uint8_t attrs[kScreenLines] = {};
    std::unique_ptr<Config> saved;
    std::unique_ptr<NES> nes;
    qxtest::TempFolder folder{"rom-capture"};
};

// The running game's identity is re-read from its file: the same for a
// plain file and a zip, trailing bytes left out; the title falls back to the
// file name and the CRC-32 of PRG and CHR; the option bytes are the
// machine's.
TEST_F(CaptureTest, RunningGameFromFileAndZip) {
    const Bytes image = LoopingInes(1, 1);
    const std::string plain = folder.Path("game.nes");
    qxtest::WriteFile(plain, Cat(image, Bytes(40, 0x77)));
    const std::string zip = folder.Path("packed.zip");
    ASSERT_TRUE(qxtest::WriteZip(zip, {{"inner.nes", image}}, true));
    char crc[16];
    std::snprintf(crc, sizeof crc, " [%08lX]", (unsigned long)Crc32(16384 + 8192, image.data() + 16));
    struct Case {
        std::string path, title;
    };
    for (const Case& c : {Case{plain, std::string("game.nes") + crc}, Case{zip, std::string("packed.zip") + crc}}) {
        SCOPED_TRACE(c.path);
        Open(c.path);
        nes->renderMethod = 3;
        nes->irqType = 2;
        nes->frameIrq = 7;
        nes->palMode = 1;
        NetplayRomIdentity id;
        std::memset(id.optionBytes, 0xAA, sizeof id.optionBytes);
        ASSERT_TRUE(CaptureRomIdentity(nes.get(), &id));
        EXPECT_EQ(id.romImage, image);
        EXPECT_EQ(Bytes(id.romSha256, id.romSha256 + 32), Digest(image, image.size()));
        EXPECT_EQ(id.gameTitle, c.title);
        const uint8_t options[5] = {3, 2, 1, 1, 0};
        EXPECT_EQ(std::memcmp(id.optionBytes, options, 5), 0);

        NetplayRomIdentity fromFile;
        ASSERT_TRUE(CaptureRomIdentityFromFile(c.path, &fromFile));
        EXPECT_EQ(fromFile.romImage, image);
        EXPECT_EQ(std::memcmp(fromFile.romSha256, id.romSha256, 32), 0);
        EXPECT_EQ(fromFile.gameTitle, c.title);
    }
    EXPECT_FALSE(CaptureRomIdentity(nullptr, nullptr));
}

// Games without an identity: patched on load, tunes, disk games.
TEST_F(CaptureTest, RefusedGames) {
    const std::string plain = folder.Path("game.nes");
    qxtest::WriteFile(plain, LoopingInes(1, 1));
    struct Case {
        const char* what;
        std::function<void(ROM&)> change;
    };
    const Case cases[] = {
        {"patched", [](ROM& r) { r.ipsApplied = 1; }},
        {"tune", [](ROM& r) { r.isNsf = 1; }},
        {"disk", [](ROM& r) { r.mapperNumber = 20; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(plain);
        NetplayRomIdentity id;
        ASSERT_TRUE(CaptureRomIdentity(nes.get(), &id));
        const int mapper = nes->rom->mapperNumber;
        c.change(*nes->rom);
        EXPECT_FALSE(CaptureRomIdentity(nes.get(), &id));
        nes->rom->ipsApplied = 0;
        nes->rom->isNsf = 0;
        nes->rom->mapperNumber = mapper;
    }
}

class ReceivedRomTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldProgram = GetProgramFolder();
        SetProgramFolder(folder.Folder().c_str());
        digest = Digest(image, image.size());
        path = folder.Path("received") + std::string(1, fs::path::preferred_separator) +
               Sha256Hex(digest.data()) + ".nes";
    }
    void TearDown() override {
        FailNthFileWrite(0);
        SetProgramFolder(oldProgram.c_str());
    }
    size_t FilesInReceived() {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(folder.Path("received"))) n += e.is_regular_file();
        return n;
    }
    qxtest::TempFolder folder{"rom-received"};
    std::string oldProgram;
    const Bytes image = Image(1, 1);
    Bytes digest;
    std::string path;
};

TEST_F(ReceivedRomTest, WrittenWholeUnderItsDigest) {
    std::string kept;
    ASSERT_TRUE(KeepReceivedRom(image, digest.data(), &kept));
    // The very path, with the program folder's separator throughout (the
    // machine opens it as it is).
    EXPECT_EQ(kept, path);
    EXPECT_EQ(qxtest::ReadFile(path), image);
    EXPECT_EQ(FilesInReceived(), 1u);
    // Received again: the file is used as it is.
    ASSERT_TRUE(KeepReceivedRom(image, digest.data(), &kept));
    EXPECT_EQ(FilesInReceived(), 1u);
}

// A file of the digest's name that does not match is neither used nor
// overwritten; an image that does not match its digest is not written.
TEST_F(ReceivedRomTest, NeverOverwrittenNeverUsedWhenWrong) {
    ASSERT_TRUE(CreateFolder(folder.Path("received")));
    struct Case {
        const char* what;
        Bytes existing;  // empty: no file
        Bytes received;
        bool ok;
        bool ownDigest;  // against the received bytes' own digest, not the game's
    };
    Bytes other = image;
    other[100] ^= 1;
    const Case cases[] = {
        {"existing file with other bytes", other, image, false, false},
        {"existing file with trailing bytes", Cat(image, Bytes{1}), image, false, false},
        {"existing empty file", Bytes(), image, false, false},
        {"received image not matching", {}, other, false, false},
        // Its own digest matches, so only the length check refuses it.
        {"received image with trailing bytes", {}, Cat(image, Bytes{1}), false, true},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        fs::remove(path);
        const bool hasFile = i < 3;
        if (hasFile) qxtest::WriteFile(path, c.existing);
        const Bytes expected = c.ownDigest ? Digest(c.received, c.received.size()) : digest;
        std::string kept = "unchanged";
        EXPECT_EQ(KeepReceivedRom(c.received, expected.data(), &kept), c.ok);
        EXPECT_EQ(kept, "unchanged");
        EXPECT_EQ(fs::exists(path), hasFile);
        if (hasFile) {
            EXPECT_EQ(qxtest::ReadFile(path), c.existing);
        }
        EXPECT_EQ(FilesInReceived(), hasFile ? 1u : 0u);
    }
}

// A write that fails leaves no file under the digest name (which would
// block this ROM for good) and no temporary file.
TEST_F(ReceivedRomTest, FailedWriteLeavesNothing) {
    FailNthFileWrite(1);
    std::string kept;
    EXPECT_FALSE(KeepReceivedRom(image, digest.data(), &kept));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(FilesInReceived(), 0u);
    ASSERT_TRUE(KeepReceivedRom(image, digest.data(), &kept));
    EXPECT_EQ(qxtest::ReadFile(path), image);
}
