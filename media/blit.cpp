/*
 * Turns a frame of 8-bit pixel values into 8-, 16-, 24- or 32-bit surface pixels, through colour
 * tables chosen line by line from the line's attribute. DrawFrame picks a function from
 * RendererTable by drawing mode and depth; the plain modes are instances of a few templates, while
 * the 2x filters first convert the frame and then run line kernels over it. The plain 16/24/32-bit
 * modes and the 2xSaI family use f.shadow to skip what has not changed, and the other filters use
 * the same memory for their converted frame. Its layout therefore depends on the blitter, and a
 * change of blitter needs fullRedraw.
 */
#include "media/blit.h"

#include <cstring>
#include <memory>
#include <new>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define QX_BLIT_GATHER 1
#endif

#include "core/ppu.h"
#include "media/filters.h"

namespace {

// Writes one pixel of 2, 3 or 4 bytes. The memcpy calls allow a destination that is not aligned
// for its type, and the 3-byte form stores the low byte first, so that it never touches a fourth
// byte belonging to the next pixel.
template <int Bytes>
inline void PutPixel(uint8_t* d, uint32_t v) {
    if constexpr (Bytes == 2) {
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(d, &w, 2);
    } else if constexpr (Bytes == 3) {
        d[0] = static_cast<uint8_t>(v);
        d[1] = static_cast<uint8_t>(v >> 8);
        d[2] = static_cast<uint8_t>(v >> 16);
    } else {
        std::memcpy(d, &v, 4);
    }
}

struct LineTables {
    const uint32_t* first;
    const uint32_t* dimmed;
};

// The emphasis bits of the attribute select the row and the monochrome bit selects the pair of
// tables. The dimmed table of the pair serves the second output line in the scanline modes.
LineTables TablesForLine(const ColorTables& t, uint8_t attribute) {
    const int row = attribute & kLineEmphasisMask;
    if (attribute & kLineMonochrome) return {t.monoPixel[row], t.monoDimPixel[row]};
    return {t.colorPixel[row], t.dimPixel[row]};
}

// The 16/24/32-bit family. Source pixels are compared four at a time with
// the shadow copy, so a still picture costs one comparison per group and no
// surface write; a line whose attribute changed is redrawn whole.
template <int Bytes, bool TwoLines, bool DoubleX, bool DimSecond>
void RenderShadowed(const BlitFrame& f, const BlitSurface& s, int fullRedraw) {
    for (int y = 0; y < kScreenLines; ++y) {
        const uint8_t a = f.lineAttributes[y];
        uint8_t* record = f.shadow + y * kShadowRecordBytes;
        // Pixel values alone cannot reveal a change of emphasis or monochrome, since these change
        // the colours and not the values. The attribute kept in byte 0 of the record catches that
        // case and forces the whole line.
        const bool dirty = fullRedraw || record[0] != a;
        if (dirty) record[0] = a;
        const LineTables lt = TablesForLine(*f.tables, a);
        const uint32_t* second = DimSecond ? lt.dimmed : lt.first;
        const uint8_t* src = f.screen + y * kScreenPitch;
        uint8_t* out0 = s.bits + static_cast<intptr_t>(TwoLines ? 2 * y : y) * s.pitch;
        uint8_t* out1 = out0 + s.pitch;
        uint8_t* shadowPixels = record + 4;
        for (int x = 0; x < kScreenWidth; x += 4) {
            // Skipping a group is right only while the surface still holds what the previous call
            // drew. After the surface has lost its contents, or the colour tables have changed,
            // the caller has to pass fullRedraw.
            if (!dirty && std::memcmp(src + x, shadowPixels + x, 4) == 0) continue;
            std::memcpy(shadowPixels + x, src + x, 4);
            for (int k = x; k < x + 4; ++k) {
                const uint8_t p = src[k];
                const uint32_t v = lt.first[p];
                if constexpr (DoubleX) {
                    PutPixel<Bytes>(out0 + (2 * k) * Bytes, v);
                    PutPixel<Bytes>(out0 + (2 * k + 1) * Bytes, v);
                    if constexpr (TwoLines) {
                        const uint32_t w = second[p];
                        PutPixel<Bytes>(out1 + (2 * k) * Bytes, w);
                        PutPixel<Bytes>(out1 + (2 * k + 1) * Bytes, w);
                    }
                } else {
                    PutPixel<Bytes>(out0 + k * Bytes, v);
                    if constexpr (TwoLines) PutPixel<Bytes>(out1 + k * Bytes, second[p]);
                }
            }
        }
    }
}

// 8-bit screens show palette entries 64 + p (normal) and 128 + p (dimmed);
// there is nothing to compare, so every frame is drawn whole.
template <bool TwoLines, bool DoubleX, bool DimSecond>
void Render8(const BlitFrame& f, const BlitSurface& s, int) {
    for (int y = 0; y < kScreenLines; ++y) {
        const uint8_t* src = f.screen + y * kScreenPitch;
        uint8_t* out0 = s.bits + static_cast<intptr_t>(TwoLines ? 2 * y : y) * s.pitch;
        uint8_t* out1 = out0 + s.pitch;
        for (int x = 0; x < kScreenWidth; ++x) {
            // Source value 5 gives palette entry 69 on the first line and, with dimming, 133 on
            // the second. CDirectDraw::Render fills these entries before it draws, so the two
            // numberings must stay in step.
            const uint8_t first = static_cast<uint8_t>(64 + src[x]);
            const uint8_t second = static_cast<uint8_t>((DimSecond ? 128 : 64) + src[x]);
            if constexpr (DoubleX) {
                out0[2 * x] = out0[2 * x + 1] = first;
                if constexpr (TwoLines) out1[2 * x] = out1[2 * x + 1] = second;
            } else {
                out0[x] = first;
                if constexpr (TwoLines) out1[x] = second;
            }
        }
    }
}

#ifdef QX_BLIT_GATHER
// The plain 32-bit blitter with the processor's gather loads: eight pixels
// of a line drawn whole, or a changed group of four, looked up in one
// instruction. The same groups of four are compared, copied and drawn as
// in RenderShadowed. Few enough values live at once that none goes to the
// stack (64-bit Windows does not align stack slots for 256-bit values).
__attribute__((target("avx2"))) void RenderNormal32Gather(const BlitFrame& f, const BlitSurface& s,
                                                           int fullRedraw) {
    for (int y = 0; y < kScreenLines; ++y) {
        const uint8_t a = f.lineAttributes[y];
        uint8_t* record = f.shadow + y * kShadowRecordBytes;
        const bool dirty = fullRedraw || record[0] != a;
        if (dirty) record[0] = a;
        // The gather intrinsics take a pointer to int; the table's 32-bit values pass through with
        // their bits unchanged.
        const int* table = reinterpret_cast<const int*>(TablesForLine(*f.tables, a).first);
        const uint8_t* src = f.screen + y * kScreenPitch;
        uint8_t* out = s.bits + static_cast<intptr_t>(y) * s.pitch;
        uint8_t* shadowPixels = record + 4;
        if (dirty) {
            // The shadow line is refreshed in one copy before drawing, so that the next frame can
            // compare against it by groups of four.
            std::memcpy(shadowPixels, src, kScreenWidth);
            for (int x = 0; x < kScreenWidth; x += 8) {
                // Eight source bytes are widened to eight 32-bit indices. The gather scales them
                // by 4, the size of a table entry, so source value 5 reads the entry 20 bytes into
                // the table.
                const __m256i indices =
                    _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + x)));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x * 4),
                                    _mm256_i32gather_epi32(table, indices, 4));
            }
            continue;
        }
        for (int x = 0; x < kScreenWidth; x += 4) {
            int group, before;
            std::memcpy(&group, src + x, 4);
            std::memcpy(&before, shadowPixels + x, 4);
            // The four bytes are compared as one integer. Their byte order does not matter,
            // because both sides were loaded the same way.
            if (group == before) continue;
            std::memcpy(shadowPixels + x, &group, 4);
            const __m128i indices = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(group));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), _mm_i32gather_epi32(table, indices, 4));
        }
    }
}

bool ProcessorGathers() {
    // The static local runs the processor check on the first call and keeps the answer for later
    // frames.
    static const bool gathers = __builtin_cpu_supports("avx2");
    return gathers;
}
#endif

// Converts the frame at its original size for the filters to start from. No shadow is consulted,
// so the output is complete after each call, and a line's emphasis and monochrome bits are already
// worked into the values the kernels see.
template <typename Out>
void ConvertFrame(const BlitFrame& f, uint8_t* out, int linePitch, bool use555) {
    for (int y = 0; y < kScreenLines; ++y) {
        const uint8_t a = f.lineAttributes[y];
        const int row = a & kLineEmphasisMask;
        const bool mono = (a & kLineMonochrome) != 0;
        const uint32_t* table = use555 ? (mono ? f.tables->mono555[row] : f.tables->color555[row])
                                       : (mono ? f.tables->monoPixel[row] : f.tables->colorPixel[row]);
        const uint8_t* src = f.screen + y * kScreenPitch;
        uint8_t* line = out + static_cast<intptr_t>(y) * linePitch;
        for (int x = 0; x < kScreenWidth; ++x) {
            // For a 16-bit Out the cast keeps the low half of the 32-bit table entry, which is
            // where a 16-bit screen value lies.
            const Out v = static_cast<Out>(table[src[x]]);
            std::memcpy(line + x * sizeof(Out), &v, sizeof(Out));
        }
    }
}

}  // namespace

void RenderNormal8(const BlitFrame& f, const BlitSurface& s, int r) { Render8<false, false, false>(f, s, r); }
void RenderScanline8(const BlitFrame& f, const BlitSurface& s, int r) { Render8<true, false, true>(f, s, r); }
void RenderDouble8(const BlitFrame& f, const BlitSurface& s, int r) { Render8<true, true, false>(f, s, r); }
void RenderDoubleScanline8(const BlitFrame& f, const BlitSurface& s, int r) { Render8<true, true, true>(f, s, r); }

void RenderNormal16(const BlitFrame& f, const BlitSurface& s, int r) { RenderShadowed<2, false, false, false>(f, s, r); }
void RenderNormal24(const BlitFrame& f, const BlitSurface& s, int r) { RenderShadowed<3, false, false, false>(f, s, r); }
void RenderNormal32(const BlitFrame& f, const BlitSurface& s, int r) {
#ifdef QX_BLIT_GATHER
    // The choice between the two versions can be made per call because both keep the shadow
    // records in the same form.
    if (ProcessorGathers()) return RenderNormal32Gather(f, s, r);
#endif
    RenderNormal32Portable(f, s, r);
}
void RenderNormal32Portable(const BlitFrame& f, const BlitSurface& s, int r) { RenderShadowed<4, false, false, false>(f, s, r); }
bool RenderNormal32Gathers() {
#ifdef QX_BLIT_GATHER
    return ProcessorGathers();
#else
    return false;
#endif
}
void RenderScanline16(const BlitFrame& f, const BlitSurface& s, int r) { RenderShadowed<2, true, false, true>(f, s, r); }
void RenderScanline24(const BlitFrame& f, const BlitSurface& s, int r) { RenderShadowed<3, true, false, true>(f, s, r); }
void RenderScanline32(const BlitFrame& f, const BlitSurface& s, int r) { RenderShadowed<4, true, false, true>(f, s, r); }
void RenderDouble16(const BlitFrame& f, const BlitSurface& s, int r) { RenderShadowed<2, true, true, false>(f, s, r); }
void RenderDouble24(const BlitFrame& f, const BlitSurface& s, int r) { RenderShadowed<3, true, true, false>(f, s, r); }
void RenderDouble32(const BlitFrame& f, const BlitSurface& s, int r) { RenderShadowed<4, true, true, false>(f, s, r); }
void RenderDoubleScanline16(const BlitFrame& f, const BlitSurface& s, int r) { RenderShadowed<2, true, true, true>(f, s, r); }
void RenderDoubleScanline24(const BlitFrame& f, const BlitSurface& s, int r) { RenderShadowed<3, true, true, true>(f, s, r); }
void RenderDoubleScanline32(const BlitFrame& f, const BlitSurface& s, int r) { RenderShadowed<4, true, true, true>(f, s, r); }

// Rows 4-9 are the 2x filters; they act only on 16- and 32-bit screens, the
// other depths get the plain doubled picture.
const Blitter RendererTable[kRendererRows][4] = {
    {RenderNormal8, RenderNormal16, RenderNormal24, RenderNormal32},
    {RenderScanline8, RenderScanline16, RenderScanline24, RenderScanline32},
    {RenderDouble8, RenderDouble16, RenderDouble24, RenderDouble32},
    {RenderDoubleScanline8, RenderDoubleScanline16, RenderDoubleScanline24, RenderDoubleScanline32},
    {RenderDouble8, Render2xSaI16, RenderDouble24, Render2xSaI32},
    {RenderDouble8, RenderSuper2xSaI16, RenderDouble24, RenderSuper2xSaI32},
    {RenderDouble8, RenderSuperEagle16, RenderDouble24, RenderSuperEagle32},
    {RenderDouble8, RenderScale2x16, RenderDouble24, RenderScale2x32},
    {RenderDouble8, RenderHq2x16, RenderDouble24, RenderHq2x32},
    {RenderDouble8, RenderLq2x16, RenderDouble24, RenderLq2x32},
};

// The numbers returned are column indices of RendererTable and must follow its order of depths.
int RendererColumn(int bitCount) {
    switch (bitCount) {
        case 8: return 0;
        case 16: return 1;
        case 24: return 2;
        case 32: return 3;
        default: return -1;
    }
}

// A filter takes precedence over double size and scanlines: filter 1 gives row 4 and filter 6 row
// 9, whatever the other two settings are. Without MMX the same filter setting is passed over, and
// doubleSize with scanlineMode then gives row 3.
int RendererRow(int graphicsFilter, int hasMmx, int doubleSize, int scanlineMode) {
    if (graphicsFilter >= 1 && graphicsFilter <= 6 && hasMmx) return 3 + graphicsFilter;
    if (doubleSize) return scanlineMode ? 3 : 2;
    return scanlineMode ? 1 : 0;
}

bool DrawFrame(int row, int bitCount, const BlitFrame& frame, const BlitSurface& surface,
               int fullRedraw) {
    const int column = RendererColumn(bitCount);
    // Both indices are checked before the table is read, so a row outside 0-9 also returns false
    // with nothing drawn.
    if (column < 0 || row < 0 || row >= kRendererRows) return false;
    RendererTable[row][column](frame, surface, fullRedraw);
    return true;
}

void ConvertFrame16(const BlitFrame& frame, uint8_t* out) { ConvertFrame<uint16_t>(frame, out, 512, false); }
void ConvertFrame555(const BlitFrame& frame, uint8_t* out) { ConvertFrame<uint16_t>(frame, out, 512, true); }
void ConvertFrame32(const BlitFrame& frame, uint8_t* out) { ConvertFrame<uint32_t>(frame, out, 1024, false); }

// ---------------------------------------------------------------- 2x filters

namespace {

constexpr uint32_t kGreenMask555 = 0x03E0;

bool Is555(const BlitSurface& s) { return s.greenMask == kGreenMask555; }

// The 2xSaI family reads one line above and two below each source line, and
// a few pixels past the line ends: the per-frame copy has two spare lines
// before the picture and four after it, which repeat the edge lines so that
// nothing undefined reaches the screen.
constexpr int kSaIPitch = 512;
constexpr int kSaISpareBefore = 2;
constexpr int kSaISpareAfter = 4;
// With 240 source lines this is (2 + 240 + 4) * 512 = 125,952 bytes.
constexpr int kSaIBufferBytes = (kSaISpareBefore + kScreenLines + kSaISpareAfter) * kSaIPitch;

template <SaILineKernel Kernel, bool Out32>
void RenderSaI(const BlitFrame& f, const BlitSurface& s, int fullRedraw) {
    // The copy gets its own buffer because f.shadow holds what the kernels remember of the
    // previous frame. If the allocation fails, this frame is left undrawn and no exception leaves
    // the blitter.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kSaIBufferBytes]);
    if (!buffer) return;
    uint8_t* picture = buffer.get() + kSaISpareBefore * kSaIPitch;
    // The 32-bit kernels take 5:5:5 and widen it themselves.
    if (Out32)
        ConvertFrame555(f, picture);
    else
        ConvertFrame16(f, picture);
    // The spare lines are filled after the conversion, since they are copies of the first and last
    // converted lines.
    for (int k = 1; k <= kSaISpareBefore; ++k) std::memcpy(picture - k * kSaIPitch, picture, kSaIPitch);
    const uint8_t* last = picture + (kScreenLines - 1) * kSaIPitch;
    for (int k = 0; k < kSaISpareAfter; ++k)
        std::memcpy(picture + (kScreenLines + k) * kSaIPitch, last, kSaIPitch);
    // SaIMasks is shared by the kernels and must be set before the first line. It has to match the
    // format of the converted pixels: 5:5:5 for 32-bit output, otherwise the surface's own 16-bit
    // format. Being global, it rules out two such renders in different formats at the same time.
    SaIMasks = (Out32 || Is555(s)) ? kSaIMasks555 : kSaIMasks565;
    // Here the shadow area is divided into 512-byte lines, not the 260-byte records of the plain
    // blitters, so what one family left there means nothing to the other.
    for (int y = 0; y < kScreenLines; ++y)
        Kernel(picture + y * kSaIPitch, f.shadow + y * kSaIPitch, kSaIPitch, kScreenWidth,
               s.bits + static_cast<intptr_t>(2 * y) * s.pitch, s.pitch, fullRedraw);
}

// Scale2x, hq2x and lq2x convert the frame into the scratch area. Output line
// 2y + 1 lies one pitch (rounded down to whole pixels) below line 2y.
template <typename Pixel>
Pixel* ConvertForFilter(const BlitFrame& f) {
    // Overwrites the shadow records with pixels. The largest case, 240 lines of 1,024 bytes, takes
    // 245,760 bytes, which fits the 249,856 bytes of the scratch buffer from kScratchShadowOffset
    // on.
    if constexpr (sizeof(Pixel) == 2)
        ConvertFrame16(f, f.shadow);
    else
        ConvertFrame32(f, f.shadow);
    return reinterpret_cast<Pixel*>(f.shadow);
}

template <typename Pixel>
Pixel* OutputLine(const BlitSurface& s, int line) {
    return reinterpret_cast<Pixel*>(s.bits + static_cast<intptr_t>(line) * s.pitch);
}

template <typename Pixel>
Pixel* LineBelow(Pixel* line, const BlitSurface& s) {
    // Rounding keeps the pointer aligned for Pixel when the pitch is not a multiple of its size:
    // with 4-byte pixels a pitch of 1,030 gives a step of 1,028.
    const int step = s.pitch & ~static_cast<int>(sizeof(Pixel) - 1);
    return reinterpret_cast<Pixel*>(reinterpret_cast<uint8_t*>(line) + step);
}

// Source line y of the converted frame with its neighbours; the first and
// last lines stand in for the missing ones.
template <typename Pixel>
struct SourceLines {
    const Pixel* above;
    const Pixel* current;
    const Pixel* below;
    // Lines are taken as kScreenWidth pixels apart, which matches the 512 and 1,024 bytes that the
    // converters use. For y = 0 above equals current, and on the last line below equals current.
    SourceLines(const Pixel* src, int y)
        : above(src + (y > 0 ? y - 1 : 0) * kScreenWidth),
          current(src + y * kScreenWidth),
          below(src + (y < kScreenLines - 1 ? y + 1 : y) * kScreenWidth) {}
};

template <typename Pixel>
void RenderScale2x(const BlitFrame& f, const BlitSurface& s) {
    const Pixel* src = ConvertForFilter<Pixel>(f);
    for (int y = 0; y < kScreenLines; ++y) {
        const SourceLines<Pixel> l(src, y);
        Pixel* out0 = OutputLine<Pixel>(s, 2 * y);
        if constexpr (sizeof(Pixel) == 2) {
            Scale2xLine16(out0, l.above, l.current, l.below, kScreenWidth);
            // Swapping above and below makes the same kernel produce the lower of the two output
            // lines, as the mirror image of the upper one.
            Scale2xLine16(LineBelow(out0, s), l.below, l.current, l.above, kScreenWidth);
        } else {
            Scale2xLine32(out0, l.above, l.current, l.below, kScreenWidth);
            Scale2xLine32(LineBelow(out0, s), l.below, l.current, l.above, kScreenWidth);
        }
    }
}

// Unlike the Scale2x kernels, these write both output lines in one call: two outputs, then the
// lines above, current and below, then the width.
template <typename Pixel>
using RuleLineKernel = void (*)(Pixel*, Pixel*, const Pixel*, const Pixel*, const Pixel*, int);

template <typename Pixel, RuleLineKernel<Pixel> Kernel>
void RenderRuleFilter(const BlitFrame& f, const BlitSurface& s) {
    // InterpFormat is a global that tells the kernels how colour channels lie within a pixel, so
    // it is set before the first Kernel call and must agree with the format ConvertForFilter
    // writes.
    if constexpr (sizeof(Pixel) == 2)
        InterpFormat = Is555(s) ? kInterp555 : kInterp565;
    else
        InterpFormat = kInterp32;
    const Pixel* src = ConvertForFilter<Pixel>(f);
    for (int y = 0; y < kScreenLines; ++y) {
        const SourceLines<Pixel> l(src, y);
        Pixel* out0 = OutputLine<Pixel>(s, 2 * y);
        Kernel(out0, LineBelow(out0, s), l.above, l.current, l.below, kScreenWidth);
    }
}

}  // namespace

// The second template argument has to agree with the kernel: true selects 5:5:5 input for the
// kernels that write 32-bit pixels, false the surface's own format for those that write 16-bit
// pixels.
void Render2xSaI16(const BlitFrame& f, const BlitSurface& s, int r) { RenderSaI<SaI2xLine16, false>(f, s, r); }
void Render2xSaI32(const BlitFrame& f, const BlitSurface& s, int r) { RenderSaI<SaI2xLine32, true>(f, s, r); }
void RenderSuper2xSaI16(const BlitFrame& f, const BlitSurface& s, int r) { RenderSaI<Super2xSaILine16, false>(f, s, r); }
void RenderSuper2xSaI32(const BlitFrame& f, const BlitSurface& s, int r) { RenderSaI<Super2xSaILine32, true>(f, s, r); }
void RenderSuperEagle16(const BlitFrame& f, const BlitSurface& s, int r) { RenderSaI<SuperEagleLine16, false>(f, s, r); }
void RenderSuperEagle32(const BlitFrame& f, const BlitSurface& s, int r) { RenderSaI<SuperEagleLine32, true>(f, s, r); }
void RenderScale2x16(const BlitFrame& f, const BlitSurface& s, int) { RenderScale2x<uint16_t>(f, s); }
void RenderScale2x32(const BlitFrame& f, const BlitSurface& s, int) { RenderScale2x<uint32_t>(f, s); }
void RenderHq2x16(const BlitFrame& f, const BlitSurface& s, int) { RenderRuleFilter<uint16_t, FilterHq2xLine16>(f, s); }
void RenderHq2x32(const BlitFrame& f, const BlitSurface& s, int) { RenderRuleFilter<uint32_t, FilterHq2xLine32>(f, s); }
void RenderLq2x16(const BlitFrame& f, const BlitSurface& s, int) { RenderRuleFilter<uint16_t, Lq2xLine16>(f, s); }
void RenderLq2x32(const BlitFrame& f, const BlitSurface& s, int) { RenderRuleFilter<uint32_t, Lq2xLine32>(f, s); }
