// Builds the program's built-in bitmaps from their drawings and writes them
// packed as media/bitmaps_data.inc. Run it after changing a drawing:
//   pack_bitmaps media/bitmaps_data.inc
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/bitmaps.h"

namespace {

// X white, R red, r dark red, . black (transparent).
const char* const kFontArt[48] = {
    "........X....X.X...X.X...XXXX.XX..X..X......X...",
    "........X....X.X..XXXXX.X.X...XX.X..X.X.X...X...",
    "........X..........X.X...XXX....X....X.X........",
    "..................XXXXX...X.X..X.XX.X..X........",
    "........X..........X.X..XXXX..X..XX..XX.X.......",
    "................................................",
    "...X....X...X...X...X.........................X.",
    "..X......X...X.X....X........................X..",
    "..X......X....X...XXXXX.......XXXXX.........X...",
    "..X......X...X.X....X......................X....",
    "...X....X...X...X...X.....X...........X...X.....",
    ".........................X......................",
    ".XXX...XX...XXXXX.XXXXX.X..X..XXXXX.XXXXX.XXXXX.",
    "X..XX...X.......X.....X.X..X..X.....X.........X.",
    "X.X.X...X....XXX...XXXX.X..X..XXXXX.XXXXX....X..",
    "XX..X...X...X.........X.XXXXX.....X.X...X...X...",
    ".XXX...XXX..XXXXX.XXXXX....X..XXXXX.XXXXX..X....",
    "................................................",
    "XXXXX.XXXXX................X.........X.....XXX..",
    "X...X.X...X...X.....X.....X...XXXXX...X...X...X.",
    "XXXXX.XXXXX..............X.............X....XX..",
    "X...X.....X...X.....X.....X...XXXXX...X.........",
    "XXXXX.XXXXX........X.......X.........X......X...",
    "................................................",
    ".XXX...XXX..XXXX...XXXX.XXXX..XXXXX.XXXXX..XXXX.",
    "X..XX.X...X.X...X.X.....X...X.X.....X.....X.....",
    "X.X.X.X...X.XXXX..X.....X...X.XXXX..XXXX..X.XXX.",
    "X.X.X.XXXXX.X...X.X.....X...X.X.....X.....X...X.",
    ".X.XX.X...X.XXXX...XXXX.XXXX..XXXXX.X......XXXX.",
    "................................................",
    "X...X..XXX....XXX.X...X.X.....XX.XX.XX..X..XXX..",
    "X...X...X......X..X..X..X.....X.X.X.X.X.X.X...X.",
    "XXXXX...X......X..XXX...X.....X.X.X.X.X.X.X...X.",
    "X...X...X...X..X..X..X..X.....X.X.X.X.X.X.X...X.",
    "X...X..XXX...XX...X...X.XXXXX.X.X.X.X..XX..XXX..",
    "................................................",
    "XXXX...XXX..XXXX...XXXX.XXXXX.X...X.X...X.X.X.X.",
    "X...X.X...X.X...X.X.......X...X...X.X...X.X.X.X.",
    "XXXX..X.X.X.XXXX...XXX....X...X...X.X...X.X.X.X.",
    "X.....X..X..X...X.....X...X...X...X..X.X..X.X.X.",
    "X......XX.X.X...X.XXXX....X....XXX....X....X.X..",
    "................................................",
    "X...X.X...X.XXXXX...XX...rRRr..XX.....X.........",
    "X...X.X...X....X....X...rRRRRr..X....X.X........",
    ".XXX...XXX....X.....X...RRRRRR..X...............",
    "X...X...X....X......X...RRRRRR..X...............",
    "X...X...X...XXXXX...XX..rRRRRr.XX.........XXXXX.",
    ".........................rRRr...................",
};

const char* const kCursorArt[16] = {
    ".......XX.......", ".......XX.......", ".......XX.......", ".......XX.......",
    ".......XX.......", "......XXXX......", ".....XX..XX.....", "XXXXXX....XXXXXX",
    "XXXXXX....XXXXXX", ".....XX..XX.....", "......XXXX......", ".......XX.......",
    ".......XX.......", ".......XX.......", ".......XX.......", ".......XX.......",
};

// The 16 standard VGA colours as red, green, blue.
const uint8_t kVgaColors[16][3] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},  {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};
const uint8_t kTvGreys[16] = {0, 66, 74, 82, 90, 99, 107, 115, 123, 132, 0, 0, 0, 0, 0, 0};

void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

// A bottom-up 4-bit bitmap; index(x, y) counts y from the top.
template <typename IndexFn>
std::vector<uint8_t> MakeDib4(int width, int height, const uint8_t palette[16][3], IndexFn index) {
    const int stride = ((width * 4 + 31) / 32) * 4;
    std::vector<uint8_t> v;
    Put32(v, 40);
    Put32(v, static_cast<uint32_t>(width));
    Put32(v, static_cast<uint32_t>(height));
    Put16(v, 1);
    Put16(v, 4);
    Put32(v, 0);  // uncompressed
    Put32(v, static_cast<uint32_t>(stride * height));
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, 0);
    for (int i = 0; i < 16; ++i) {
        v.push_back(palette[i][2]);
        v.push_back(palette[i][1]);
        v.push_back(palette[i][0]);
        v.push_back(0);
    }
    for (int row = height - 1; row >= 0; --row) {
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < width; ++x) {
            const int i = index(x, row) & 15;
            line[x >> 1] |= static_cast<uint8_t>((x & 1) ? i : i << 4);
        }
        v.insert(v.end(), line.begin(), line.end());
    }
    return v;
}

int ArtIndex(char c) {
    switch (c) {
        case 'X': return 15;
        case 'R': return 9;
        case 'r': return 1;
        default: return 0;
    }
}

// Bezel: the opening is widest at mid-height (columns 6-505) and tallest at
// mid-width (lines 10-469); its edges curve inwards towards the corners.
int SideInset(int y) {
    const double v = (y - 239.5) / 229.5;
    return static_cast<int>(16.0 * v * v);
}
int TopInset(int x) {
    const double u = (x - 255.5) / 249.5;
    return static_cast<int>(12.0 * u * u);
}
int TvFrameIndex(int x, int y) {
    const int left = 6 + SideInset(y);
    const int right = 505 - SideInset(y);
    const int top = 10 + TopInset(x);
    const int bottom = 469 - TopInset(x);
    if (x >= left && x <= right && y >= top && y <= bottom) return 0;
    const int dh = x < left ? left - x : (x > right ? x - right : 0);
    const int dv = y < top ? top - y : (y > bottom ? y - bottom : 0);
    if (dv > 0 && dv >= dh) {
        // Top and bottom: lighter towards the corners.
        const double u = std::fabs((x - 255.5) / 255.5);
        int shade = static_cast<int>(u * 5.0);
        if (shade > 4) shade = 4;
        return 5 + shade;
    }
    int shade = dh / 2;
    if (shade > 3) shade = 3;
    return 1 + shade;
}

// Greedy LZSS matching the unpacker: references may overlap the bytes being
// written, exactly as the unpacker copies them one by one.
std::vector<uint8_t> PackLzss(const std::vector<uint8_t>& in) {
    constexpr int kRing = 4096;
    constexpr int kMaxLength = 18;
    constexpr int kMinLength = 3;
    std::vector<uint8_t> ring(kRing, 0);
    int write = kRing - 18;
    std::vector<uint8_t> out;
    size_t flagPos = 0;
    int flagBit = 8;
    size_t i = 0;
    while (i < in.size()) {
        if (flagBit == 8) {
            flagPos = out.size();
            out.push_back(0);
            flagBit = 0;
        }
        int bestLength = 0;
        int bestPos = 0;
        const int limit = static_cast<int>(std::min<size_t>(kMaxLength, in.size() - i));
        for (int pos = 0; pos < kRing && bestLength < limit; ++pos) {
            const int d = (pos - write + kRing) % kRing;
            int k = 0;
            for (; k < limit; ++k) {
                // Bytes already rewritten by this copy come from the input.
                const int j = d + k - kRing;
                const uint8_t c = (j >= 0 && j < k) ? in[i + j] : ring[(pos + k) % kRing];
                if (c != in[i + k]) break;
            }
            if (k > bestLength) {
                bestLength = k;
                bestPos = pos;
            }
        }
        int taken;
        if (bestLength >= kMinLength) {
            out.push_back(static_cast<uint8_t>(bestPos & 0xFF));
            out.push_back(static_cast<uint8_t>((bestPos >> 4 & 0xF0) | (bestLength - kMinLength)));
            taken = bestLength;
        } else {
            out[flagPos] |= static_cast<uint8_t>(1 << flagBit);
            out.push_back(in[i]);
            taken = 1;
        }
        ++flagBit;
        for (int k = 0; k < taken; ++k) {
            ring[write] = in[i + k];
            write = (write + 1) % kRing;
        }
        i += taken;
    }
    return out;
}

bool Emit(FILE* f, const char* name, const std::vector<uint8_t>& raw) {
    const std::vector<uint8_t> packed = PackLzss(raw);
    std::vector<uint8_t> check(raw.size());
    if (UnpackLzss(packed.data(), packed.size(), check.data(), check.size()) != raw.size() ||
        check != raw) {
        std::fprintf(stderr, "pack_bitmaps: %s does not unpack to itself\n", name);
        return false;
    }
    std::fprintf(f, "constexpr uint32_t k%sUnpackedSize = %zu;\n", name, raw.size());
    std::fprintf(f, "const uint8_t k%sPacked[%zu] = {", name, packed.size());
    for (size_t i = 0; i < packed.size(); ++i)
        std::fprintf(f, "%s0x%02X,", i % 16 ? " " : "\n    ", packed[i]);
    std::fprintf(f, "\n};\n\n");
    std::printf("%s: %zu bytes, packed %zu\n", name, raw.size(), packed.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pack_bitmaps OUTPUT.inc\n");
        return 2;
    }
    const auto font = MakeDib4(48, 48, kVgaColors, [](int x, int y) { return ArtIndex(kFontArt[y][x]); });
    const auto cursor = MakeDib4(16, 16, kVgaColors, [](int x, int y) { return ArtIndex(kCursorArt[y][x]); });
    uint8_t greys[16][3];
    for (int i = 0; i < 16; ++i) greys[i][0] = greys[i][1] = greys[i][2] = kTvGreys[i];
    const auto tv = MakeDib4(512, 480, greys, TvFrameIndex);

    const std::string tmp = std::string(argv[1]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return 1;
    std::fprintf(f, "// Generated by media/pack_bitmaps.cpp; do not edit.\n\n");
    const bool ok = Emit(f, "Font", font) && Emit(f, "Cursor", cursor) && Emit(f, "TvFrame", tv);
    std::fclose(f);
    if (!ok || std::rename(tmp.c_str(), argv[1]) != 0) {
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
