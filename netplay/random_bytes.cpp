/*
 * Fills a buffer with random bytes, from the system's sources first and from the RDRAND
 * instruction when those give nothing. FillRandomBytes sets that order and FillFromDraws cuts
 * 32-bit draws into bytes. DrawRdrand may run only after HasRdrand has answered true. The mask of
 * sources to skip and the last source used are process-wide atomics.
 */
#include "netplay/random_bytes.h"

#include <atomic>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {
std::atomic<uint32_t> failingSources{0};
std::atomic<uint32_t> lastSource{kRandomNone};
}  // namespace

void SetFailingRandomSources(uint32_t mask) { failingSources = mask; }
uint32_t LastRandomSource() { return lastSource; }

bool FillFromDraws(uint8_t* buffer, uint32_t length, bool (*draw)(uint32_t*)) {
    uint32_t previous = 0;
    // Without this flag a first draw of 0 would equal the initial `previous` and be refused.
    bool first = true;
    for (uint32_t done = 0; done < length;) {
        uint32_t value = 0;
        bool got = false;
        for (int attempt = 0; attempt < 10 && !got; attempt++) {
            // A generator stuck on one value is as bad as none.
            got = draw(&value) && (first || value != previous);
        }
        if (!got) return false;
        previous = value;
        first = false;
        // The last draw may be cut: a length of 6 takes four bytes of the first and the low two of
        // the second.
        const uint32_t n = length - done < 4 ? length - done : 4;
        for (uint32_t i = 0; i < n; i++) buffer[done + i] = uint8_t(value >> (8 * i));
        done += n;
    }
    return true;
}

bool HasRdrand() {
#if defined(__i386__) || defined(__x86_64__)
    // __get_cpuid_max also checks that CPUID exists (the EFLAGS bit 21 test).
    if (__get_cpuid_max(0, nullptr) < 1) return false;
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    return (c & (1u << 30)) != 0;
#else
    return false;
#endif
}

#if defined(__i386__) || defined(__x86_64__)
// Only reached after HasRdrand, so the rest of the build needs no -mrdrnd.
__attribute__((target("rdrnd"))) bool DrawRdrand(uint32_t* value) {
    unsigned int v = 0;
    const bool ok = _rdrand32_step(&v) != 0;
    *value = v;
    return ok;
}
#else
bool DrawRdrand(uint32_t* value) {
    (void)value;
    return false;
}
#endif

int FillRandomBytes(uint8_t* buffer, uint32_t length) {
    if (length == 0) return 0;
    // Read once, so the whole call works with one mask.
    const uint32_t failing = failingSources;
    uint32_t source = FillFromSystemSources(buffer, length, failing);
    if (source == kRandomNone && !(failing & kRandomRdrand) && HasRdrand() &&
        FillFromDraws(buffer, length, DrawRdrand))
        source = kRandomRdrand;
    lastSource = source;
    if (source == kRandomNone) {
        // A failed source may have left part of the buffer written.
        std::memset(buffer, 0, length);
        return -1;
    }
    return 0;
}
