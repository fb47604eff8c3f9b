#pragma once
// The 2x scaling filter kernels: Scale2x, hq2x, lq2x, 2xSaI, Super2xSaI and
// SuperEagle, with the colour blends and difference tests they share. Pure
// computations over memory: the renderer converts the frame into 16-bit or
// 32-bit colour pixels, sets the format state below and calls a line kernel
// per source line with the locked surface's memory and pitch.
//
// Pixel layouts (little-endian words): 16-bit 5:6:5 (red 11-15, green 5-10,
// blue 0-4), 16-bit 5:5:5 (bit 15 zero, red 10-14, green 5-9, blue 0-4) and
// 32-bit 0x00RRGGBB.

#include <cstdint>

// Blend masks and bit count of hq2x, lq2x and the functions of this header,
// written by the renderer before a frame's first kernel call.
struct InterpFormatState {
    uint32_t rbMask;
    uint32_t gMask;
    int bitsPerPixel;  // 16 (5:6:5), 15 (5:5:5) or 32
};
extern InterpFormatState InterpFormat;
constexpr InterpFormatState kInterp565 = {0xF81F, 0x07E0, 16};
constexpr InterpFormatState kInterp555 = {0x7C1F, 0x03E0, 15};
constexpr InterpFormatState kInterp32 = {0xFF00FF, 0xFF00, 32};

// The 2xSaI family's masks: one 16-bit pattern in every 16-bit lane of a
// 64-bit word.
struct SaIMasksState {
    uint64_t colorMask;      // all but the lowest bit of each field
    uint64_t qColorMask;     // all but the two lowest bits of each field
    uint64_t qLowPixelMask;  // the two lowest bits of each field
};
extern SaIMasksState SaIMasks;
constexpr SaIMasksState kSaIMasks555 = {0x7BDE7BDE7BDE7BDEull, 0x739C739C739C739Cull,
                                        0x0C630C630C630C63ull};
constexpr SaIMasksState kSaIMasks565 = {0xF7DEF7DEF7DEF7DEull, 0xE79CE79CE79CE79Cull,
                                        0x1863186318631863ull};

// Weighted blends, named by their weights in argument order; each colour
// field is summed, shifted right (truncating) and masked.
uint16_t Interp16_1411(uint16_t a, uint16_t b, uint16_t c);  // (14a + b + c) / 16
uint16_t Interp16_211(uint16_t a, uint16_t b, uint16_t c);   // (2a + b + c) / 4
uint16_t Interp16_332(uint16_t a, uint16_t b, uint16_t c);   // (3a + 3b + 2c) / 8
uint16_t Interp16_521(uint16_t a, uint16_t b, uint16_t c);   // (5a + 2b + c) / 8
uint16_t Interp16_611(uint16_t a, uint16_t b, uint16_t c);   // (6a + b + c) / 8
uint32_t Interp32_1411(uint32_t a, uint32_t b, uint32_t c);
uint32_t Interp32_211(uint32_t a, uint32_t b, uint32_t c);
uint32_t Interp32_332(uint32_t a, uint32_t b, uint32_t c);
uint32_t Interp32_521(uint32_t a, uint32_t b, uint32_t c);
uint32_t Interp32_611(uint32_t a, uint32_t b, uint32_t c);

// 0 when two pixels look alike, 1 when they differ (luminance and two
// chrominance differences against fixed limits).
int ColorDiff16(uint16_t a, uint16_t b);
int ColorDiff32(uint32_t a, uint32_t b);

// Scale2x: one output line of 2 x count pixels from three source lines. The
// upper output line of source line y takes (y - 1, y, y + 1), the lower one
// (y + 1, y, y - 1).
void Scale2xLine16(uint16_t* dst, const uint16_t* above, const uint16_t* current,
                   const uint16_t* below, int count);
void Scale2xLine32(uint32_t* dst, const uint32_t* above, const uint32_t* current,
                   const uint32_t* below, int count);

// hq2x and lq2x: two output lines of 2 x count pixels from the lines above,
// current and below. hq2x compares pixels with ColorDiff, lq2x for equality.
void FilterHq2xLine16(uint16_t* dst0, uint16_t* dst1, const uint16_t* src0,
                      const uint16_t* src1, const uint16_t* src2, int count);
void FilterHq2xLine32(uint32_t* dst0, uint32_t* dst1, const uint32_t* src0,
                      const uint32_t* src1, const uint32_t* src2, int count);
void Lq2xLine16(uint16_t* dst0, uint16_t* dst1, const uint16_t* src0, const uint16_t* src1,
                const uint16_t* src2, int count);
void Lq2xLine32(uint32_t* dst0, uint32_t* dst1, const uint32_t* src0, const uint32_t* src1,
                const uint32_t* src2, int count);

// The 2xSaI family on 16-bit sources (5:5:5 for the 32-bit kernels). src is
// source line y, prev the previous-source buffer at the same line; both have
// srcPitch bytes per line and readable lines y - 1 to y + 3 from one pixel
// before the line to five after its end. Output lines 2y and 2y + 1 go to dst
// and dst + dstPitch. Unless fullRedraw is set, a 4-pixel block whose source
// neighbourhood equals the previous frame's is left as it was.
using SaILineKernel = void (*)(const uint8_t* src, uint8_t* prev, int srcPitch, int width,
                               uint8_t* dst, int dstPitch, int fullRedraw);
void SaI2xLine16(const uint8_t* src, uint8_t* prev, int srcPitch, int width, uint8_t* dst,
                 int dstPitch, int fullRedraw);
void SaI2xLine32(const uint8_t* src, uint8_t* prev, int srcPitch, int width, uint8_t* dst,
                 int dstPitch, int fullRedraw);
void Super2xSaILine16(const uint8_t* src, uint8_t* prev, int srcPitch, int width, uint8_t* dst,
                      int dstPitch, int fullRedraw);
void Super2xSaILine32(const uint8_t* src, uint8_t* prev, int srcPitch, int width, uint8_t* dst,
                      int dstPitch, int fullRedraw);
void SuperEagleLine16(const uint8_t* src, uint8_t* prev, int srcPitch, int width, uint8_t* dst,
                      int dstPitch, int fullRedraw);
void SuperEagleLine32(const uint8_t* src, uint8_t* prev, int srcPitch, int width, uint8_t* dst,
                      int dstPitch, int fullRedraw);
