// The 2x filter kernels on small synthetic pictures: blends and difference
// tests, the rules of each filter, its edge handling, flat areas, and the
// agreement of the 16-bit (5:5:5, 5:6:5) and 32-bit forms.
#include "media/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/media/filter_test_util.h"

namespace {

using namespace filter_test;

// ------------------------------------------------------------ blends

// Expected blend per 8-bit channel, computed here channel by channel.
uint32_t ChannelBlend32(std::array<int, 3> w, int shift, uint32_t a, uint32_t b, uint32_t c) {
    uint32_t out = 0;
    for (int s : {0, 8, 16}) {
        const uint32_t v = (w[0] * ((a >> s) & 255) + w[1] * ((b >> s) & 255) + w[2] * ((c >> s) & 255)) >> shift;
        out |= v << s;
    }
    return out;
}

struct BlendCase {
    const char* name;
    uint16_t (*f16)(uint16_t, uint16_t, uint16_t);
    uint32_t (*f32)(uint32_t, uint32_t, uint32_t);
    std::array<int, 3> weights;
    int shift;
};

const BlendCase kBlends[] = {
    {"1411", Interp16_1411, Interp32_1411, {14, 1, 1}, 4},
    {"211", Interp16_211, Interp32_211, {2, 1, 1}, 2},
    {"332", Interp16_332, Interp32_332, {3, 3, 2}, 3},
    {"521", Interp16_521, Interp32_521, {5, 2, 1}, 3},
    {"611", Interp16_611, Interp32_611, {6, 1, 1}, 3},
};

TEST(FilterBlend, WeightsAndTruncation32) {
    // Three different pixels with the top byte set: the weights must land on
    // the right arguments, each channel truncates, and the top byte is 0.
    const uint32_t a = 0xAAFF1007, b = 0x55003FF0, c = 0x1280C0FF;
    for (const BlendCase& k : kBlends) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.f32(a, b, c), ChannelBlend32(k.weights, k.shift, a, b, c));
        EXPECT_EQ(k.f32(a, b, c) >> 24, 0u);
    }
    EXPECT_EQ(Interp32_1411(0xFF0000, 0, 0), 0xDF0000u);  // 3570 / 16 = 223.1
    EXPECT_EQ(Interp32_521(0, 0xFF, 0), 0x3Fu);           // 510 / 8 = 63.75
}

TEST(FilterBlend, SixteenBitFieldsPerLayout) {
    std::mt19937 rng(7);
    for (const InterpFormatState& format : {kInterp555, kInterp565}) {
        InterpFormat = format;
        const bool six = format.bitsPerPixel == 16;
        for (const BlendCase& k : kBlends) {
            SCOPED_TRACE(std::string(k.name) + (six ? " 5:6:5" : " 5:5:5"));
            for (int i = 0; i < 200; ++i) {
                const uint16_t a = Random16(rng, six), b = Random16(rng, six), c = Random16(rng, six);
                const uint16_t out = k.f16(a, b, c);
                const Rgb ra = Split16(a, six), rb = Split16(b, six), rc = Split16(c, six);
                const Rgb ro = Split16(out, six);
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_EQ(ro[ch], (k.weights[0] * ra[ch] + k.weights[1] * rb[ch] + k.weights[2] * rc[ch]) >> k.shift)
                        << std::hex << a << " " << b << " " << c;
                if (!six) EXPECT_EQ(out & 0x8000, 0) << "bit 15 set on a 5:5:5 surface";
            }
        }
    }
}

TEST(FilterBlend, ThreeEqualPixelsGiveThatPixel) {
    for (const BlendCase& k : kBlends) {
        for (uint32_t p : {0x00123456u, 0x00FFFFFFu, 0x00000001u}) EXPECT_EQ(k.f32(p, p, p), p) << k.name;
        InterpFormat = kInterp565;
        for (uint16_t p : {0xFFFF, 0x1234, 0x0801}) EXPECT_EQ(k.f16(p, p, p), p) << k.name;
        InterpFormat = kInterp555;
        for (uint16_t p : {0x7FFF, 0x1234, 0x0421}) EXPECT_EQ(k.f16(p, p, p), p) << k.name;
    }
}

// ------------------------------------------------------------ difference

TEST(FilterDiff, SixteenBitLimits) {
    const struct {
        bool six;
        uint16_t a, b;
        int differ;
        const char* why;
    } cases[] = {
        {true, 0x1234, 0x1234, 0, "equal"},
        {true, 0x0000, 0x0003, 0, "blue step 3: U = -24"},
        {true, 0x0000, 0x0004, 1, "blue step 4: U = -32"},
        {false, 0x0000, 0x0003, 0, "blue step 3 in 5:5:5"},
        {false, 0x0000, 0x0004, 1, "blue step 4 in 5:5:5"},
        {true, 0x0000, 6 << 5, 0, "6-bit green step 6: V = 48, the limit is alike"},
        {true, 0x0000, 7 << 5, 1, "6-bit green step 7: V = 56"},
        {false, 0x0000, 3 << 5, 0, "5-bit green step 3: V = 48"},
        {false, 0x0000, 4 << 5, 1, "5-bit green step 4: V = 64"},
        {false, 0x0000, 8 << 10 | 8 << 5 | 8, 0, "grey step 8: Y = 192"},
        {false, 0x0000, 9 << 10 | 9 << 5 | 9, 1, "grey step 9: Y = 216"},
        {true, 0x0000, 8 << 11 | 16 << 5 | 8, 0, "5:6:5 grey step 8: Y = 192"},
        {true, 0x0000, 9 << 11 | 18 << 5 | 9, 1, "5:6:5 grey step 9: Y = 216"},
        {true, 3 << 11, 0x0000, 0, "red step 3: U = 24"},
        {true, 4 << 11, 0x0000, 1, "red step 4: U = 32"},
    };
    for (const auto& c : cases) {
        InterpFormat = c.six ? kInterp565 : kInterp555;
        EXPECT_EQ(ColorDiff16(c.a, c.b), c.differ) << c.why;
        EXPECT_EQ(ColorDiff16(c.b, c.a), c.differ) << c.why << " (swapped)";
    }
}

TEST(FilterDiff, ThirtyTwoBitLimits) {
    const struct {
        uint32_t a, b;
        int differ;
        const char* why;
    } cases[] = {
        {0x000007, 0x000000, 0, "blue 7 against black: same top five bits"},
        {0x070707, 0x000000, 0, "low three bits of every channel"},
        {0x00001C, 0x000000, 0, "blue 28: U = -28, the limit"},
        {0x00001D, 0x000000, 1, "blue 29: U = -29"},
        {0x404040, 0x000000, 0, "grey 64: Y = 192"},
        {0x414141, 0x000000, 1, "grey 65: Y = 195"},
        {0x001800, 0x000000, 0, "green 24: V = 48"},
        {0x001900, 0x000000, 1, "green 25: V = 50"},
        {0xFF123456, 0x00123456, 0, "the top byte is not looked at"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorDiff32(c.a, c.b), c.differ) << c.why;
        EXPECT_EQ(ColorDiff32(c.b, c.a), c.differ) << c.why << " (swapped)";
    }
}

// ------------------------------------------------------------ Scale2x

TEST(FilterScale2x, FlatPictureStaysFlatEdgesIncluded) {
    for (uint32_t colour : {0x123456u, 0x00000001u}) {
        const Picture32 in = Picture32::Flat(12, 6, colour);
        const Picture32 out = RunScale2x32(in);
        EXPECT_TRUE(out.AllEqual(colour)) << std::hex << colour;
        const Picture16 in16 = Picture16::Flat(12, 6, static_cast<uint16_t>(colour));
        EXPECT_TRUE(RunScale2x16(in16).AllEqual(static_cast<uint16_t>(colour)));
    }
}

TEST(FilterScale2x, LineEndsSeeBlack) {
    // The first pixel's upper neighbour is black and its right and lower ones
    // are not: its left output is black, whatever its own colour; mirrored at
    // the right end.
    const uint32_t above[8] = {0, 5, 5, 5, 5, 5, 5, 0};
    const uint32_t current[8] = {7, 5, 5, 5, 5, 5, 5, 9};
    const uint32_t below[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    uint32_t out[16];
    Scale2xLine32(out, above, current, below, 8);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 7u);
    EXPECT_EQ(out[14], 9u);
    EXPECT_EQ(out[15], 0u);
    const uint16_t above16[8] = {0, 5, 5, 5, 5, 5, 5, 0};
    const uint16_t current16[8] = {7, 5, 5, 5, 5, 5, 5, 9};
    const uint16_t below16[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    uint16_t out16[16];
    Scale2xLine16(out16, above16, current16, below16, 8);
    EXPECT_EQ(out16[0], 0);
    EXPECT_EQ(out16[15], 0);
    // A copy of the edge pixel as neighbour would have kept the colours.
    const uint32_t flatAbove[8] = {7, 5, 5, 5, 5, 5, 5, 9};
    Scale2xLine32(out, flatAbove, current, below, 8);
    EXPECT_EQ(out[0], 7u);
}

TEST(FilterScale2x, RulesOnSmallPictures) {
    // Each picture doubled with the frame's calling pattern: first and last
    // lines stand in for the missing ones; 'x' output pixels are the lower
    // pair of the rule, from the exchanged lines.
    const struct {
        const char* name;
        std::vector<std::string> in;
        std::vector<std::string> out;
    } cases[] = {
        {"single pixel stays a block",
         {"aaaa", "abaa", "aaaa"},
         {"aaaaaaaa", "aaaaaaaa", "aabbaaaa", "aabbaaaa", "aaaaaaaa", "aaaaaaaa"}},
        // Inside, the steps fall on the diagonal, half-way between those of
        // the plain doubled picture; in the corners the black beyond the
        // line ends and the repeated edge lines keep the blocks whole.
        {"staircase becomes a smooth diagonal",
         {"baaa", "bbaa", "bbba", "bbbb"},
         {"bbaaaaaa", "bbbaaaaa", "bbbaaaaa", "bbbbbaaa", "bbbbbaaa", "bbbbbbba", "bbbbbbbb", "bbbbbbbb"}},
        {"top and bottom lines use themselves",
         {"abab", "abab"},
         {"aabbaabb", "aabbaabb", "aabbaabb", "aabbaabb"}},
        // '.' marks output pixels not looked at.
        {"an edge that goes on past the pixel is no corner (B = D = F)",
         {"bbbb", "babb", "aaaa"},
         {"........", "........", "..aa....", "..aa....", "........", "........"}},
        {"a corner whose far side continues below is kept (F = H)",
         {"bbbb", "aabb", "bbbb"},
         {"........", "........", "..aa....", "..aa....", "........", "........"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture32 in = Picture32::FromLetters(c.in);
        EXPECT_TRUE(LettersMatch(RunScale2x32(in).Letters(), c.out)) << testing::PrintToString(RunScale2x32(in).Letters());
        EXPECT_TRUE(LettersMatch(RunScale2x16(in.To555()).Letters(), c.out))
            << testing::PrintToString(RunScale2x16(in.To555()).Letters());
    }
}

// ------------------------------------------------------------ hq2x and lq2x

using RuleRun32 = Picture32 (*)(const Picture32&);

TEST(FilterHq2x, FlatPicturesStayFlat) {
    for (uint32_t colour : {0x808080u, 0xF8F8F8u, 0u}) {
        const Picture32 in = Picture32::Flat(5, 4, colour);
        EXPECT_TRUE(RunHq2x32(in).AllEqual(colour));
        EXPECT_TRUE(RunLq2x32(in).AllEqual(colour));
        for (const InterpFormatState& f : {kInterp555, kInterp565}) {
            const Picture16 in16 = f.bitsPerPixel == 15 ? in.To555() : in.To565();
            const uint16_t v = in16.At(0, 0);
            EXPECT_TRUE(RunHq2x16(in16, f).AllEqual(v));
            EXPECT_TRUE(RunLq2x16(in16, f).AllEqual(v));
        }
    }
}

// A 3x3 neighbourhood for hq2x: "alike" neighbours differ from the centre
// only in their low three bits (so a blend with them shows), "different"
// ones are far colours.
struct Neighbourhood {
    uint32_t w[10];
    Picture32 AsPicture() const {
        Picture32 p(3, 3);
        for (int k = 1; k <= 9; ++k) p.At((k - 1) % 3, (k - 1) / 3) = w[k];
        return p;
    }
    // The 2x2 output block of the centre pixel: UL, UR, LL, LR.
    std::array<uint32_t, 4> Centre(const Picture32& out) const {
        return {out.At(2, 2), out.At(3, 2), out.At(2, 3), out.At(3, 3)};
    }
};

uint32_t Mix31(uint32_t a, uint32_t b) { return ChannelBlend32({3, 1, 0}, 2, a, b, 0); }
uint32_t Mix211(uint32_t a, uint32_t b, uint32_t c) { return ChannelBlend32({2, 1, 1}, 2, a, b, c); }
uint32_t Mix1411(uint32_t a, uint32_t b, uint32_t c) { return ChannelBlend32({14, 1, 1}, 4, a, b, c); }

TEST(FilterHq2x, RuleTableAnchors) {
    const uint32_t c = 0x808080;
    // Alike neighbours: unique low bits, same top five bits as the centre.
    const uint32_t alike[10] = {0, 0x818283, 0x848586, 0x878180, 0x828784, 0, 0x858382, 0x868081, 0x838684, 0x808587};
    // Different neighbours: far colours, each unlike the others.
    const uint32_t far[10] = {0, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0, 0x00FFFF, 0xFF00FF, 0x400000, 0x004000};
    auto build = [&](int pattern) {
        Neighbourhood n;
        n.w[5] = c;
        const int order[8] = {1, 2, 3, 4, 6, 7, 8, 9};
        for (int b = 0; b < 8; ++b) n.w[order[b]] = (pattern >> b & 1) ? far[order[b]] : alike[order[b]];
        return n;
    };
    auto run = [&](const Neighbourhood& n) { return n.Centre(RunHq2x32(n.AsPicture())); };

    // Only corners differ: every output pixel mixes 2:1:1 with its two edges.
    for (int p : {0, 1, 4, 5, 32, 33, 36, 37, 128, 129, 132, 133, 160, 161, 164, 165}) {
        const Neighbourhood n = build(p);
        const auto& w = n.w;
        const std::array<uint32_t, 4> expected = {Mix211(c, w[2], w[4]), Mix211(c, w[2], w[6]),
                                                  Mix211(c, w[4], w[8]), Mix211(c, w[6], w[8])};
        EXPECT_EQ(run(n), expected) << "pattern " << p;
    }
    for (int p : {2, 34, 130, 162}) {
        const Neighbourhood n = build(p);
        const auto& w = n.w;
        const std::array<uint32_t, 4> expected = {Mix31(c, w[1]), Mix31(c, w[3]), Mix211(c, w[4], w[8]),
                                                  Mix211(c, w[6], w[8])};
        EXPECT_EQ(run(n), expected) << "pattern " << p;
    }
    for (int p : {10, 138}) {
        for (bool edgesDiffer : {true, false}) {
            Neighbourhood n = build(p);
            if (!edgesDiffer) n.w[4] = n.w[2] | 0x000001;  // still far from the centre, alike w2
            const auto& w = n.w;
            const uint32_t ul = edgesDiffer ? Mix31(c, w[1]) : Mix211(c, w[2], w[4]);
            const std::array<uint32_t, 4> expected = {ul, Mix31(c, w[3]), Mix31(c, w[7]), Mix211(c, w[6], w[8])};
            EXPECT_EQ(run(n), expected) << "pattern " << p << (edgesDiffer ? "" : ", w4 alike w2");
        }
    }
    {
        // Everything differs: each corner keeps the centre where its two
        // edges differ, else mixes 14:1:1.
        Neighbourhood n = build(255);
        n.w[6] = n.w[2] | 0x000002;  // w2 and w6 alike
        const auto& w = n.w;
        const std::array<uint32_t, 4> expected = {c, Mix1411(c, w[2], w[6]), c, c};
        EXPECT_EQ(run(n), expected);
        n.w[8] = n.w[4] | 0x000100;  // w4 and w8 alike too
        const std::array<uint32_t, 4> expected2 = {c, Mix1411(c, w[2], w[6]), Mix1411(c, w[8], w[4]), c};
        EXPECT_EQ(run(n), expected2);
    }
}

// Every output pixel is the centre or one of the listed mixes of the centre
// with neighbours of its own corner (the corner pixel and the two edges next
// to it), the centre always weighted as the mix says.
TEST(FilterHq2x, OutputsAreMixesOfTheirCorner) {
    std::mt19937 rng(9);
    const uint32_t colours[] = {0x808080, 0x848484, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0x303030};
    const int frames[4][3] = {{1, 2, 4}, {3, 2, 6}, {7, 4, 8}, {9, 6, 8}};  // corner, edge, edge
    int checked = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        Neighbourhood n;
        for (int k = 1; k <= 9; ++k) n.w[k] = colours[rng() % 8];
        const uint32_t c = n.w[5];
        const auto out = n.Centre(RunHq2x32(n.AsPicture()));
        for (int q = 0; q < 4; ++q) {
            const uint32_t corner = n.w[frames[q][0]], e1 = n.w[frames[q][1]], e2 = n.w[frames[q][2]];
            std::vector<uint32_t> allowed = {c, Mix31(c, corner), Mix31(c, e1), Mix31(c, e2), Mix211(c, e1, e2)};
            for (const auto& pair : {std::make_pair(e1, e2), std::make_pair(e2, e1)}) {
                allowed.push_back(ChannelBlend32({5, 2, 1}, 3, c, pair.first, pair.second));
                allowed.push_back(ChannelBlend32({6, 1, 1}, 3, c, pair.first, pair.second));
                allowed.push_back(ChannelBlend32({2, 3, 3}, 3, c, pair.first, pair.second));
                allowed.push_back(Mix1411(c, pair.first, pair.second));
            }
            ASSERT_NE(std::find(allowed.begin(), allowed.end(), out[q]), allowed.end())
                << "trial " << trial << " corner " << q << " gave " << std::hex << out[q];
            ++checked;
        }
    }
    EXPECT_EQ(checked, 12000);
}

// Rotating or mirroring a neighbourhood rotates or mirrors the output block:
// every one of the 256 patterns, with the edge pairs alike and unlike.
TEST(FilterHq2x, RuleTableIsSymmetric) {
    std::mt19937 rng(3);
    const uint32_t palette[3] = {0x202020, 0xE0E0E0, 0x20E020};  // centre, then two far colours
    for (int pattern = 0; pattern < 256; ++pattern) {
        for (int trial = 0; trial < 6; ++trial) {
            Picture32 p(3, 3);
            const int order[8] = {1, 2, 3, 4, 6, 7, 8, 9};
            p.At(1, 1) = palette[0];
            for (int b = 0; b < 8; ++b) {
                const int k = order[b];
                p.At((k - 1) % 3, (k - 1) / 3) = (pattern >> b & 1) ? palette[1 + rng() % 2] : palette[0];
            }
            for (RuleRun32 run : {RunHq2x32, RunLq2x32}) {
                const Picture32 out = run(p);
                for (int t = 1; t < 8; ++t) {
                    const Picture32 q = Transform(p, t);
                    const Picture32 expected = Transform(out, t);
                    const Picture32 got = run(q);
                    for (int y = 2; y < 4; ++y)
                        for (int x = 2; x < 4; ++x)
                            ASSERT_EQ(got.At(x, y), expected.At(x, y))
                                << "pattern " << pattern << " symmetry " << t << " at " << x << "," << y;
                }
            }
        }
    }
}

// With colours that are either equal or far apart, hq2x's difference test
// and lq2x's equality agree, and so do the two filters.
TEST(FilterHq2x, Lq2xIsHq2xWithEquality) {
    const Picture32 in = Picture32::Random(24, 16, {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF}, 11);
    EXPECT_EQ(RunHq2x32(in).pixels, RunLq2x32(in).pixels);
    // Colours that look alike to hq2x are still different pixels to lq2x.
    const Picture32 close = Picture32::Random(24, 16, {0x808080, 0x848484}, 12);
    EXPECT_NE(RunHq2x32(close).pixels, RunLq2x32(close).pixels);
}

// At the left and right ends the missing column repeats the middle one: the
// same result as a picture with that column written out.
TEST(FilterHq2x, LineEndsRepeatTheEdgeColumn) {
    const Picture32 in = Picture32::Random(7, 5, {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF, 0x808080}, 5);
    Picture32 padded(in.width + 2, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = -1; x <= in.width; ++x)
            padded.At(x + 1, y) = in.At(std::clamp(x, 0, in.width - 1), y);
    for (RuleRun32 run : {RunHq2x32, RunLq2x32}) {
        const Picture32 a = run(in);
        const Picture32 b = run(padded);
        for (int y = 0; y < 2 * in.height; ++y)
            for (int x = 0; x < 2 * in.width; ++x) ASSERT_EQ(a.At(x, y), b.At(x + 2, y)) << x << "," << y;
    }
    // One column: both neighbours are the pixel itself; nothing outside the
    // exact-size buffers is read or written (ASan watches).
    const Picture32 one = Picture32::Random(1, 4, {0x000000, 0xFFFFFF}, 2);
    const Picture32 out = RunLq2x32(one);
    EXPECT_EQ(out.width, 2);
}

TEST(FilterLq2x, CountZeroWritesNothing) {
    uint32_t line[4] = {1, 2, 3, 4};
    uint32_t out0[2] = {9, 9}, out1[2] = {9, 9};
    Lq2xLine32(out0, out1, line, line, line, 0);
    EXPECT_EQ(out0[0], 9u);
    EXPECT_EQ(out1[1], 9u);
    uint16_t line16[4] = {1, 2, 3, 4};
    uint16_t o0[2] = {9, 9}, o1[2] = {9, 9};
    Lq2xLine16(o0, o1, line16, line16, line16, 0);
    EXPECT_EQ(o0[0], 9);
}

// ------------------------------------------------------------ 16-bit and 32-bit agree

// Colours with five significant bits per channel look the same in every
// layout; after reducing each output to 5:5:5 the layouts must agree.
TEST(FilterLayouts, SixteenAndThirtyTwoBitAgree) {
    const std::vector<uint32_t> colours = {0x000000, 0xF8F8F8, 0xF80000, 0x00F800, 0x0000F8,
                                           0x808080, 0x887850, 0x101828, 0x606000};
    for (int seed = 1; seed <= 3; ++seed) {
        const Picture32 in = Picture32::Random(16, 12, colours, seed);
        const Picture16 in555 = in.To555(), in565 = in.To565();
        EXPECT_EQ(RunScale2x32(in).To555().pixels, RunScale2x16(in555).pixels);
        EXPECT_EQ(RunScale2x32(in).To555().pixels, RunScale2x16(in565).From565To555().pixels);
        EXPECT_EQ(RunHq2x32(in).To555().pixels, RunHq2x16(in555, kInterp555).pixels);
        EXPECT_EQ(RunHq2x32(in).To555().pixels, RunHq2x16(in565, kInterp565).From565To555().pixels);
        EXPECT_EQ(RunLq2x32(in).To555().pixels, RunLq2x16(in555, kInterp555).pixels);
        EXPECT_EQ(RunLq2x32(in).To555().pixels, RunLq2x16(in565, kInterp565).From565To555().pixels);
        for (const SaIKernels& k : kSaIKernels) {
            SCOPED_TRACE(k.name);
            const Picture32 out32 = RunSaI32(k.line32, in555);
            EXPECT_EQ(out32.To555().pixels, RunSaI16(k.line16, in555, kSaIMasks555).pixels);
            EXPECT_EQ(out32.To555().pixels, RunSaI16(k.line16, in565, kSaIMasks565).From565To555().pixels);
            // The 32-bit kernels put each 5-bit field at the top of its byte.
            EXPECT_TRUE(std::all_of(out32.pixels.begin(), out32.pixels.end(),
                                    [](uint32_t v) { return (v & 0xFF070707) == 0; }));
        }
    }
}

// ------------------------------------------------------------ 2xSaI family

TEST(FilterSaI, FlatPicturesStayFlat) {
    for (const SaIKernels& k : kSaIKernels) {
        SCOPED_TRACE(k.name);
        const Picture16 in = Picture16::Flat(16, 8, 0x2A55);
        EXPECT_TRUE(RunSaI16(k.line16, in, kSaIMasks565).AllEqual(0x2A55));
        const Picture16 white = Picture16::Flat(16, 8, 0x7FFF);
        EXPECT_TRUE(RunSaI32(k.line32, white).AllEqual(0x00F8F8F8));
    }
}

// One 4x4 window per case (lines y-1..y+2, columns c-1..c+2, as in
// "IEFJ GABK HCDL MNOP") and the four outputs of A. Outputs: a letter is
// that colour, "ab" the average of a and b, "ab.b" the average of that with
// b, "q" the quad blend of A, B, C, D.
struct WindowCase {
    const char* name;
    const char* window;  // 16 letters, rows of four
    const char* ul;
    const char* ur;
    const char* ll;
    const char* lr;
};

void CheckWindows(const char* filter, SaILineKernel line16, const std::vector<WindowCase>& cases) {
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(std::string(filter) + ": " + c.name);
        const std::array<uint16_t, 4> got = RunSaIWindow(line16, c.window);
        const std::array<uint16_t, 4> want = {WindowExpect(c.window, c.ul), WindowExpect(c.window, c.ur),
                                             WindowExpect(c.window, c.ll), WindowExpect(c.window, c.lr)};
        EXPECT_EQ(got, want);
    }
}

TEST(FilterSaI, SaI2xRules) {
    CheckWindows("2xSaI", SaI2xLine16,
                 {
                     // IEFJ GABK HCDL MNOP
                     {"same", "zzzz" "zaaz" "zaaz" "zzzz", "a", "a", "a", "a"},
                     {"no pattern", "zzzz" "zabz" "zcdz" "zzzz", "a", "ab", "ac", "q"},
                     {"A = D = E, B = L, B != C", "zazz" "zabz" "zcab" "zzzz", "a", "a", "ac", "a"},
                     {"A = C = F, B = J, B != E", "zzab" "zabz" "zadz" "zzzz", "a", "a", "a", "q"},
                     {"B = C = F, A = H, A != D", "zzbz" "zabz" "abdz" "zzzz", "a", "b", "ab", "b"},
                     {"B = D = E, A = I, A != F", "abzz" "zabz" "zcbz" "zzzz", "a", "b", "ac", "q"},
                     {"A = D = G, C = O, C != B", "zzzz" "aabz" "zcaz" "zzcz", "a", "ab", "a", "a"},
                     {"A = H = B, C = M, C != G", "zzzz" "zaaz" "acdz" "czzz", "a", "a", "a", "q"},
                     {"C = D = G, A = I, A != H", "azzz" "cabz" "zccz" "zzzz", "a", "ab", "c", "q"},
                     {"X, vote for A", "zbzz" "babz" "zbaz" "zzzz", "a", "ab", "ab", "a"},
                     {"X, vote for B", "zazz" "aabz" "zbaz" "zzzz", "a", "ab", "ab", "b"},
                     {"X, tied vote", "zzzz" "zabz" "zbaz" "zzzz", "a", "ab", "ab", "q"},
                     {"A = H = B, C = M, but C = G", "zzzz" "caaz" "acdz" "czzz", "a", "a", "ac", "q"},
                 });
}

TEST(FilterSaI, Super2xSaIRules) {
    CheckWindows("Super2xSaI", Super2xSaILine16,
                 {
                     {"same", "zzzz" "zaaz" "zaaz" "zzzz", "a", "a", "a", "a"},
                     {"no pattern", "zzzz" "zabz" "zcdz" "zzzz", "a", "ab", "c", "cd"},
                     {"DB, H = C, C != F", "zzzz" "zabz" "bbdz" "zzzz", "ab", "b", "b", "b"},
                     {"DB, H = C, but C = F", "zzbz" "zabz" "bbdz" "zzzz", "a", "b", "b", "b"},
                     {"B = D = E, A != F, B != I", "zbzz" "zabz" "zcbz" "zzzz", "a", "ab.b", "c", "cb"},
                     {"A = C = F, E != B, A != J", "zzaz" "zabz" "zadz" "zzzz", "a", "ab.a", "a", "ad"},
                     {"DA, G = A, O != A", "zzzz" "aabz" "zcaz" "zzzz", "a", "a", "ac", "a"},
                     {"B = D = N, C != O, D != M", "zzzz" "zabz" "zcbz" "zbzz", "a", "ab", "c", "cb.b"},
                 });
}

TEST(FilterSaI, SuperEagleRules) {
    CheckWindows("SuperEagle", SuperEagleLine16,
                 {
                     {"same is V", "zzzz" "zaaz" "zaaz" "zzzz", "a", "a", "a", "a"},
                     {"A = C is V", "zzzz" "zabz" "zadz" "zzzz", "a", "b", "a", "d"},
                     {"none", "zzzz" "zabz" "zcdz" "zzzz", "ab.a", "ab.b", "cd.c", "cd.d"},
                     {"DA", "zzzz" "zabz" "zcaz" "zzzz", "a", "ab", "ca", "a"},
                     {"DA strong (L = G = A)", "zzzz" "aabz" "zcaa" "zzzz", "a", "ab.a", "ca.a", "a"},
                     {"DB", "zzzz" "zabz" "zbdz" "zzzz", "ab", "b", "b", "bd"},
                     {"DB strong (H = K = B)", "zzzz" "zabb" "bbdz" "zzzz", "ab.b", "b", "b", "bd.b"},
                     {"X, vote for A", "zbzz" "babz" "zbaz" "zzzz", "a", "ab", "ba", "a"},
                 });
}

// Each call copies source line y-1 into the previous-source buffer at line
// y, one line lower, as it goes: after a pass of every line the copy holds
// the picture from one pixel before line -1 to the last but one pixel of
// line H-2; the last line is never copied, so the blocks next to the bottom
// compare against whatever the lines below the copy hold.
TEST(FilterSaI, PreviousSourceCopy) {
    for (const SaIKernels& k : kSaIKernels) {
        SCOPED_TRACE(k.name);
        const int w = 16, h = 10;
        SaIFrame frame(Picture16::Random(w, h, {0x0000, 0x7FFF, 0x7C00, 0x03E0}, 8));
        std::fill(frame.prev.begin(), frame.prev.end(), 0xAB);
        frame.Pass(k.line16, 0);  // the copy matched nothing: everything drawn
        for (int line = 0; line < h; ++line)
            for (int block = 0; block < w / 4; ++block) ASSERT_TRUE(frame.BlockWritten(line, block));
        // prev position p (pixels from line 0, column 0) holds source position p - w.
        for (int p = -1; p <= h * w - 2; ++p)
            ASSERT_EQ(frame.Prev(p), frame.Src(p - w)) << "position " << p;
        EXPECT_EQ(frame.Prev(h * w - 1), 0xABAB);
        EXPECT_EQ(frame.Prev((h + 3) * w), 0xABAB);

        // The same picture again: nothing drawn where the window lies in the
        // copy; the last line, compared with the uncopied lines, is drawn.
        frame.FillOutput(0xEE);
        frame.Pass(k.line16, 0);
        for (int line = 0; line <= h - 5; ++line)
            for (int block = 0; block < w / 4; ++block) EXPECT_FALSE(frame.BlockWritten(line, block)) << line;
        for (int block = 0; block < w / 4; ++block) EXPECT_TRUE(frame.BlockWritten(h - 1, block));
    }
}

// The skip of unchanged blocks, on a picture laid out as the renderer does
// (lines contiguous, spare lines repeating the edges).
TEST(FilterSaI, UnchangedBlocksAreSkipped) {
    for (const SaIKernels& k : kSaIKernels) {
        SCOPED_TRACE(k.name);
        // The previous-source copy starts out matching the picture.
        SaIFrame frame(Picture16::Random(32, 16, {0x0000, 0x7FFF, 0x7C00, 0x03E0}, 4));
        frame.Pass(k.line16, 1);
        frame.FillOutput(0xEE);
        const std::vector<uint8_t> prevBefore = frame.prev;
        frame.Pass(k.line16, 0);
        EXPECT_TRUE(frame.OutputAll(0xEE)) << "a still picture wrote pixels";
        EXPECT_EQ(frame.prev, prevBefore);

        // One changed pixel redraws the blocks whose window covers it: lines
        // y-2..y+1, blocks whose columns x-1..x+5 reach it (13 is the last
        // column of block 2's window, 15 the first of block 4's).
        const struct {
            int px, py;
        } changes[] = {{13, 6}, {15, 9}};
        for (const auto& ch : changes) {
            const int px = ch.px, py = ch.py;
            frame.FillOutput(0xEE);
            frame.SetPixel(px, py, 0x1234);
            frame.Pass(k.line16, 0);
            for (int line = 0; line < 16; ++line)
                for (int block = 0; block < 32 / 4; ++block) {
                    const bool covers = line >= py - 2 && line <= py + 1 && px >= 4 * block - 1 && px <= 4 * block + 5;
                    EXPECT_EQ(frame.BlockWritten(line, block), covers)
                        << "pixel " << px << " line " << line << " block " << block;
                }
        }

        // A full redraw writes every block, whatever the copy holds.
        frame.FillOutput(0xEE);
        frame.Pass(k.line16, 1);
        for (int line = 0; line < 16; ++line)
            for (int block = 0; block < 8; ++block) EXPECT_TRUE(frame.BlockWritten(line, block));
    }
}

}  // namespace
