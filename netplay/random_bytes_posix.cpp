/*
 * Fills the buffer from getrandom, in a loop because one call may return fewer bytes than asked.
 */
#include <errno.h>
#include <sys/random.h>

#include "netplay/random_bytes.h"

uint32_t FillFromSystemSources(uint8_t* buffer, uint32_t length, uint32_t failing) {
    if (failing & kRandomSystem) return kRandomNone;
    uint32_t done = 0;
    while (done < length) {
        const ssize_t r = ::getrandom(buffer + done, length - done, 0);
        // A signal came before any byte did: ask again.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return kRandomNone;
        done += uint32_t(r);
    }
    return kRandomSystem;
}
