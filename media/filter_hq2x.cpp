// hq2x and lq2x: each source pixel becomes 2 x 2 output pixels chosen by
// which of its eight neighbours differ from it. hq2x compares colours with
// the luminance and chrominance test, lq2x for equality; both then look the
// 8-bit pattern up in one rule table.
#include "media/filter_blend_inl.h"
#include "media/filters.h"

using filter_detail::Blend;

namespace {

// Neighbourhood w[1]..w[9], numbered as on a telephone keypad, w[5] the
// centre. Each output corner sees three neighbours, listed clockwise around
// the centre: a first edge, the corner, a second edge.
struct CornerFrame {
    // Indices into w, not pixels. Going clockwise, the second edge of one frame is the first edge
    // of the next: w[2] is second in the upper left frame {4, 1, 2} and first in the upper right
    // one {2, 3, 6}. So a rule turned by a quarter keeps its mix names, while a mirrored one swaps
    // A31 with B31 and A521 with B521.
    uint8_t first, corner, second;
};
// Upper left, upper right, lower left, lower right.
constexpr CornerFrame kCorners[4] = {{4, 1, 2}, {2, 3, 6}, {8, 7, 4}, {6, 9, 8}};

// What a corner becomes, relative to its frame (weights on the centre first).
enum Mix : uint8_t {
    // Needs no blend: Apply has no case for it and returns the centre from its default branch.
    W5,     // the centre
    C31,    // 3:1 with the corner
    A31,    // 3:1 with the first edge
    B31,    // 3:1 with the second edge
    E211,   // 2:1:1 with both edges
    // The edge not named gets the remaining part of 1, so the sum is 8 and the blend shifts by 3.
    // With centre 80, second edge 40 and first edge 0 in one channel, B521 gives (400 + 80 + 0) >>
    // 3 = 60, where A521 gives (400 + 0 + 40) >> 3 = 55.
    B521,   // 5:2:1, the second edge weighted 2
    A521,   // 5:2:1, the first edge weighted 2
    E611,   // 6:1:1 with both edges
    // The one mix in which each edge outweighs the centre. The table uses it for edges found
    // alike, as in pattern 15.
    E233,   // 2:3:3 with both edges
    E1411,  // 14:1:1 with both edges
};

// A corner's mix, or one of two mixes chosen by whether the two edges of a
// corner's frame differ (UL, UR, LL, LR name the frame whose edges are
// compared).
enum Pair : uint8_t { UL, UR, LL, LR, kNoPair };
struct CornerRule {
    // The frame whose edges are compared need not be that of the corner being drawn: in pattern 19
    // the upper left corner is decided by UR, that is by w[2] against w[6]. The value doubles as
    // an index into kCorners, so both must keep the same order. kNoPair is 4, one past the end of
    // that array, and has to be tested for before indexing.
    uint8_t pair;
    uint8_t differ;  // the mix when the pair differs, or always
    // The mix when the two edges match; an unconditional rule repeats differ here and this copy is
    // not read.
    uint8_t alike;
};
constexpr CornerRule U(Mix m) { return {kNoPair, m, m}; }
// The mix for differing edges comes first. In pattern 11, If(UL, W5, E211) keeps the centre when
// w[4] and w[2] are unlike and mixes both into it when they are alike.
constexpr CornerRule If(Pair p, Mix differ, Mix alike) { return {p, differ, alike}; }

struct PatternRule {
    // Same order as kCorners: Line uses one index for the rule, the frame and the output pixel, so
    // reordering one of them alone would put mixes in the wrong corners.
    CornerRule corner[4];  // upper left, upper right, lower left, lower right
};

// Pattern bits: 0 w1, 1 w2, 2 w3, 3 w4, 4 w6, 5 w7, 6 w8, 7 w9 differ from w5.
// The table is symmetric: rotating or mirroring a pattern rotates or mirrors
// its rule (the tests check that). Where a corner's edge that looks like the
// centre would be mixed in beside the corner pixel, the mix is 3:1 with the
// corner alone.
constexpr PatternRule kRules[256] = {
    /*   0 */ {U(E211), U(E211), U(E211), U(E211)},
    /*   1 */ {U(E211), U(E211), U(E211), U(E211)},
    /*   2 */ {U(C31), U(C31), U(E211), U(E211)},
    /*   3 */ {U(A31), U(C31), U(E211), U(E211)},
    /*   4 */ {U(E211), U(E211), U(E211), U(E211)},
    /*   5 */ {U(E211), U(E211), U(E211), U(E211)},
    /*   6 */ {U(C31), U(B31), U(E211), U(E211)},
    /*   7 */ {U(A31), U(B31), U(E211), U(E211)},
    /*   8 */ {U(C31), U(E211), U(C31), U(E211)},
    /*   9 */ {U(B31), U(E211), U(C31), U(E211)},
    /*  10 */ {If(UL, C31, E211), U(C31), U(C31), U(E211)},
    /*  11 */ {If(UL, W5, E211), U(C31), U(C31), U(E211)},
    /*  12 */ {U(C31), U(E211), U(C31), U(E211)},
    /*  13 */ {U(B31), U(E211), U(C31), U(E211)},
    /*  14 */ {If(UL, C31, E233), If(UL, B31, A521), U(C31), U(E211)},
    /*  15 */ {If(UL, W5, E233), If(UL, B31, A521), U(C31), U(E211)},
    /*  16 */ {U(E211), U(C31), U(E211), U(C31)},
    /*  17 */ {U(E211), U(C31), U(E211), U(C31)},
    /*  18 */ {U(C31), If(UR, C31, E211), U(E211), U(C31)},
    /*  19 */ {If(UR, A31, B521), If(UR, C31, E233), U(E211), U(C31)},
    /*  20 */ {U(E211), U(A31), U(E211), U(C31)},
    /*  21 */ {U(E211), U(A31), U(E211), U(C31)},
    /*  22 */ {U(C31), If(UR, W5, E211), U(E211), U(C31)},
    /*  23 */ {If(UR, A31, B521), If(UR, W5, E233), U(E211), U(C31)},
    /*  24 */ {U(C31), U(C31), U(C31), U(C31)},
    /*  25 */ {U(B31), U(C31), U(C31), U(C31)},
    /*  26 */ {If(UL, W5, E211), If(UR, W5, E211), U(C31), U(C31)},
    /*  27 */ {If(UL, W5, E211), U(C31), U(C31), U(C31)},
    /*  28 */ {U(C31), U(A31), U(C31), U(C31)},
    /*  29 */ {U(B31), U(A31), U(C31), U(C31)},
    /*  30 */ {U(C31), If(UR, W5, E211), U(C31), U(C31)},
    /*  31 */ {If(UL, W5, E211), If(UR, W5, E211), U(C31), U(C31)},
    /*  32 */ {U(E211), U(E211), U(E211), U(E211)},
    /*  33 */ {U(E211), U(E211), U(E211), U(E211)},
    /*  34 */ {U(C31), U(C31), U(E211), U(E211)},
    /*  35 */ {U(A31), U(C31), U(E211), U(E211)},
    /*  36 */ {U(E211), U(E211), U(E211), U(E211)},
    /*  37 */ {U(E211), U(E211), U(E211), U(E211)},
    /*  38 */ {U(C31), U(B31), U(E211), U(E211)},
    /*  39 */ {U(A31), U(B31), U(E211), U(E211)},
    /*  40 */ {U(C31), U(E211), U(A31), U(E211)},
    /*  41 */ {U(B31), U(E211), U(A31), U(E211)},
    /*  42 */ {If(UL, C31, E233), U(C31), If(UL, A31, B521), U(E211)},
    /*  43 */ {If(UL, W5, E233), U(C31), If(UL, A31, B521), U(E211)},
    /*  44 */ {U(C31), U(E211), U(A31), U(E211)},
    /*  45 */ {U(B31), U(E211), U(A31), U(E211)},
    /*  46 */ {If(UL, C31, E611), U(B31), U(A31), U(E211)},
    /*  47 */ {If(UL, W5, E1411), U(B31), U(A31), U(E211)},
    /*  48 */ {U(E211), U(C31), U(E211), U(C31)},
    /*  49 */ {U(E211), U(C31), U(E211), U(C31)},
    /*  50 */ {U(C31), If(UR, C31, E211), U(E211), U(C31)},
    /*  51 */ {If(UR, A31, B521), If(UR, C31, E233), U(E211), U(C31)},
    /*  52 */ {U(E211), U(A31), U(E211), U(C31)},
    /*  53 */ {U(E211), U(A31), U(E211), U(C31)},
    /*  54 */ {U(C31), If(UR, W5, E211), U(E211), U(C31)},
    /*  55 */ {If(UR, A31, B521), If(UR, W5, E233), U(E211), U(C31)},
    /*  56 */ {U(C31), U(C31), U(A31), U(C31)},
    /*  57 */ {U(B31), U(C31), U(A31), U(C31)},
    /*  58 */ {If(UL, C31, E611), If(UR, C31, E611), U(A31), U(C31)},
    /*  59 */ {If(UL, W5, E211), If(UR, C31, E611), U(A31), U(C31)},
    /*  60 */ {U(C31), U(A31), U(A31), U(C31)},
    /*  61 */ {U(B31), U(A31), U(A31), U(C31)},
    /*  62 */ {U(C31), If(UR, W5, E211), U(A31), U(C31)},
    /*  63 */ {If(UL, W5, E1411), If(UR, W5, E211), U(A31), U(C31)},
    /*  64 */ {U(E211), U(E211), U(C31), U(C31)},
    /*  65 */ {U(E211), U(E211), U(C31), U(C31)},
    /*  66 */ {U(C31), U(C31), U(C31), U(C31)},
    /*  67 */ {U(A31), U(C31), U(C31), U(C31)},
    /*  68 */ {U(E211), U(E211), U(C31), U(C31)},
    /*  69 */ {U(E211), U(E211), U(C31), U(C31)},
    /*  70 */ {U(C31), U(B31), U(C31), U(C31)},
    /*  71 */ {U(A31), U(B31), U(C31), U(C31)},
    /*  72 */ {U(C31), U(E211), If(LL, C31, E211), U(C31)},
    /*  73 */ {If(LL, B31, A521), U(E211), If(LL, C31, E233), U(C31)},
    /*  74 */ {If(UL, W5, E211), U(C31), If(LL, W5, E211), U(C31)},
    /*  75 */ {If(UL, W5, E211), U(C31), U(C31), U(C31)},
    /*  76 */ {U(C31), U(E211), If(LL, C31, E211), U(C31)},
    /*  77 */ {If(LL, B31, A521), U(E211), If(LL, C31, E233), U(C31)},
    /*  78 */ {If(UL, C31, E611), U(B31), If(LL, C31, E611), U(C31)},
    /*  79 */ {If(UL, W5, E211), U(B31), If(LL, C31, E611), U(C31)},
    /*  80 */ {U(E211), U(C31), U(C31), If(LR, C31, E211)},
    /*  81 */ {U(E211), U(C31), U(C31), If(LR, C31, E211)},
    /*  82 */ {U(C31), If(UR, W5, E211), U(C31), If(LR, W5, E211)},
    /*  83 */ {U(A31), If(UR, C31, E611), U(C31), If(LR, C31, E611)},
    /*  84 */ {U(E211), If(LR, A31, B521), U(C31), If(LR, C31, E233)},
    /*  85 */ {U(E211), If(LR, A31, B521), U(C31), If(LR, C31, E233)},
    /*  86 */ {U(C31), If(UR, W5, E211), U(C31), U(C31)},
    /*  87 */ {U(A31), If(UR, W5, E211), U(C31), If(LR, C31, E611)},
    /*  88 */ {U(C31), U(C31), If(LL, W5, E211), If(LR, W5, E211)},
    /*  89 */ {U(B31), U(C31), If(LL, C31, E611), If(LR, C31, E611)},
    /*  90 */ {If(UL, C31, E611), If(UR, C31, E611), If(LL, C31, E611), If(LR, C31, E611)},
    /*  91 */ {If(UL, W5, E211), If(UR, C31, E611), If(LL, C31, E611), If(LR, C31, E611)},
    /*  92 */ {U(C31), U(A31), If(LL, C31, E611), If(LR, C31, E611)},
    /*  93 */ {U(B31), U(A31), If(LL, C31, E611), If(LR, C31, E611)},
    /*  94 */ {If(UL, C31, E611), If(UR, W5, E211), If(LL, C31, E611), If(LR, C31, E611)},
    /*  95 */ {If(UL, W5, E211), If(UR, W5, E211), U(C31), U(C31)},
    /*  96 */ {U(E211), U(E211), U(B31), U(C31)},
    /*  97 */ {U(E211), U(E211), U(B31), U(C31)},
    /*  98 */ {U(C31), U(C31), U(B31), U(C31)},
    /*  99 */ {U(A31), U(C31), U(B31), U(C31)},
    /* 100 */ {U(E211), U(E211), U(B31), U(C31)},
    /* 101 */ {U(E211), U(E211), U(B31), U(C31)},
    /* 102 */ {U(C31), U(B31), U(B31), U(C31)},
    /* 103 */ {U(A31), U(B31), U(B31), U(C31)},
    /* 104 */ {U(C31), U(E211), If(LL, W5, E211), U(C31)},
    /* 105 */ {If(LL, B31, A521), U(E211), If(LL, W5, E233), U(C31)},
    /* 106 */ {U(C31), U(C31), If(LL, W5, E211), U(C31)},
    /* 107 */ {If(UL, W5, E211), U(C31), If(LL, W5, E211), U(C31)},
    /* 108 */ {U(C31), U(E211), If(LL, W5, E211), U(C31)},
    /* 109 */ {If(LL, B31, A521), U(E211), If(LL, W5, E233), U(C31)},
    /* 110 */ {U(C31), U(B31), If(LL, W5, E211), U(C31)},
    /* 111 */ {If(UL, W5, E1411), U(B31), If(LL, W5, E211), U(C31)},
    /* 112 */ {U(E211), U(C31), If(LR, B31, A521), If(LR, C31, E233)},
    /* 113 */ {U(E211), U(C31), If(LR, B31, A521), If(LR, C31, E233)},
    /* 114 */ {U(C31), If(UR, C31, E611), U(B31), If(LR, C31, E611)},
    /* 115 */ {U(A31), If(UR, C31, E611), U(B31), If(LR, C31, E611)},
    /* 116 */ {U(E211), U(A31), U(B31), If(LR, C31, E611)},
    /* 117 */ {U(E211), U(A31), U(B31), If(LR, C31, E611)},
    /* 118 */ {U(C31), If(UR, W5, E211), U(B31), U(C31)},
    /* 119 */ {If(UR, A31, B521), If(UR, W5, E233), U(B31), U(C31)},
    /* 120 */ {U(C31), U(C31), If(LL, W5, E211), U(C31)},
    /* 121 */ {U(B31), U(C31), If(LL, W5, E211), If(LR, C31, E611)},
    /* 122 */ {If(UL, C31, E611), If(UR, C31, E611), If(LL, W5, E211), If(LR, C31, E611)},
    /* 123 */ {If(UL, W5, E211), U(C31), If(LL, W5, E211), U(C31)},
    /* 124 */ {U(C31), U(A31), If(LL, W5, E211), U(C31)},
    /* 125 */ {If(LL, B31, A521), U(A31), If(LL, W5, E233), U(C31)},
    /* 126 */ {U(C31), If(UR, W5, E211), If(LL, W5, E211), U(C31)},
    /* 127 */ {If(UL, W5, E1411), If(UR, W5, E211), If(LL, W5, E211), U(C31)},
    /* 128 */ {U(E211), U(E211), U(E211), U(E211)},
    /* 129 */ {U(E211), U(E211), U(E211), U(E211)},
    /* 130 */ {U(C31), U(C31), U(E211), U(E211)},
    /* 131 */ {U(A31), U(C31), U(E211), U(E211)},
    /* 132 */ {U(E211), U(E211), U(E211), U(E211)},
    /* 133 */ {U(E211), U(E211), U(E211), U(E211)},
    /* 134 */ {U(C31), U(B31), U(E211), U(E211)},
    /* 135 */ {U(A31), U(B31), U(E211), U(E211)},
    /* 136 */ {U(C31), U(E211), U(C31), U(E211)},
    /* 137 */ {U(B31), U(E211), U(C31), U(E211)},
    /* 138 */ {If(UL, C31, E211), U(C31), U(C31), U(E211)},
    /* 139 */ {If(UL, W5, E211), U(C31), U(C31), U(E211)},
    /* 140 */ {U(C31), U(E211), U(C31), U(E211)},
    /* 141 */ {U(B31), U(E211), U(C31), U(E211)},
    /* 142 */ {If(UL, C31, E233), If(UL, B31, A521), U(C31), U(E211)},
    /* 143 */ {If(UL, W5, E233), If(UL, B31, A521), U(C31), U(E211)},
    /* 144 */ {U(E211), U(C31), U(E211), U(B31)},
    /* 145 */ {U(E211), U(C31), U(E211), U(B31)},
    /* 146 */ {U(C31), If(UR, C31, E233), U(E211), If(UR, B31, A521)},
    /* 147 */ {U(A31), If(UR, C31, E611), U(E211), U(B31)},
    /* 148 */ {U(E211), U(A31), U(E211), U(B31)},
    /* 149 */ {U(E211), U(A31), U(E211), U(B31)},
    /* 150 */ {U(C31), If(UR, W5, E233), U(E211), If(UR, B31, A521)},
    /* 151 */ {U(A31), If(UR, W5, E1411), U(E211), U(B31)},
    /* 152 */ {U(C31), U(C31), U(C31), U(B31)},
    /* 153 */ {U(B31), U(C31), U(C31), U(B31)},
    /* 154 */ {If(UL, C31, E611), If(UR, C31, E611), U(C31), U(B31)},
    /* 155 */ {If(UL, W5, E211), U(C31), U(C31), U(B31)},
    /* 156 */ {U(C31), U(A31), U(C31), U(B31)},
    /* 157 */ {U(B31), U(A31), U(C31), U(B31)},
    /* 158 */ {If(UL, C31, E611), If(UR, W5, E211), U(C31), U(B31)},
    /* 159 */ {If(UL, W5, E211), If(UR, W5, E1411), U(C31), U(B31)},
    /* 160 */ {U(E211), U(E211), U(E211), U(E211)},
    /* 161 */ {U(E211), U(E211), U(E211), U(E211)},
    /* 162 */ {U(C31), U(C31), U(E211), U(E211)},
    /* 163 */ {U(A31), U(C31), U(E211), U(E211)},
    /* 164 */ {U(E211), U(E211), U(E211), U(E211)},
    /* 165 */ {U(E211), U(E211), U(E211), U(E211)},
    /* 166 */ {U(C31), U(B31), U(E211), U(E211)},
    /* 167 */ {U(A31), U(B31), U(E211), U(E211)},
    /* 168 */ {U(C31), U(E211), U(A31), U(E211)},
    /* 169 */ {U(B31), U(E211), U(A31), U(E211)},
    /* 170 */ {If(UL, C31, E233), U(C31), If(UL, A31, B521), U(E211)},
    /* 171 */ {If(UL, W5, E233), U(C31), If(UL, A31, B521), U(E211)},
    /* 172 */ {U(C31), U(E211), U(A31), U(E211)},
    /* 173 */ {U(B31), U(E211), U(A31), U(E211)},
    /* 174 */ {If(UL, C31, E611), U(B31), U(A31), U(E211)},
    /* 175 */ {If(UL, W5, E1411), U(B31), U(A31), U(E211)},
    /* 176 */ {U(E211), U(C31), U(E211), U(B31)},
    /* 177 */ {U(E211), U(C31), U(E211), U(B31)},
    /* 178 */ {U(C31), If(UR, C31, E233), U(E211), If(UR, B31, A521)},
    /* 179 */ {U(A31), If(UR, C31, E611), U(E211), U(B31)},
    /* 180 */ {U(E211), U(A31), U(E211), U(B31)},
    /* 181 */ {U(E211), U(A31), U(E211), U(B31)},
    /* 182 */ {U(C31), If(UR, W5, E233), U(E211), If(UR, B31, A521)},
    /* 183 */ {U(A31), If(UR, W5, E1411), U(E211), U(B31)},
    /* 184 */ {U(C31), U(C31), U(A31), U(B31)},
    /* 185 */ {U(B31), U(C31), U(A31), U(B31)},
    /* 186 */ {If(UL, C31, E611), If(UR, C31, E611), U(A31), U(B31)},
    /* 187 */ {If(UL, W5, E233), U(C31), If(UL, A31, B521), U(B31)},
    /* 188 */ {U(C31), U(A31), U(A31), U(B31)},
    /* 189 */ {U(B31), U(A31), U(A31), U(B31)},
    /* 190 */ {U(C31), If(UR, W5, E233), U(A31), If(UR, B31, A521)},
    /* 191 */ {If(UL, W5, E1411), If(UR, W5, E1411), U(A31), U(B31)},
    /* 192 */ {U(E211), U(E211), U(C31), U(A31)},
    /* 193 */ {U(E211), U(E211), U(C31), U(A31)},
    /* 194 */ {U(C31), U(C31), U(C31), U(A31)},
    /* 195 */ {U(A31), U(C31), U(C31), U(A31)},
    /* 196 */ {U(E211), U(E211), U(C31), U(A31)},
    /* 197 */ {U(E211), U(E211), U(C31), U(A31)},
    /* 198 */ {U(C31), U(B31), U(C31), U(A31)},
    /* 199 */ {U(A31), U(B31), U(C31), U(A31)},
    /* 200 */ {U(C31), U(E211), If(LL, C31, E233), If(LL, A31, B521)},
    /* 201 */ {U(B31), U(E211), If(LL, C31, E611), U(A31)},
    /* 202 */ {If(UL, C31, E611), U(C31), If(LL, C31, E611), U(A31)},
    /* 203 */ {If(UL, W5, E211), U(C31), U(C31), U(A31)},
    /* 204 */ {U(C31), U(E211), If(LL, C31, E233), If(LL, A31, B521)},
    /* 205 */ {U(B31), U(E211), If(LL, C31, E611), U(A31)},
    /* 206 */ {If(UL, C31, E611), U(B31), If(LL, C31, E611), U(A31)},
    /* 207 */ {If(UL, W5, E233), If(UL, B31, A521), U(C31), U(A31)},
    /* 208 */ {U(E211), U(C31), U(C31), If(LR, W5, E211)},
    /* 209 */ {U(E211), U(C31), U(C31), If(LR, W5, E211)},
    /* 210 */ {U(C31), U(C31), U(C31), If(LR, W5, E211)},
    /* 211 */ {U(A31), U(C31), U(C31), If(LR, W5, E211)},
    /* 212 */ {U(E211), If(LR, A31, B521), U(C31), If(LR, W5, E233)},
    /* 213 */ {U(E211), If(LR, A31, B521), U(C31), If(LR, W5, E233)},
    /* 214 */ {U(C31), If(UR, W5, E211), U(C31), If(LR, W5, E211)},
    /* 215 */ {U(A31), If(UR, W5, E1411), U(C31), If(LR, W5, E211)},
    /* 216 */ {U(C31), U(C31), U(C31), If(LR, W5, E211)},
    /* 217 */ {U(B31), U(C31), U(C31), If(LR, W5, E211)},
    /* 218 */ {If(UL, C31, E611), If(UR, C31, E611), If(LL, C31, E611), If(LR, W5, E211)},
    /* 219 */ {If(UL, W5, E211), U(C31), U(C31), If(LR, W5, E211)},
    /* 220 */ {U(C31), U(A31), If(LL, C31, E611), If(LR, W5, E211)},
    /* 221 */ {U(B31), If(LR, A31, B521), U(C31), If(LR, W5, E233)},
    /* 222 */ {U(C31), If(UR, W5, E211), U(C31), If(LR, W5, E211)},
    /* 223 */ {If(UL, W5, E211), If(UR, W5, E1411), U(C31), If(LR, W5, E211)},
    /* 224 */ {U(E211), U(E211), U(B31), U(A31)},
    /* 225 */ {U(E211), U(E211), U(B31), U(A31)},
    /* 226 */ {U(C31), U(C31), U(B31), U(A31)},
    /* 227 */ {U(A31), U(C31), U(B31), U(A31)},
    /* 228 */ {U(E211), U(E211), U(B31), U(A31)},
    /* 229 */ {U(E211), U(E211), U(B31), U(A31)},
    /* 230 */ {U(C31), U(B31), U(B31), U(A31)},
    /* 231 */ {U(A31), U(B31), U(B31), U(A31)},
    /* 232 */ {U(C31), U(E211), If(LL, W5, E233), If(LL, A31, B521)},
    /* 233 */ {U(B31), U(E211), If(LL, W5, E1411), U(A31)},
    /* 234 */ {If(UL, C31, E611), U(C31), If(LL, W5, E211), U(A31)},
    /* 235 */ {If(UL, W5, E211), U(C31), If(LL, W5, E1411), U(A31)},
    /* 236 */ {U(C31), U(E211), If(LL, W5, E233), If(LL, A31, B521)},
    /* 237 */ {U(B31), U(E211), If(LL, W5, E1411), U(A31)},
    /* 238 */ {U(C31), U(B31), If(LL, W5, E233), If(LL, A31, B521)},
    /* 239 */ {If(UL, W5, E1411), U(B31), If(LL, W5, E1411), U(A31)},
    /* 240 */ {U(E211), U(C31), If(LR, B31, A521), If(LR, W5, E233)},
    /* 241 */ {U(E211), U(C31), If(LR, B31, A521), If(LR, W5, E233)},
    /* 242 */ {U(C31), If(UR, C31, E611), U(B31), If(LR, W5, E211)},
    /* 243 */ {U(A31), U(C31), If(LR, B31, A521), If(LR, W5, E233)},
    /* 244 */ {U(E211), U(A31), U(B31), If(LR, W5, E1411)},
    /* 245 */ {U(E211), U(A31), U(B31), If(LR, W5, E1411)},
    /* 246 */ {U(C31), If(UR, W5, E211), U(B31), If(LR, W5, E1411)},
    /* 247 */ {U(A31), If(UR, W5, E1411), U(B31), If(LR, W5, E1411)},
    /* 248 */ {U(C31), U(C31), If(LL, W5, E211), If(LR, W5, E211)},
    /* 249 */ {U(B31), U(C31), If(LL, W5, E1411), If(LR, W5, E211)},
    /* 250 */ {U(C31), U(C31), If(LL, W5, E211), If(LR, W5, E211)},
    /* 251 */ {If(UL, W5, E211), U(C31), If(LL, W5, E1411), If(LR, W5, E211)},
    /* 252 */ {U(C31), U(A31), If(LL, W5, E211), If(LR, W5, E1411)},
    /* 253 */ {U(B31), U(A31), If(LL, W5, E1411), If(LR, W5, E1411)},
    /* 254 */ {U(C31), If(UR, W5, E211), If(LL, W5, E211), If(LR, W5, E1411)},
    /* 255 */ {If(UL, W5, E1411), If(UR, W5, E1411), If(LL, W5, E1411), If(LR, W5, E1411)},
};

// Builds two output lines from three source lines. Line forms the pattern with Differ, picks a mix
// for each corner and has Apply blend it through Mix3. Exact selects plain equality instead of the
// colour distance, and the size of Pixel selects how channels are taken apart; both are settled at
// compile time, so the pixel loop carries no test for them.
template <typename Pixel, bool Exact>
class RuleKernel {
public:
    // rb and g have to fit the pixel layout, since a blend keeps just the bits they cover. green6
    // matters only for 16-bit pixels compared by colour distance.
    RuleKernel(uint32_t rb, uint32_t g, bool green6) : rb_(rb), g_(g), green6_(green6) {}

    // Reads count pixels from the lines above, at and below the current one, and writes 2 * count
    // pixels to each output line. The outputs must not overlap the sources: writing runs ahead of
    // reading at twice the pace and would overwrite neighbours not yet loaded. A count of zero
    // writes nothing.
    void Line(Pixel* dst0, Pixel* dst1, const Pixel* src0, const Pixel* src1, const Pixel* src2,
              int count) const {
        for (int i = 0; i < count; ++i) {
            // At the ends of the line the missing column repeats the middle
            // one; the caller passes line y itself for a missing line.
            const int l = i > 0 ? i - 1 : i;
            // With a count of 1 both l and r are 0, so the pixel is its own left and right
            // neighbour. No column outside 0 to count - 1 is read.
            const int r = i + 1 < count ? i + 1 : i;
            // Element 0 is padding, so that an index equals the keypad number used in kCorners.
            const Pixel w[10] = {0,       src0[l], src0[i], src0[r], src1[l],
                                 src1[i], src1[r], src2[l], src2[i], src2[r]};
            const Pixel c = w[5];
            // This asks for identical pixels in hq2x too, not merely alike ones. Neighbours within
            // the tolerance also give pattern 0, but their values are not the same, so the 2:1:1
            // mixes have to be worked out; taking the shortcut for them would lose that smoothing.
            if (w[1] == c && w[2] == c && w[3] == c && w[4] == c && w[6] == c && w[7] == c && w[8] == c &&
                w[9] == c) {
                // A flat neighbourhood: pattern 0 mixes equal pixels, which
                // gives the centre (through the mix's masks).
                const Pixel flat = Mix3<2, 1, 1, 2>(c, c, c);
                // Within the masks, 2:1:1 of three equal pixels is 4c >> 2 = c. Bits outside them
                // are cleared just as the full path through pattern 0 would do: in the 32-bit
                // kernels 0xFF102030 becomes 0x00102030. Storing c directly would change that
                // result.
                dst0[2 * i] = dst0[2 * i + 1] = dst1[2 * i] = dst1[2 * i + 1] = flat;
                continue;
            }
            // Differ gives 0 or 1, so each neighbour fills one bit; w[5] is passed over, which
            // puts w[6] to w[9] on bits 4 to 7. If only w[2] and w[4] differ from the centre, the
            // pattern is 2 + 8 = 10. The value stays within 0 to 255, the range of kRules.
            const unsigned pattern = Differ(w[1], c) | Differ(w[2], c) << 1 | Differ(w[3], c) << 2 |
                                     Differ(w[4], c) << 3 | Differ(w[6], c) << 4 |
                                     Differ(w[7], c) << 5 | Differ(w[8], c) << 6 | Differ(w[9], c) << 7;
            const PatternRule& rule = kRules[pattern];
            Pixel out[4];
            for (int k = 0; k < 4; ++k) {
                const CornerRule& cr = rule.corner[k];
                // Starting from differ serves both kinds of rule: one without a pair keeps it, and
                // one with a pair switches to alike if its edges match. In pattern 10 the upper
                // left corner is 3:1 with w[1] when w[4] and w[2] differ and 2:1:1 with both when
                // they match, while the upper right is 3:1 with w[3] either way.
                uint8_t mix = cr.differ;
                if (cr.pair != kNoPair) {
                    // This frame supplies the compared edges only; the blend below still takes its
                    // pixels from the frame of corner k.
                    const CornerFrame& p = kCorners[cr.pair];
                    // The edges are compared with each other, not with the centre. Both can differ
                    // from the centre and yet be alike, which suggests one shape passing round the
                    // corner rather than two unrelated pixels. hq2x applies its tolerance here as
                    // well.
                    if (!Differ(w[p.first], w[p.second])) mix = cr.alike;
                }
                out[k] = Apply(mix, w, kCorners[k]);
            }
            // Corners 0 and 1 go to the upper output line, 2 and 3 to the lower, so source pixel i
            // fills columns 2i and 2i + 1 of both.
            dst0[2 * i] = out[0];
            dst0[2 * i + 1] = out[1];
            dst1[2 * i] = out[2];
            dst1[2 * i + 1] = out[3];
        }
    }

private:
    // Must return exactly 0 or 1, because Line shifts the results into pattern bits. Under the
    // colour distance, being alike does not carry over: 5-bit blues 10 and 13 are alike, and so
    // are 13 and 16, but 10 and 16 differ. Two neighbours that both match the centre may therefore
    // still differ from each other.
    unsigned Differ(Pixel a, Pixel b) const {
        if constexpr (Exact) {
            return a != b;
        } else if constexpr (sizeof(Pixel) == 2) {
            // One step of a 5-bit channel counts as 8. If blue alone is 3 steps apart, u has size
            // 24, within the limit of 28, and the pixels are alike; 4 steps make 32 and they
            // differ. Equal steps in all three channels leave u and v at 0, so a grey may move 8
            // steps, 3 * 64 = 192, and still pass.
            return static_cast<unsigned>(filter_detail::Diff16(a, b, green6_));
        } else {
            // Only the low 24 bits count, and the channels are used unscaled: blue alone may be 28
            // apart and pass, while 29 differs.
            return static_cast<unsigned>(filter_detail::Diff32(a, b));
        }
    }

    // Wa + Wb + Wc has to equal 1 << Shift, or an area of one colour would change brightness: 3 +
    // 1 + 0 = 4 goes with shift 2, and 14 + 1 + 1 = 16 with shift 4. For 8-bit channels the
    // largest red-and-blue sum is 16 * 0xFF00FF = 0xFF00FF0, which fits in 32 bits and leaves
    // blue's part below bit 12, clear of red.
    template <uint32_t Wa, uint32_t Wb, uint32_t Wc, int Shift>
    Pixel Mix3(Pixel a, Pixel b, Pixel c) const {
        return static_cast<Pixel>(Blend<Wa, Wb, Wc, Shift>(a, b, c, rb_, g_));
    }

    // Reads the mix relative to the frame of the corner being drawn, so one set of cases serves
    // all four orientations. In the lower right frame {6, 9, 8}, A31 takes w[6] and B31 takes
    // w[8].
    Pixel Apply(uint8_t mix, const Pixel* w, const CornerFrame& f) const {
        const Pixel c = w[5];
        const Pixel a = w[f.first];
        const Pixel b = w[f.second];
        switch (mix) {
            // The weight of 0 makes the third argument a filler that does not darken the result.
            // Centre 10 and corner 5 in one channel give (30 + 5) >> 2 = 8, rounded down.
            case C31: return Mix3<3, 1, 0, 2>(c, w[f.corner], 0);
            case A31: return Mix3<3, 1, 0, 2>(c, a, 0);
            case B31: return Mix3<3, 1, 0, 2>(c, b, 0);
            case E211: return Mix3<2, 1, 1, 2>(c, a, b);
            // Passing b before a is what puts the weight of 2 on the second edge.
            case B521: return Mix3<5, 2, 1, 3>(c, b, a);
            case A521: return Mix3<5, 2, 1, 3>(c, a, b);
            case E611: return Mix3<6, 1, 1, 3>(c, a, b);
            // The centre goes last here, to receive the weight of 2.
            case E233: return Mix3<3, 3, 2, 3>(a, b, c);
            case E1411: return Mix3<14, 1, 1, 4>(c, a, b);
            // W5 ends here: the centre is returned as it was loaded, without going through the
            // masks.
            default: return c;
        }
    }

    uint32_t rb_, g_;
    bool green6_;
};

}  // namespace

// The layout is taken from InterpFormat at each call, so it has to describe the source pixels
// beforehand. A depth of 16 means six bits of green; any other value is compared as five bits per
// channel.
void FilterHq2xLine16(uint16_t* dst0, uint16_t* dst1, const uint16_t* src0,
                      const uint16_t* src1, const uint16_t* src2, int count) {
    RuleKernel<uint16_t, false>(InterpFormat.rbMask, InterpFormat.gMask, InterpFormat.bitsPerPixel == 16)
        .Line(dst0, dst1, src0, src1, src2, count);
}

// The masks are fixed at 8 bits per channel, so InterpFormat plays no part. A blended pixel gets a
// top byte of zero.
void FilterHq2xLine32(uint32_t* dst0, uint32_t* dst1, const uint32_t* src0,
                      const uint32_t* src1, const uint32_t* src2, int count) {
    RuleKernel<uint32_t, false>(0xFF00FF, 0xFF00, false).Line(dst0, dst1, src0, src1, src2, count);
}

// Equality does not read green6, so passing false holds for six-bit green as well; the blends get
// the width of green from gMask.
void Lq2xLine16(uint16_t* dst0, uint16_t* dst1, const uint16_t* src0, const uint16_t* src1,
                const uint16_t* src2, int count) {
    RuleKernel<uint16_t, true>(InterpFormat.rbMask, InterpFormat.gMask, false)
        .Line(dst0, dst1, src0, src1, src2, count);
}

// Equality covers all 32 bits, so pixels that differ in the top byte alone count as different
// here, unlike in the hq2x comparison.
void Lq2xLine32(uint32_t* dst0, uint32_t* dst1, const uint32_t* src0, const uint32_t* src1,
                const uint32_t* src2, int count) {
    RuleKernel<uint32_t, true>(0xFF00FF, 0xFF00, false).Line(dst0, dst1, src0, src1, src2, count);
}
