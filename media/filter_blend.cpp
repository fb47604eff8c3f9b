// Colour blends and difference tests of hq2x and lq2x, and the process-wide
// format state of every kernel.
#include "media/filter_blend_inl.h"
#include "media/filters.h"

// Blend16 and ColorDiff16 read this on each call, so it must match the pixel format before a
// 16-bit kernel runs. The 32-bit functions here ignore it.
InterpFormatState InterpFormat = kInterp565;
SaIMasksState SaIMasks = kSaIMasks565;

using filter_detail::Blend;

namespace {

// The three weights must add up to 1 << Shift, or a flat area would change its brightness: 14 + 1
// + 1 = 16 goes with a shift of 4.
template <uint32_t Wa, uint32_t Wb, uint32_t Wc, int Shift>
inline uint16_t Blend16(uint16_t a, uint16_t b, uint16_t c) {
    return static_cast<uint16_t>(Blend<Wa, Wb, Wc, Shift>(a, b, c, InterpFormat.rbMask, InterpFormat.gMask));
}

// Red and blue share one mask and green has its own; the top byte is in neither.
template <uint32_t Wa, uint32_t Wb, uint32_t Wc, int Shift>
inline uint32_t Blend32(uint32_t a, uint32_t b, uint32_t c) {
    return Blend<Wa, Wb, Wc, Shift>(a, b, c, 0xFF00FF, 0xFF00);
}

}  // namespace

uint16_t Interp16_1411(uint16_t a, uint16_t b, uint16_t c) { return Blend16<14, 1, 1, 4>(a, b, c); }
uint16_t Interp16_211(uint16_t a, uint16_t b, uint16_t c) { return Blend16<2, 1, 1, 2>(a, b, c); }
uint16_t Interp16_332(uint16_t a, uint16_t b, uint16_t c) { return Blend16<3, 3, 2, 3>(a, b, c); }
// For channel values 16, 8 and 0 this gives (5 * 16 + 2 * 8 + 0) >> 3 = 12.
uint16_t Interp16_521(uint16_t a, uint16_t b, uint16_t c) { return Blend16<5, 2, 1, 3>(a, b, c); }
uint16_t Interp16_611(uint16_t a, uint16_t b, uint16_t c) { return Blend16<6, 1, 1, 3>(a, b, c); }
uint32_t Interp32_1411(uint32_t a, uint32_t b, uint32_t c) { return Blend32<14, 1, 1, 4>(a, b, c); }
uint32_t Interp32_211(uint32_t a, uint32_t b, uint32_t c) { return Blend32<2, 1, 1, 2>(a, b, c); }
uint32_t Interp32_332(uint32_t a, uint32_t b, uint32_t c) { return Blend32<3, 3, 2, 3>(a, b, c); }
uint32_t Interp32_521(uint32_t a, uint32_t b, uint32_t c) { return Blend32<5, 2, 1, 3>(a, b, c); }
uint32_t Interp32_611(uint32_t a, uint32_t b, uint32_t c) { return Blend32<6, 1, 1, 3>(a, b, c); }

// Any depth other than 16 selects the second 16-bit layout.
int ColorDiff16(uint16_t a, uint16_t b) {
    return filter_detail::Diff16(a, b, InterpFormat.bitsPerPixel == 16);
}

int ColorDiff32(uint32_t a, uint32_t b) { return filter_detail::Diff32(a, b); }
