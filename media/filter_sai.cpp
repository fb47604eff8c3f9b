// 2xSaI, Super2xSaI and SuperEagle on 16-bit sources, four source pixels per
// step, with the skip of steps whose neighbourhood did not change since the
// previous frame.
#include <cstring>

#include "media/filters.h"

namespace {

// Neighbourhood of source pixel A (column c, line y):
//   line y-1:  I E F J      (columns c-1, c, c+1, c+2)
//   line y:    G A B K
//   line y+1:  H C D L
//   line y+2:  M N O P
struct Window {
    // The filters build their output from the block A B C D alone; the twelve pixels around it
    // serve to detect edges.
    uint16_t I, E, F, J, G, A, B, K, H, C, D, L, M, N, O, P;
};

struct Quad {
    uint16_t ul, ur, ll, lr;
};

class Blends {
public:
    // The averages depend on these masks: colorMask has to leave out the lowest bit of each field,
    // qColorMask the lowest two, and qLowPixelMask has to hold just those two.
    explicit Blends(const SaIMasksState& m)
        : color_(static_cast<uint16_t>(m.colorMask)),
          qColor_(static_cast<uint16_t>(m.qColorMask)),
          qLow_(static_cast<uint16_t>(m.qLowPixelMask)) {}

    // The field-wise average, truncated.
    uint16_t Avg(uint16_t a, uint16_t b) const {
        // Shared bits plus half of the differing ones. Fields 10 and 7 give 2 + (12 >> 1) = 8;
        // masking 13 down to 12 keeps the lowest bit from sliding into the field below.
        return static_cast<uint16_t>((a & b) + (((a ^ b) & color_) >> 1));
    }
    // The two low bits are summed apart from the quarters so that their carry is not lost: fields
    // 7, 6, 5 and 3 give 3 + (9 >> 2) = 5. The last mask removes bits that slid in from the field
    // above.
    uint16_t Quad4(uint16_t a, uint16_t b, uint16_t c, uint16_t d) const {
        const uint32_t high = ((a & qColor_) >> 2) + ((b & qColor_) >> 2) + ((c & qColor_) >> 2) +
                              ((d & qColor_) >> 2);
        const uint32_t low = (((a & qLow_) + (b & qLow_) + (c & qLow_) + (d & qLow_)) >> 2) & qLow_;
        return static_cast<uint16_t>(high + low);
    }

private:
    uint16_t color_, qColor_, qLow_;
};

// The diagonal classes of the 2x2 block A B / C D.
struct Diagonals {
    bool da;    // A = D, B differs from C
    bool db;    // B = C, A differs from D
    bool same;  // A = B = C = D
    bool x;     // A = D and B = C, two colours
    int vote;   // only meaningful where x holds
};

int PairScore(uint16_t p, uint16_t q, uint16_t a, uint16_t b) {
    if (p == a && q == a) return -1;
    if (p == b && q == b) return 1;
    return 0;
}

// At most one of the four flags is set; none is when A differs from D and B from C.
Diagonals Classify(const Window& w) {
    Diagonals d;
    d.da = w.A == w.D && w.B != w.C;
    d.db = w.B == w.C && w.A != w.D;
    d.same = w.A == w.D && w.B == w.C && w.A == w.B;
    d.x = w.A == w.D && w.B == w.C && w.A != w.B;
    // Each pair holds two outer neighbours of one block pixel. A positive vote means that B's
    // colour dominates the surroundings, so A is taken as the line to keep. Three pairs of B and
    // one of A give 3 - 1 = 2; a tie gives 0.
    d.vote = d.x ? PairScore(w.E, w.G, w.A, w.B) + PairScore(w.F, w.K, w.A, w.B) +
                       PairScore(w.H, w.N, w.A, w.B) + PairScore(w.L, w.O, w.A, w.B)
                 : 0;
    return d;
}

struct SaI2x {
    static Quad Compute(const Window& w, const Blends& m) {
        const Diagonals d = Classify(w);
        Quad q;
        q.ul = w.A;
        // A stays sharp where its colour follows a slanted edge, E-A-D beside B-L, or the same
        // flipped top to bottom. The branch for B is the left-right mirror of this test.
        if ((w.A == w.D && w.A == w.E && w.B == w.L && w.B != w.C) ||
            (w.A == w.C && w.A == w.F && w.B == w.J && w.B != w.E))
            q.ur = w.A;
        else if ((w.B == w.C && w.B == w.F && w.A == w.H && w.A != w.D) ||
                 (w.B == w.D && w.B == w.E && w.A == w.I && w.A != w.F))
            q.ur = w.B;
        else
            q.ur = m.Avg(w.A, w.B);
        // The test for ur transposed: C stands for B, G for E, H for F, O for L and M for J.
        if ((w.A == w.D && w.A == w.G && w.C == w.O && w.C != w.B) ||
            (w.A == w.H && w.A == w.B && w.C == w.M && w.C != w.G))
            q.ll = w.A;
        else if ((w.C == w.B && w.C == w.H && w.A == w.F && w.A != w.D) ||
                 (w.C == w.D && w.C == w.G && w.A == w.I && w.A != w.H))
            q.ll = w.C;
        else
            q.ll = m.Avg(w.A, w.C);
        // When neither diagonal matches, or the vote is tied, all four pixels are averaged.
        if (d.da || d.same || (d.x && d.vote > 0))
            q.lr = w.A;
        else if (d.db || (d.x && d.vote < 0))
            q.lr = w.B;
        else
            q.lr = m.Quad4(w.A, w.B, w.C, w.D);
        return q;
    }
};

struct Super2xSaI {
    static Quad Compute(const Window& w, const Blends& m) {
        const Diagonals d = Classify(w);
        // sa and sb cannot both hold; both are false when neither diagonal matches or the vote is
        // tied.
        const bool sa = d.da || d.same || (d.x && d.vote > 0);
        const bool sb = d.db || (d.x && d.vote < 0);
        Quad q;
        q.ul = ((sb && w.H == w.C && w.C != w.F) || (w.G == w.C && w.D == w.C && w.H != w.A && w.C != w.I))
                   ? m.Avg(w.A, w.C)
                   : w.A;
        q.ll = ((sa && w.G == w.A && w.O != w.A) || (w.B == w.A && w.H == w.A && w.C != w.G && w.M != w.A))
                   ? m.Avg(w.A, w.C)
                   : w.C;
        // Averaging twice weights B three to one: fields 4 and 12 give 8, then 10.
        if (w.B == w.D && w.B == w.E && w.A != w.F && w.B != w.I)
            q.ur = m.Avg(m.Avg(w.A, w.B), w.B);
        else if (w.A == w.C && w.A == w.F && w.E != w.B && w.A != w.J)
            q.ur = m.Avg(m.Avg(w.A, w.B), w.A);
        else if (sa)
            q.ur = w.A;
        else if (sb)
            q.ur = w.B;
        else
            q.ur = m.Avg(w.A, w.B);
        if (w.B == w.D && w.D == w.N && w.C != w.O && w.D != w.M)
            q.lr = m.Avg(m.Avg(w.C, w.D), w.D);
        else if (w.A == w.C && w.C == w.O && w.N != w.D && w.C != w.P)
            q.lr = m.Avg(m.Avg(w.C, w.D), w.C);
        else if (sa)
            q.lr = w.D;
        else if (sb)
            q.lr = w.C;
        else
            q.lr = m.Avg(w.C, w.D);
        return q;
    }
};

struct SuperEagle {
    static Quad Compute(const Window& w, const Blends& m) {
        const Diagonals d = Classify(w);
        // Unlike sa in Super2xSaI, this leaves out a block of one colour, which falls to v and is
        // copied unblended.
        const bool ea = d.da || (d.x && d.vote > 0);
        const bool eb = d.db || (d.x && d.vote < 0);
        const bool strongA = d.da && ((w.L == w.A && w.G == w.A) || (w.O == w.A && w.E == w.A));
        const bool strongB = d.db && ((w.H == w.B && w.K == w.B) || (w.N == w.B && w.F == w.B));
        const bool v = (w.A == w.C || w.B == w.D) && !ea && !eb;
        const uint16_t ab = m.Avg(w.A, w.B);
        const uint16_t cd = m.Avg(w.C, w.D);
        Quad q;
        if (v || ea) {
            q.ul = w.A;
            q.lr = w.D;
        } else if (eb) {
            // Where the winning colour continues outside the block, the blended corners lean three
            // to one towards it.
            q.ul = strongB ? m.Avg(ab, w.B) : ab;
            q.lr = strongB ? m.Avg(cd, w.C) : cd;
        } else {
            q.ul = m.Avg(ab, w.A);
            q.lr = m.Avg(cd, w.D);
        }
        if (v || eb) {
            q.ur = w.B;
            q.ll = w.C;
        } else if (ea) {
            q.ur = strongA ? m.Avg(ab, w.A) : ab;
            q.ll = strongA ? m.Avg(cd, w.D) : cd;
        } else {
            q.ur = m.Avg(ab, w.B);
            q.ll = m.Avg(cd, w.C);
        }
        return q;
    }
};

inline uint16_t Load(const uint8_t* line, int column) {
    uint16_t v;
    std::memcpy(&v, line + 2 * column, 2);
    return v;
}

// 32-bit output: every 5:5:5 field at the top of its byte.
inline uint32_t Expand555(uint16_t p) {
    // Full white 0x7FFF becomes 0xF8F8F8, as the low three bits of each byte stay 0; bit 15 is
    // dropped.
    return ((p >> 10 & 31u) << 19) | ((p >> 5 & 31u) << 11) | ((p & 31u) << 3);
}

template <typename Out>
inline void Store(uint8_t* line, int column, uint16_t p) {
    if constexpr (sizeof(Out) == 2) {
        std::memcpy(line + 2 * column, &p, 2);
    } else {
        const uint32_t v = Expand555(p);
        std::memcpy(line + 4 * column, &v, 4);
    }
}

// Windows reach one line above and two below, one column left and two right, so src needs that
// border. Pitches are in bytes.
template <typename Filter, typename Out>
void SaILine(const uint8_t* src, uint8_t* prev, int srcPitch, int width, uint8_t* dst, int dstPitch,
             int fullRedraw) {
    const Blends m(SaIMasks);
    const uint8_t* line[4] = {src - srcPitch, src, src + srcPitch, src + 2 * srcPitch};
    uint8_t* out0 = dst;
    uint8_t* out1 = dst + dstPitch;
    // A width that is not a multiple of 4 is rounded up: 6 draws 8 columns, which the buffers must
    // have room for.
    for (int x = 0; x < width; x += 4) {
        // Source lines y-1..y+2 against the previous frame's copy, which is
        // kept one line lower, columns x-1..x+5.
        bool unchanged = false;
        if (!fullRedraw) {
            unchanged = true;
            // 14 bytes cover the seven columns that the four windows of this step read.
            for (int j = 0; j < 4 && unchanged; ++j)
                unchanged = std::memcmp(line[j] + 2 * (x - 1), prev + j * srcPitch + 2 * (x - 1), 14) == 0;
        }
        // Has to follow the comparison, and updates line y-1 alone, because the copies of the
        // lower lines are still compared when later lines are drawn. Only columns x-1 to x+2 are
        // copied, since the next step compares from x+3. A full redraw copies too, so that the
        // next frame has a valid reference.
        std::memcpy(prev + 2 * (x - 1), line[0] + 2 * (x - 1), 8);
        // The output is left untouched, so dst must still hold the previous frame's result.
        if (unchanged) continue;
        for (int c = x; c < x + 4; ++c) {
            Window w;
            w.I = Load(line[0], c - 1), w.E = Load(line[0], c), w.F = Load(line[0], c + 1), w.J = Load(line[0], c + 2);
            w.G = Load(line[1], c - 1), w.A = Load(line[1], c), w.B = Load(line[1], c + 1), w.K = Load(line[1], c + 2);
            w.H = Load(line[2], c - 1), w.C = Load(line[2], c), w.D = Load(line[2], c + 1), w.L = Load(line[2], c + 2);
            w.M = Load(line[3], c - 1), w.N = Load(line[3], c), w.O = Load(line[3], c + 1), w.P = Load(line[3], c + 2);
            const Quad q = Filter::Compute(w, m);
            Store<Out>(out0, 2 * c, q.ul);
            Store<Out>(out0, 2 * c + 1, q.ur);
            Store<Out>(out1, 2 * c, q.ll);
            Store<Out>(out1, 2 * c + 1, q.lr);
        }
    }
}

}  // namespace

void SaI2xLine16(const uint8_t* src, uint8_t* prev, int srcPitch, int width, uint8_t* dst, int dstPitch,
                 int fullRedraw) {
    SaILine<SaI2x, uint16_t>(src, prev, srcPitch, width, dst, dstPitch, fullRedraw);
}
// The source is still 16-bit and is read as 5:5:5 when widened for output.
void SaI2xLine32(const uint8_t* src, uint8_t* prev, int srcPitch, int width, uint8_t* dst, int dstPitch,
                 int fullRedraw) {
    SaILine<SaI2x, uint32_t>(src, prev, srcPitch, width, dst, dstPitch, fullRedraw);
}
void Super2xSaILine16(const uint8_t* src, uint8_t* prev, int srcPitch, int width, uint8_t* dst,
                      int dstPitch, int fullRedraw) {
    SaILine<Super2xSaI, uint16_t>(src, prev, srcPitch, width, dst, dstPitch, fullRedraw);
}
void Super2xSaILine32(const uint8_t* src, uint8_t* prev, int srcPitch, int width, uint8_t* dst,
                      int dstPitch, int fullRedraw) {
    SaILine<Super2xSaI, uint32_t>(src, prev, srcPitch, width, dst, dstPitch, fullRedraw);
}
void SuperEagleLine16(const uint8_t* src, uint8_t* prev, int srcPitch, int width, uint8_t* dst,
                      int dstPitch, int fullRedraw) {
    SaILine<SuperEagle, uint16_t>(src, prev, srcPitch, width, dst, dstPitch, fullRedraw);
}
// As in the other 32-bit variants, each source pixel takes 8 bytes on both output lines, which
// dstPitch must allow for.
void SuperEagleLine32(const uint8_t* src, uint8_t* prev, int srcPitch, int width, uint8_t* dst,
                      int dstPitch, int fullRedraw) {
    SaILine<SuperEagle, uint32_t>(src, prev, srcPitch, width, dst, dstPitch, fullRedraw);
}
