// Screenshot files: the BMP and PNG encoders byte by byte, the dated names,
// and the machine saving its last picture into the snapshot folder.

#include "core/screenshot.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "core/nes.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "core/zapper_link.h"
#include "tests/core/test_images.h"

#include <dirent.h>

namespace {

// Checks picture files against a synthetic frame whose pixels and colours can be computed for any
// position, so the expected bytes never come from the encoder under test alone. The first tests
// call the encoders, the naming helpers and the PNG writer directly, decoding headers with the two
// byte-order readers here. The fixture tests then let a real machine draw one frame, overwrite its
// buffer with the synthetic picture and ask for a screenshot. What lands on disk is found by
// listing folders, which are emptied beforehand because the tests count files.
uint32_t Le32(const std::string& f, size_t at) {
    return uint8_t(f[at]) | uint8_t(f[at + 1]) << 8 | uint8_t(f[at + 2]) << 16 |
           uint32_t(uint8_t(f[at + 3])) << 24;
}
uint32_t Be32(const std::string& f, size_t at) {
    return uint32_t(uint8_t(f[at])) << 24 | uint8_t(f[at + 1]) << 16 | uint8_t(f[at + 2]) << 8 |
           uint8_t(f[at + 3]);
}

// A known frame in the ScreenBuffer layout: pixel (x, y) = (x + 3y) & 63,
// with garbage in the 8 bytes on each side that must not be written.
struct KnownFrame {
    // The margin value 0xEE lies outside the pixel range 0 to 63, so a margin byte written by
    // mistake can't pass for a pixel. Example: visible x = 10, y = 2 gives (10 + 6) & 63 = 16.
    KnownFrame() {
        for (int y = 0; y < kScreenLines; y++) {
            for (int x = 0; x < kScreenPitch; x++) {
                const bool inside = x >= kScreenLeft && x < kScreenLeft + kScreenWidth;
                buffer[y * kScreenPitch + x] = inside ? uint8_t((x - kScreenLeft + 3 * y) & 63) : 0xEE;
            }
        }
        // Blue, green and red differ within each entry, so swapped channels show up at any index.
        // Entry 1, for example, is blue 1, green 0x54, red 254. The fourth byte keeps its zero
        // initializer.
        for (int i = 0; i < kSnapshotPaletteEntries; i++) {
            palette[i * 4] = uint8_t(i);            // blue
            palette[i * 4 + 1] = uint8_t(i ^ 0x55); // green
            palette[i * 4 + 2] = uint8_t(255 - i);  // red
        }
    }
    // Points past the left margin of row 0. Callers must pass kScreenPitch as the row step, since
    // rows in the buffer are wider than the 256 visible pixels.
    const uint8_t* Pixels() const { return buffer + kScreenLeft; }
    static uint8_t At(int x, int y) { return uint8_t((x + 3 * y) & 63); }
    uint8_t buffer[kScreenBytes];
    uint8_t palette[kSnapshotPaletteBytes] = {};
};

// The size is 14 + 40 bytes of headers, 256 * 4 of palette and 256 * 240 of pixels: 54 + 1024 +
// 61440 = 62518. Pixels therefore start at 1078.
TEST(Screenshot, BmpBytes) {
    const KnownFrame frame;
    const std::string f = EncodeBmp(frame.palette, frame.Pixels(), kScreenPitch);
    ASSERT_EQ(f.size(), 62518u);
    EXPECT_EQ(f.substr(0, 2), "BM");
    // Only 32-bit fields belong in this table. Planes and bits per pixel are 16-bit neighbours at
    // 26 and 28, so they are read separately below. The positive height at 22 is what tells a
    // reader that rows run bottom-up.
    struct Field {
        size_t at;
        uint32_t value;
    } fields[] = {{2, 62518}, {6, 0},  {10, 1078}, {14, 40}, {18, 256}, {22, 240},
                  {30, 0},    {34, 0}, {38, 0},    {42, 0},  {46, 256}, {50, 0}};
    for (const Field& field : fields) EXPECT_EQ(Le32(f, field.at), field.value) << field.at;
    EXPECT_EQ(uint8_t(f[26]) | uint8_t(f[27]) << 8, 1);  // planes
    EXPECT_EQ(uint8_t(f[28]) | uint8_t(f[29]) << 8, 8);  // bits per pixel
    EXPECT_EQ(0, std::memcmp(f.data() + 54, frame.palette, 1024));
    // Rows bottom-up: file row 0 is picture row 239.
    int wrong = 0;
    // Mismatches are counted instead of checked one by one, so a wrong row order gives one failure
    // and not thousands. Picture row 1 is file row 238, at offset 1078 + 238 * 256 = 62006.
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 256; x++)
            wrong += uint8_t(f[1078 + size_t(239 - y) * 256 + size_t(x)]) != KnownFrame::At(x, y);
    EXPECT_EQ(wrong, 0);
}

TEST(Screenshot, PngBytes) {
    const KnownFrame frame;
    std::string f;
    ASSERT_TRUE(EncodePng(f, 256, 240, frame.palette, frame.Pixels(), kScreenPitch));
    // The smallest possible file is the signature (8), IHDR (12 + 13), PLTE (12 + 768), and the 12
    // framing bytes each of IDAT and IEND. Being strictly larger means there is some image data.
    ASSERT_GT(f.size(), 8u + 25 + 780 + 12 + 12);
    EXPECT_EQ(f.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));

    // Walk the chunks, checking each CRC.
    struct Chunk {
        std::string type, data;
    };
    std::vector<Chunk> chunks;
    size_t at = 8;
    // A chunk has 12 bytes around its data: length, type and CRC, 4 bytes each. The length comes
    // from the file, so it is checked against the file's end before the data and CRC are read.
    while (at + 12 <= f.size()) {
        const uint32_t length = Be32(f, at);
        ASSERT_LE(at + 12 + length, f.size());
        Chunk c{f.substr(at + 4, 4), f.substr(at + 8, length)};
        // The CRC covers type and data but not the length field. For IHDR at offset 8 that is the
        // 17 bytes from 12, with the stored value at 29.
        const uLong crc = crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(f.data() + at + 4),
                                uInt(4 + length));
        EXPECT_EQ(Be32(f, at + 8 + length), uint32_t(crc)) << c.type;
        chunks.push_back(c);
        at += 12 + length;
    }
    EXPECT_EQ(at, f.size());
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    // The explicit length 13 is needed because the literal holds zero bytes. It reads as width
    // 256, height 240, 8 bits per pixel, colour type 3 (palette), then default compression, filter
    // and interlace bytes.
    EXPECT_EQ(chunks[0].data, std::string("\0\0\1\0\0\0\0\xF0\x08\x03\0\0\0", 13));
    EXPECT_EQ(chunks[1].type, "PLTE");
    ASSERT_EQ(chunks[1].data.size(), 768u);
    // PLTE stores red, green, blue, while the source palette is blue, green, red plus a spare
    // byte, hence the reversed offsets.
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(uint8_t(chunks[1].data[size_t(i) * 3]), frame.palette[i * 4 + 2]);
        EXPECT_EQ(uint8_t(chunks[1].data[size_t(i) * 3 + 1]), frame.palette[i * 4 + 1]);
        EXPECT_EQ(uint8_t(chunks[1].data[size_t(i) * 3 + 2]), frame.palette[i * 4]);
    }
    EXPECT_EQ(chunks[2].type, "IDAT");
    EXPECT_EQ(chunks[3].type, "IEND");
    EXPECT_EQ(chunks[3].data, "");
    EXPECT_EQ(f.substr(f.size() - 12), std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12));

    // The image data: 240 rows, top first, each a 0 filter byte and 256 pixels.
    std::vector<uint8_t> raw(240 * 257 + 1);
    uLongf rawSize = uLongf(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(chunks[2].data.data()),
                         uLong(chunks[2].data.size())),
              Z_OK);
    ASSERT_EQ(rawSize, 240u * 257);
    int wrong = 0;
    for (int y = 0; y < 240; y++) {
        wrong += raw[size_t(y) * 257] != 0;
        for (int x = 0; x < 256; x++) wrong += raw[size_t(y) * 257 + 1 + size_t(x)] != KnownFrame::At(x, y);
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Screenshot, FileNames) {
    // Month to second are padded to two digits, but the last field takes just one: 2024, 1, 2, 3,
    // 4, 5, 6 becomes 20240102030405 followed by 6.
    struct Case {
        SnapshotTime t;
        bool png;
        const char* name;
    } cases[] = {
        {{2024, 1, 2, 3, 4, 5, 6}, false, "game 202401020304056.bmp"},
        {{1999, 12, 31, 23, 59, 59, 9}, true, "game 199912312359599.png"},
        {{2024, 1, 2, 3, 4, 5, 0}, false, "game 202401020304050.bmp"},
    };
    for (const Case& c : cases) EXPECT_EQ(SnapshotFileName("game", c.t, c.png), c.name);
    // Case is ignored and the final extension decides, so "a.png.bmp" is no PNG. A bare "png"
    // without a dot doesn't count either.
    for (const char* p : {"a.png", "A.PNG", "x/y.Png"}) EXPECT_TRUE(IsPngPath(p)) << p;
    for (const char* p : {"a.bmp", "png", "a.png.bmp", ""}) EXPECT_FALSE(IsPngPath(p)) << p;
}

// A folder that can't be opened gives an empty list, the same as an empty folder. Names starting
// with a dot are skipped, which drops "." and "..". The order is whatever readdir yields, so only
// lists of one name are compared directly.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        }
        closedir(d);
    }
    return names;
}

TEST(Screenshot, UnwritablePngLeavesNoPartialFile) {
    const KnownFrame frame;
    const std::string folder = TestTempDir() + "qx_shot_partial/";
    std::filesystem::remove_all(folder);  // a Windows run keeps its folder
    CreateFolder(folder);
    // The name is taken by a folder: it is no file to replace, and nothing
    // is written.
    const std::string taken = folder + "taken.png";
    CreateFolder(taken);
    EXPECT_EQ(WritePngFile(taken.c_str(), 256, 240, frame.palette, frame.Pixels(), kScreenPitch),
              WriteResult::kNotAFile);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"taken.png"});
    // A write that fails on the way leaves no partial file.
    FailNthFileWrite(1);
    EXPECT_EQ(WritePngFile((folder + "failed.png").c_str(), 256, 240, frame.palette,
                           frame.Pixels(), kScreenPitch),
              WriteResult::kWriteFailed);
    // Must be switched off before the later writes, which expect their own results and finally a
    // success.
    FailNthFileWrite(0);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"taken.png"});
    EXPECT_EQ(WritePngFile((folder + "missing/x.png").c_str(), 256, 240, frame.palette,
                           frame.Pixels(), kScreenPitch),
              WriteResult::kCannotCreate);
    EXPECT_EQ(WritePngFile((folder + "bad.png").c_str(), 0, 240, frame.palette, frame.Pixels(),
                           kScreenPitch),
              WriteResult::kWriteFailed);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"taken.png"});
    EXPECT_EQ(WritePngFile((folder + "good.png").c_str(), 256, 240, frame.palette, frame.Pixels(),
                           kScreenPitch),
              WriteResult::kOk);
    EXPECT_EQ(FilesIn(folder).size(), 2u);
}

// A renderer whose colours are known.
class ColouredLink final : public ZapperLink {
public:
    void SetZapperMode(int, int) override {}
    void SetZapperCursor(int) override {}
    void SetZapperAim(int, int) override {}
    int GetZapperBrightness() override { return 0; }
    // Entry i is (i, 2i, 3i, 0), cut to a byte: entry 100 becomes 100, 200, 44. Tests can thus
    // tell that the colours came from the link.
    void CopyCurrentPalette(uint8_t quads[kCurrentPaletteEntries][4]) override {
        for (int i = 0; i < kCurrentPaletteEntries; i++) {
            quads[i][0] = uint8_t(i);
            quads[i][1] = uint8_t(2 * i);
            quads[i][2] = uint8_t(3 * i);
            quads[i][3] = 0;
        }
    }
};

class MachineScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before anything changes the global config, so TearDown can restore it even when an
        // assertion below ends SetUp early.
        saved = std::make_unique<Config>(config);
        LoadBuiltInMessageTexts();
        SetZapperLink(&link);
        const std::string romFolder = TestTempDir() + "qx_shot_rom/";
        std::filesystem::remove_all(romFolder);  // a Windows run keeps its folder
        CreateFolder(romFolder);
        const std::string path = romFolder + "shot game.nes";
        const std::vector<uint8_t> image = LoopingInes(1, 1);
        FILE* fp = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(fp);
        std::fwrite(image.data(), 1, image.size(), fp);
        std::fclose(fp);
        nes = std::make_unique<NES>(path.c_str(), true);
        nes->ppu->SetScreenBuffers(frame.buffer, attributes);
        // The machine draws a frame; a known picture then takes its place.
        nes->RunFrame(1);
        // Assignment copies into the existing object, so the buffer address given to the machine
        // above stays valid. It has to follow RunFrame, which would otherwise draw over the known
        // picture.
        frame = KnownFrame();
        // The test's name keeps the folders apart. The folder is removed and not made again, so a
        // screenshot has to create it.
        shots = TestTempDir() + "qx_shots_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(shots);
        config.path.SnapshotPathUse = 1;
        std::snprintf(config.path.SnapshotPath, sizeof config.path.SnapshotPath, "%s", shots.c_str());
    }
    // The machine goes while the picture buffers it points to still exist, and the config is put
    // back only after it is gone.
    void TearDown() override {
        SetZapperLink(nullptr);
        nes.reset();
        config = *saved;
    }
    // Returns an empty string unless the folder holds exactly one file, so a missing or surplus
    // picture fails the caller's size or emptiness check. The file's name is left in the name
    // member for the caller.
    std::string OnlyFileIn(const std::string& folder) {
        const std::vector<std::string> names = FilesIn(folder);
        if (names.size() != 1) return "";
        name = names[0];
        std::string data;
        ReadWholeFile(folder + "/" + name, data, 1 << 20);
        return data;
    }

    KnownFrame frame;
    uint8_t attributes[kScreenLines] = {};
    ColouredLink link;
    std::unique_ptr<Config> saved;
    std::unique_ptr<NES> nes;
    std::string shots, name;
};

TEST_F(MachineScreenshot, BmpInTheSnapshotFolderInTheRenderersColours) {
    config.emulation.PNGsnapshot = 0;
    ASSERT_EQ(nes->SaveScreenshot(), 1);
    const std::string f = OnlyFileIn(shots);  // the folder was created
    ASSERT_EQ(f.size(), kBmpFileSize) << name;
    // The expected palette starts zeroed and the link fills only its own entries, so the rest must
    // be zero in the file too.
    EXPECT_EQ(f, [&] {
        uint8_t palette[kSnapshotPaletteBytes] = {};
        link.CopyCurrentPalette(reinterpret_cast<uint8_t(*)[4]>(palette));
        return EncodeBmp(palette, frame.Pixels(), kScreenPitch);
    }());
    EXPECT_EQ(uint8_t(f[54 + 4 * 100 + 1]), 200) << "entry 100 is a monochrome colour";
    EXPECT_EQ(uint8_t(f[54 + 4 * 128]), 0) << "entries 128-255 are zero";
    // The digits come from the time of saving, so only the name's length, prefix and extension can
    // be checked.
    ASSERT_EQ(name.size(), std::string("shot game 202401020304056.bmp").size());
    EXPECT_EQ(name.compare(0, 10, "shot game "), 0);
    EXPECT_EQ(name.substr(name.size() - 4), ".bmp");
}

TEST_F(MachineScreenshot, PngWhenTheSettingIsOn) {
    config.emulation.PNGsnapshot = 1;
    ASSERT_EQ(nes->SaveScreenshot(), 1);
    const std::string f = OnlyFileIn(shots);
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(name.substr(name.size() - 4), ".png");
    EXPECT_EQ(f.substr(1, 3), "PNG");
}

TEST_F(MachineScreenshot, BesideTheImageWhenTheFolderIsOff) {
    config.path.SnapshotPathUse = 0;
    ASSERT_EQ(nes->SaveScreenshot(), 1);
    // The two files are the game image and the new picture. The count holds because SetUp empties
    // this folder, clearing what earlier runs left there.
    EXPECT_EQ(FilesIn(TestTempDir() + "qx_shot_rom").size(), 2u);
}

TEST_F(MachineScreenshot, AFolderThatCannotBeMadeIsReported) {
    // The snapshot folder lies under a file, so neither it nor the picture
    // can be created; both formats say so with the path, and leave nothing.
    const std::string blockerName = "qx_shots_blocker_file";
    const std::string blocker = WriteTempFile(blockerName, {1});
    std::snprintf(config.path.SnapshotPath, sizeof config.path.SnapshotPath, "%s/sub",
                  blocker.c_str());
    for (int png : {0, 1}) {
        config.emulation.PNGsnapshot = png;
        try {
            nes->SaveScreenshot();
            // Records the failure without leaving the loop, so the other format is still tried.
            ADD_FAILURE() << "no failure reported";
        } catch (const char* text) {
            EXPECT_NE(std::string(text).find(blockerName), std::string::npos) << text;
        }
    }
}

TEST_F(MachineScreenshot, NoPictureBufferNoFile) {
    nes->ppu->SetScreenBuffers(nullptr, nullptr);
    EXPECT_EQ(nes->SaveScreenshot(), 0);
    // SetUp removed this folder, so the check passes whether it was never made or was left empty.
    EXPECT_TRUE(FilesIn(shots).empty());
}
}  // namespace
