// Scale2x: each source pixel E becomes two pixels of one output line, taken
// from its left or right neighbour where the line given as "above" continues
// an edge through it, else E itself.
#include "media/filters.h"

namespace {

template <typename Pixel>
void Scale2xLine(Pixel* dst, const Pixel* above, const Pixel* current, const Pixel* below, int count) {
    for (int x = 0; x < count; ++x) {
        const Pixel b = above[x];
        const Pixel h = below[x];
        const Pixel e = current[x];
        // Beyond the ends of the line the neighbour is black (0), not a copy
        // of the edge pixel.
        const Pixel d = x > 0 ? current[x - 1] : Pixel(0);
        const Pixel f = x + 1 < count ? current[x + 1] : Pixel(0);
        dst[2 * x] = (b == d && b != f && d != h) ? d : e;
        dst[2 * x + 1] = (b == f && b != d && f != h) ? f : e;
    }
}

}  // namespace

void Scale2xLine16(uint16_t* dst, const uint16_t* above, const uint16_t* current,
                   const uint16_t* below, int count) {
    Scale2xLine(dst, above, current, below, count);
}

void Scale2xLine32(uint32_t* dst, const uint32_t* above, const uint32_t* current,
                   const uint32_t* below, int count) {
    Scale2xLine(dst, above, current, below, count);
}
