// Random bytes from the system's sources (tunnel stream identifiers).
#pragma once
#include <cstdint>

// 0 on success; -1 when every source failed, and then the buffer is zero.
int FillRandomBytes(uint8_t* buffer, uint32_t length);

// Test seams: the sources in the order they are tried, a mask of sources
// made to fail, and the source that filled the last buffer.
enum RandomSource : uint32_t {
    kRandomNone = 0,
    kRandomBcrypt = 1,        // BCryptGenRandom (Windows)
    kRandomRtlGen = 2,        // SystemFunction036 (Windows)
    kRandomCryptoApi = 4,     // CryptGenRandom (Windows)
    kRandomSystem = 8,        // getrandom / the system's random device (others)
    kRandomRdrand = 16,       // the processor's RDRAND
};
void SetFailingRandomSources(uint32_t mask);
uint32_t LastRandomSource();

// The RDRAND source over a draw function (one attempt: true and a value, or
// false): up to 10 attempts per 32-bit value; from the second value on, a
// value equal to the previous accepted one counts as a failed attempt.
bool FillFromDraws(uint8_t* buffer, uint32_t length, bool (*draw)(uint32_t*));
// The processor reports RDRAND.
bool HasRdrand();
bool DrawRdrand(uint32_t* value);

// The platform's part (random_bytes_posix.cpp / random_bytes_win.cpp): tries
// the system's sources in order, skipping those in `failing`; the source
// that filled the buffer, or kRandomNone.
uint32_t FillFromSystemSources(uint8_t* buffer, uint32_t length, uint32_t failing);
