// The six 2x filters on a real frame: thwaite's opening scene (houses, trees,
// text in a rounded box) after 120 frames, drawn through the renderer's
// filter rows at 16 bits (5:6:5 and 5:5:5) and 32 bits; and hq2x and lq2x
// on a drawn picture of close greys, which only hq2x takes as alike. The
// digests were taken once from pictures that were looked at; with
// QX_FILTER_PICTURES=dir the tests write them there again as PPM files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "base/config.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "media/blit.h"

namespace {

constexpr const char* kRom = "/testroms/workloads/thwaite/thwaite.nes";
constexpr uint32_t kFrameCrc = 0x950D0F58;  // palette indices of the 240 lines

struct Format {
    const char* name;
    int bits;
    PixelMasks masks;
};
const Format kFormats[] = {{"565", 16, kMasks565}, {"555", 16, kMasks555}, {"32", 32, kMasks888}};

struct Golden {
    int row;  // RendererTable row: 4 + filter - 1
    const char* name;
    uint32_t crc[3];  // per format, in the order of kFormats
};
const Golden kGoldens[] = {
    {4, "2xsai", {0xF0E42E23, 0x660A5107, 0x67E92890}},
    {5, "super2xsai", {0x18D86A67, 0x91BF88D6, 0x559316C4}},
    {6, "supereagle", {0xCCFD29BE, 0xA1FA48B4, 0x44A9DE69}},
    {7, "scale2x", {0x69E7393E, 0xF541EAD9, 0x1B4F08DB}},
    {8, "hq2x", {0xAA28891F, 0xCE423B80, 0x85A8714D}},
    {9, "lq2x", {0xAA28891F, 0xCE423B80, 0x85A8714D}},
};

uint32_t Crc(const void* data, size_t size) {
    return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

void WritePpm(const std::string& path, const std::vector<uint8_t>& surface, const Format& format) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n512 480\n255\n");
    for (int i = 0; i < 512 * 480; ++i) {
        int r, g, b;
        if (format.bits == 32) {
            const uint8_t* p = &surface[static_cast<size_t>(i) * 4];
            r = p[2], g = p[1], b = p[0];
        } else {
            const uint16_t v = static_cast<uint16_t>(surface[static_cast<size_t>(i) * 2] | surface[static_cast<size_t>(i) * 2 + 1] << 8);
            const bool six = format.masks.green != 0x03E0;
            r = (v >> (six ? 11 : 10) & 31) << 3, g = six ? (v >> 5 & 63) << 2 : (v >> 5 & 31) << 3, b = (v & 31) << 3;
        }
        std::fputc(r, f), std::fputc(g, f), std::fputc(b, f);
    }
    std::fclose(f);
}

// Draws the picture through the golden's filter row in each format, checks
// each digest, writes the pictures when asked, and returns the digests.
std::vector<uint32_t> CheckGolden(const Golden& g, const std::vector<uint8_t>& screen, const uint8_t* attributes) {
    const char* pictures = std::getenv("QX_FILTER_PICTURES");
    std::vector<uint32_t> crcs;
    for (int fi = 0; fi < 3; ++fi) {
        const Format& format = kFormats[fi];
        auto tables = std::make_unique<ColorTables>();
        BuildColorTables(*tables, BuiltInPalette, 75, format.masks);
        const int bytes = format.bits / 8;
        std::vector<uint8_t> scratch(kScratchBytes, 0xFF);
        std::vector<uint8_t> surface(static_cast<size_t>(512 * bytes) * 480, 0);
        const BlitFrame frame = {tables.get(), attributes, screen.data() + kScreenLeft,
                                 scratch.data() + kScratchShadowOffset};
        const BlitSurface target = {surface.data(), 512 * bytes, format.masks.green};
        EXPECT_TRUE(DrawFrame(g.row, format.bits, frame, target, 1)) << g.name << " " << format.name;
        const uint32_t crc = Crc(surface.data(), surface.size());
        EXPECT_EQ(crc, g.crc[fi]) << g.name << " " << format.name << ": 0x" << std::hex << crc;
        if (pictures) WritePpm(std::string(pictures) + "/" + g.name + "-" + format.name + ".ppm", surface, format);
        crcs.push_back(crc);
    }
    return crcs;
}

class FilterGolden : public testing::Test {
protected:
    void SetUp() override {
        const std::string rom = std::string(QX_SHARED_DIR) + kRom;
        if (FILE* f = std::fopen(rom.c_str(), "rb"))
            std::fclose(f);
        else
            GTEST_SKIP() << "no " << rom;
        config.emulation.AutoIPS = 0;
        std::unique_ptr<NES> nes = std::make_unique<NES>(rom.c_str(), true);
        nes->ppu->SetScreenBuffers(screen.data(), attributes);
        for (int frame = 0; frame < 120; ++frame) {
            nes->pad->SetSyncWord(frame == 30 || frame == 90 ? kPadBitStart : 0);
            nes->RunFrame(1);
        }
    }

    std::vector<uint8_t> screen = std::vector<uint8_t>(kScreenBytes, 0);
    uint8_t attributes[kScreenLines] = {};
};

TEST_F(FilterGolden, ThwaiteOpeningScene) {
    uint32_t frameCrc = Crc(nullptr, 0);
    for (int y = 0; y < kScreenLines; ++y)
        frameCrc = static_cast<uint32_t>(crc32(frameCrc, &screen[static_cast<size_t>(y) * kScreenPitch + kScreenLeft], kScreenWidth));
    ASSERT_EQ(frameCrc, kFrameCrc) << std::hex << frameCrc
                                   << ": the machine draws this frame differently now; look at the filtered "
                                      "pictures again (QX_FILTER_PICTURES=dir) before new digests are taken";
    for (const Golden& g : kGoldens) CheckGolden(g, screen, attributes);
}

// Stripes and rings of four greys a step apart (palette 0x2D, 0x00, 0x3D,
// 0x10: alike for hq2x's luminance and chrominance test, different for
// lq2x), crossed by red squares that both filters see as edges.
std::vector<uint8_t> CloseGreysPicture() {
    std::vector<uint8_t> screen(kScreenBytes, 0x0F);
    const uint8_t greys[4] = {0x2D, 0x00, 0x3D, 0x10};
    for (int y = 0; y < kScreenLines; ++y) {
        uint8_t* row = &screen[static_cast<size_t>(y) * kScreenPitch + kScreenLeft];
        for (int x = 0; x < kScreenWidth; ++x) {
            uint8_t c;
            if (x < 128) {
                c = greys[((x + y) / 5) % 3];
            } else {
                const int dx = x - 192, dy = y - 120;
                c = greys[1 + (dx * dx + dy * dy) / 200 % 3];
            }
            if ((x / 16 + y / 16) % 5 == 0 && x % 16 < 7 && y % 16 < 9) c = 0x16;
            row[x] = c;
        }
    }
    return screen;
}

TEST(FilterGoldenCloseColours, Hq2xAndLq2xTellCloseGreysApart) {
    const std::vector<uint8_t> screen = CloseGreysPicture();
    const uint8_t attributes[kScreenLines] = {};
    const Golden hq2x = {8, "hq2x-greys", {0x43DF0400, 0xE8C34645, 0xF445F9C9}};
    const Golden lq2x = {9, "lq2x-greys", {0x2DD68964, 0xF18300B6, 0xB948498E}};
    const std::vector<uint32_t> hq = CheckGolden(hq2x, screen, attributes);
    const std::vector<uint32_t> lq = CheckGolden(lq2x, screen, attributes);
    for (int fi = 0; fi < 3; ++fi) EXPECT_NE(hq[fi], lq[fi]) << kFormats[fi].name;
}

}  // namespace
