#pragma once
// The blend and difference arithmetic shared by the named blend functions
// and the hq2x and lq2x kernels, which inline it with their masks loaded once
// per line.

#include <cstdint>
#include <cstdlib>

namespace filter_detail {

// Red-and-blue and green are summed apart so that no field carries into the
// next; the sums stay far below 32 bits for every layout. Truncating: nothing
// is added before the shift.
template <uint32_t Wa, uint32_t Wb, uint32_t Wc, int Shift>
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t c, uint32_t rb, uint32_t g) {
    const uint32_t sumRb = Wa * (a & rb) + Wb * (b & rb) + Wc * (c & rb);
    const uint32_t sumG = Wa * (a & g) + Wb * (b & g) + Wc * (c & g);
    return ((sumRb >> Shift) & rb) | ((sumG >> Shift) & g);
}

// Differences already scaled to 8 bits per component.
inline int YuvDiffer(int dr, int dg, int db) {
    const int y = dr + dg + db;
    const int u = dr - db;
    const int v = 2 * dg - dr - db;
    return (std::abs(y) > 192 || std::abs(u) > 28 || std::abs(v) > 48) ? 1 : 0;
}

inline int Diff16(uint32_t a, uint32_t b, bool green6) {
    if (a == b) return 0;
    if (green6) {
        return YuvDiffer((static_cast<int>(a >> 11) - static_cast<int>(b >> 11)) * 8,
                         (static_cast<int>((a >> 5) & 63) - static_cast<int>((b >> 5) & 63)) * 4,
                         (static_cast<int>(a & 31) - static_cast<int>(b & 31)) * 8);
    }
    return YuvDiffer((static_cast<int>((a >> 10) & 31) - static_cast<int>((b >> 10) & 31)) * 8,
                     (static_cast<int>((a >> 5) & 31) - static_cast<int>((b >> 5) & 31)) * 8,
                     (static_cast<int>(a & 31) - static_cast<int>(b & 31)) * 8);
}

// Pixels agreeing in the top five bits of every channel are alike.
inline int Diff32(uint32_t a, uint32_t b) {
    if (((a ^ b) & 0xF8F8F8) == 0) return 0;
    return YuvDiffer(static_cast<int>((a >> 16) & 255) - static_cast<int>((b >> 16) & 255),
                     static_cast<int>((a >> 8) & 255) - static_cast<int>((b >> 8) & 255),
                     static_cast<int>(a & 255) - static_cast<int>(b & 255));
}

}  // namespace filter_detail
