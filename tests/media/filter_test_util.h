#pragma once
// Small pictures for the filter kernel tests and benchmarks, and the calling
// pattern of the renderer on them: the first and last lines stand in for the
// missing ones, and the 2xSaI family gets spare lines that repeat the edges.

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "media/filters.h"

namespace filter_test {

using Rgb = std::array<int, 3>;

// Fields of a 16-bit pixel: red, green, blue.
inline Rgb Split16(uint16_t v, bool green6) {
    if (green6) return {v >> 11, (v >> 5) & 63, v & 31};
    return {(v >> 10) & 31, (v >> 5) & 31, v & 31};
}
inline uint16_t Join555(const Rgb& c) { return static_cast<uint16_t>(c[0] << 10 | c[1] << 5 | c[2]); }

inline uint16_t Random16(std::mt19937& rng, bool green6) {
    const uint16_t v = static_cast<uint16_t>(rng());
    return green6 ? v : static_cast<uint16_t>(v & 0x7FFF);
}

// Letters of the pictures written out in tests, 5 significant bits per
// channel so that every layout holds them exactly.
struct Letter {
    char name;
    uint32_t rgb;
};
inline const std::vector<Letter>& Letters() {
    static const std::vector<Letter> letters = {
        {'a', 0x808080}, {'b', 0xF80000}, {'c', 0x00F800}, {'d', 0x0000F8}, {'z', 0x101010}, {'w', 0xF8F8F8}};
    return letters;
}

template <typename Pixel>
struct Picture {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;

    Picture() = default;
    Picture(int w, int h, Pixel fill = 0) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    Pixel& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    Pixel At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    Pixel* Line(int y) { return &pixels[static_cast<size_t>(y) * width]; }
    const Pixel* Line(int y) const { return &pixels[static_cast<size_t>(y) * width]; }

    static Picture Flat(int w, int h, Pixel v) { return Picture(w, h, v); }
    static Picture Random(int w, int h, const std::vector<Pixel>& c, unsigned seed) {
        std::mt19937 rng(seed);
        Picture p(w, h);
        for (Pixel& v : p.pixels) v = c[rng() % c.size()];
        return p;
    }
    bool AllEqual(Pixel v) const {
        for (Pixel p : pixels)
            if (p != v) return false;
        return true;
    }
};

struct Picture16 : Picture<uint16_t> {
    using Picture<uint16_t>::Picture;
    Picture16(const Picture<uint16_t>& p) : Picture<uint16_t>(p) {}  // NOLINT: implicit on purpose
    // 5:6:5 to 5:5:5, keeping the top five bits of green.
    Picture16 From565To555() const {
        Picture16 out(width, height);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const Rgb c = Split16(pixels[i], true);
            out.pixels[i] = Join555({c[0], c[1] >> 1, c[2]});
        }
        return out;
    }
    std::vector<std::string> Letters() const;
};

struct Picture32 : Picture<uint32_t> {
    using Picture<uint32_t>::Picture;
    Picture32(const Picture<uint32_t>& p) : Picture<uint32_t>(p) {}  // NOLINT: implicit on purpose

    static Picture32 FromLetters(const std::vector<std::string>& rows) {
        Picture32 p(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                for (const Letter& l : filter_test::Letters())
                    if (l.name == rows[y][x]) p.At(x, y) = l.rgb;
        return p;
    }
    // The top five bits of each channel as 5:5:5.
    Picture16 To555() const {
        Picture16 out(width, height);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t v = pixels[i];
            out.pixels[i] = Join555({static_cast<int>(v >> 19 & 31), static_cast<int>(v >> 11 & 31),
                                     static_cast<int>(v >> 3 & 31)});
        }
        return out;
    }
    Picture16 To565() const {
        Picture16 out(width, height);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t v = pixels[i];
            out.pixels[i] = static_cast<uint16_t>((v >> 19 & 31) << 11 | (v >> 10 & 63) << 5 | (v >> 3 & 31));
        }
        return out;
    }
    std::vector<std::string> Letters() const {
        std::vector<std::string> rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '?'));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (const Letter& l : filter_test::Letters())
                    if (l.rgb == At(x, y)) rows[y][x] = l.name;
        return rows;
    }
};

inline std::vector<std::string> Picture16::Letters() const {
    std::vector<std::string> rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '?'));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (const Letter& l : filter_test::Letters()) {
                Picture32 one(1, 1, l.rgb);
                if (one.To555().pixels[0] == At(x, y)) rows[y][x] = l.name;
            }
    return rows;
}

// Rows of letters equal, where '.' in the expected rows matches anything.
inline bool LettersMatch(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    if (got.size() != want.size()) return false;
    for (size_t y = 0; y < got.size(); ++y) {
        if (got[y].size() != want[y].size()) return false;
        for (size_t x = 0; x < got[y].size(); ++x)
            if (want[y][x] != '.' && want[y][x] != got[y][x]) return false;
    }
    return true;
}

// Rotations and mirrors of a square picture: bit 2 transposes, bit 0 mirrors
// left to right, bit 1 top to bottom.
template <typename P>
P Transform(const P& in, int t) {
    P out(in.width, in.height);
    const int n = in.width;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int r = y, c = x;
            if (t & 4) std::swap(r, c);
            if (t & 1) c = n - 1 - c;
            if (t & 2) r = n - 1 - r;
            out.At(c, r) = in.At(x, y);
        }
    return out;
}

inline int Above(int y) { return y > 0 ? y - 1 : 0; }
inline int Below(int y, int h) { return y + 1 < h ? y + 1 : y; }

inline Picture32 RunScale2x32(const Picture32& in) {
    Picture32 out(2 * in.width, 2 * in.height);
    for (int y = 0; y < in.height; ++y) {
        Scale2xLine32(out.Line(2 * y), in.Line(Above(y)), in.Line(y), in.Line(Below(y, in.height)), in.width);
        Scale2xLine32(out.Line(2 * y + 1), in.Line(Below(y, in.height)), in.Line(y), in.Line(Above(y)), in.width);
    }
    return out;
}

inline Picture16 RunScale2x16(const Picture16& in) {
    Picture16 out(2 * in.width, 2 * in.height);
    for (int y = 0; y < in.height; ++y) {
        Scale2xLine16(out.Line(2 * y), in.Line(Above(y)), in.Line(y), in.Line(Below(y, in.height)), in.width);
        Scale2xLine16(out.Line(2 * y + 1), in.Line(Below(y, in.height)), in.Line(y), in.Line(Above(y)), in.width);
    }
    return out;
}

template <typename P, typename Kernel>
P RunRuleKernel(const P& in, Kernel kernel) {
    P out(2 * in.width, 2 * in.height);
    for (int y = 0; y < in.height; ++y)
        kernel(out.Line(2 * y), out.Line(2 * y + 1), in.Line(Above(y)), in.Line(y), in.Line(Below(y, in.height)),
               in.width);
    return out;
}

inline Picture32 RunHq2x32(const Picture32& in) { return RunRuleKernel(in, FilterHq2xLine32); }
inline Picture32 RunLq2x32(const Picture32& in) { return RunRuleKernel(in, Lq2xLine32); }
inline Picture16 RunHq2x16(const Picture16& in, const InterpFormatState& f) {
    InterpFormat = f;
    return RunRuleKernel(in, FilterHq2xLine16);
}
inline Picture16 RunLq2x16(const Picture16& in, const InterpFormatState& f) {
    InterpFormat = f;
    return RunRuleKernel(in, Lq2xLine16);
}

struct SaIKernels {
    const char* name;
    SaILineKernel line16;
    SaILineKernel line32;
};
inline const SaIKernels kSaIKernels[] = {
    {"2xSaI", SaI2xLine16, SaI2xLine32},
    {"Super2xSaI", Super2xSaILine16, Super2xSaILine32},
    {"SuperEagle", SuperEagleLine16, SuperEagleLine32},
};

// A 16-bit source laid out as the renderer lays it out: lines contiguous
// (pitch = 2 x width), two spare lines before and four after, repeating the
// edge lines; the previous-source buffer starts out holding each source line
// one line lower, as it does once a still picture has been drawn.
class SaIFrame {
public:
    explicit SaIFrame(const Picture16& picture, int outBytes = 2)
        : width_(picture.width), height_(picture.height), pitch_(2 * picture.width), outBytes_(outBytes),
          src(static_cast<size_t>(pitch_) * (height_ + 6)),
          prev(static_cast<size_t>(pitch_) * (height_ + 5)),
          out(static_cast<size_t>(OutPitch()) * 2 * height_, 0xEE) {
        for (int y = 0; y < height_; ++y) std::memcpy(SrcLine(y), picture.Line(y), pitch_);
        FillMargins();
        for (int k = -1; k < height_ + 4; ++k) std::memcpy(PrevLine(k), SrcLine(k - 1), pitch_);
    }

    void Pass(SaILineKernel kernel, int fullRedraw, const SaIMasksState& masks = kSaIMasks555) {
        SaIMasks = masks;
        for (int y = 0; y < height_; ++y)
            kernel(SrcLine(y), PrevLine(y), pitch_, width_, out.data() + static_cast<size_t>(2 * y) * OutPitch(),
                   OutPitch(), fullRedraw);
    }
    void SetPixel(int x, int y, uint16_t v) {
        std::memcpy(SrcLine(y) + 2 * x, &v, 2);
        FillMargins();
    }
    void FillOutput(uint8_t v) { std::fill(out.begin(), out.end(), v); }
    bool OutputAll(uint8_t v) const {
        for (uint8_t b : out)
            if (b != v) return false;
        return true;
    }
    // Whether any of the 4 x 2 source block's 16 output pixels was written
    // since FillOutput(0xEE).
    bool BlockWritten(int line, int block) const {
        for (int dy = 0; dy < 2; ++dy) {
            const uint8_t* row = out.data() + static_cast<size_t>(2 * line + dy) * OutPitch() + 8 * block * outBytes_;
            for (int i = 0; i < 8 * outBytes_; ++i)
                if (row[i] != 0xEE) return true;
        }
        return false;
    }
    // A pixel of the source or of the previous-source copy by its position
    // in pixels from line 0, column 0 (negative: the lines before).
    uint16_t Src(int p) const { return Read(src, 2 * pitch_ + 2 * p); }
    uint16_t Prev(int p) const { return Read(prev, pitch_ + 2 * p); }
    Picture16 Output16() const {
        Picture16 p(2 * width_, 2 * height_);
        std::memcpy(p.pixels.data(), out.data(), out.size());
        return p;
    }
    Picture32 Output32() const {
        Picture32 p(2 * width_, 2 * height_);
        std::memcpy(p.pixels.data(), out.data(), out.size());
        return p;
    }

private:
    static uint16_t Read(const std::vector<uint8_t>& v, int offset) {
        uint16_t x;
        std::memcpy(&x, &v.at(static_cast<size_t>(offset)), 2);
        return x;
    }
    int OutPitch() const { return 2 * width_ * outBytes_; }
    uint8_t* SrcLine(int y) { return src.data() + static_cast<size_t>(y + 2) * pitch_; }
    uint8_t* PrevLine(int y) { return prev.data() + static_cast<size_t>(y + 1) * pitch_; }
    void FillMargins() {
        for (int k = -2; k < 0; ++k) std::memcpy(SrcLine(k), SrcLine(0), pitch_);
        for (int k = height_; k < height_ + 4; ++k) std::memcpy(SrcLine(k), SrcLine(height_ - 1), pitch_);
    }

    int width_, height_, pitch_, outBytes_;

public:
    std::vector<uint8_t> src, prev, out;
};

inline Picture16 RunSaI16(SaILineKernel kernel, const Picture16& in, const SaIMasksState& masks) {
    SaIFrame frame(in);
    frame.Pass(kernel, 1, masks);
    return frame.Output16();
}

inline Picture32 RunSaI32(SaILineKernel kernel, const Picture16& in555) {
    SaIFrame frame(in555, 4);
    frame.Pass(kernel, 1, kSaIMasks555);
    return frame.Output32();
}

// A 16-letter window "IEFJGABKHCDLMNOP" in 5:5:5, placed around pixel A at
// column 4 of line 1 of an 8 x 4 picture of 'z'; the four outputs of A.
inline uint16_t LetterColour555(char letter) {
    for (const Letter& l : Letters())
        if (l.name == letter) return Picture32(1, 1, l.rgb).To555().pixels[0];
    return 0;
}

inline std::array<uint16_t, 4> RunSaIWindow(SaILineKernel kernel, const char* window) {
    Picture16 p(8, 4, LetterColour555('z'));
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) p.At(3 + col, row) = LetterColour555(window[row * 4 + col]);
    const Picture16 out = RunSaI16(kernel, p, kSaIMasks555);
    return {out.At(8, 2), out.At(9, 2), out.At(8, 3), out.At(9, 3)};
}

// The expected value of one output, worked out per channel: "a" a letter,
// "ab" the truncated average of two letters, "ab.c" that averaged with c,
// "q" the truncated quarter-sum of A, B, C and D.
inline uint16_t WindowExpect(const char* window, const std::string& what) {
    auto avg = [](uint16_t x, uint16_t y) {
        const Rgb a = Split16(x, false), b = Split16(y, false);
        return Join555({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2});
    };
    if (what == "q") {
        const uint16_t v[4] = {LetterColour555(window[5]), LetterColour555(window[6]), LetterColour555(window[9]),
                               LetterColour555(window[10])};
        Rgb sum = {0, 0, 0};
        for (uint16_t x : v)
            for (int ch = 0; ch < 3; ++ch) sum[ch] += Split16(x, false)[ch];
        return Join555({sum[0] / 4, sum[1] / 4, sum[2] / 4});
    }
    uint16_t v = LetterColour555(what[0]);
    if (what.size() >= 2) v = avg(v, LetterColour555(what[1]));
    if (what.size() == 4) v = avg(v, LetterColour555(what[3]));
    return v;
}

}  // namespace filter_test
