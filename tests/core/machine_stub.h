#pragma once
// Test-only definitions of the few machine operations that the controller
// hub and the backup code call, for tests that build a bare machine around
// the parts they exercise instead of the whole console.

#include "core/nes.h"

inline int g_stubPalModeCalls = 0;

#define QX_DEFINE_MACHINE_STUBS                      \
    NES::~NES() {}                                   \
    void NES::SetPalMode(int pal) {                  \
        palMode = pal;                               \
        g_stubPalModeCalls++;                        \
    }
