// The Windows sources, each loaded at run time from the system folder:
// BCryptGenRandom, then SystemFunction036, then CryptGenRandom.
#include <windows.h>

#include "netplay/random_bytes.h"
#include "netplay/system_library_win.h"

namespace {

// These types must match the exported functions exactly, WINAPI included: on 32-bit x86 a wrong
// calling convention would unbalance the stack.
typedef LONG(WINAPI* BCryptGenRandomFn)(void*, PUCHAR, ULONG, ULONG);
typedef BOOLEAN(WINAPI* RtlGenRandomFn)(PVOID, ULONG);
typedef BOOL(WINAPI* CryptAcquireContextAFn)(ULONG_PTR*, LPCSTR, LPCSTR, DWORD, DWORD);
typedef BOOL(WINAPI* CryptGenRandomFn)(ULONG_PTR, DWORD, BYTE*);
typedef BOOL(WINAPI* CryptReleaseContextFn)(ULONG_PTR, DWORD);

constexpr ULONG kSystemPreferredRng = 2;   // BCRYPT_USE_SYSTEM_PREFERRED_RNG
constexpr DWORD kProvRsaFull = 1;
constexpr DWORD kVerifyContext = 0xF0000000;  // CRYPT_VERIFYCONTEXT
constexpr DWORD kSilent = 0x40;               // CRYPT_SILENT

template <typename Fn>
Fn Find(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool FromBcrypt(uint8_t* buffer, uint32_t length) {
    HMODULE module = LoadSystemLibrary("bcrypt.dll");
    if (!module) return false;
    bool ok = false;
    // A null algorithm handle is accepted only together with the system-preferred flag. The result
    // is an NTSTATUS, where zero and positive values mean success.
    if (auto gen = Find<BCryptGenRandomFn>(module, "BCryptGenRandom"))
        ok = gen(nullptr, buffer, length, kSystemPreferredRng) >= 0;
    FreeLibrary(module);
    return ok;
}

// One load of the library serves both sources, CryptGenRandom being tried only when
// SystemFunction036 is masked, absent or fails.
uint32_t FromAdvapi(uint8_t* buffer, uint32_t length, uint32_t failing) {
    HMODULE module = LoadSystemLibrary("advapi32.dll");
    if (!module) return kRandomNone;
    uint32_t source = kRandomNone;
    auto rtl = Find<RtlGenRandomFn>(module, "SystemFunction036");
    if (!(failing & kRandomRtlGen) && rtl && rtl(buffer, length)) source = kRandomRtlGen;
    if (source == kRandomNone && !(failing & kRandomCryptoApi)) {
        auto acquire = Find<CryptAcquireContextAFn>(module, "CryptAcquireContextA");
        auto gen = Find<CryptGenRandomFn>(module, "CryptGenRandom");
        auto release = Find<CryptReleaseContextFn>(module, "CryptReleaseContext");
        ULONG_PTR context = 0;
        // All three functions must be found before a context is acquired, so an acquired one can
        // be released. kVerifyContext asks for no stored key container, and kSilent forbids any
        // dialog.
        if (acquire && gen && release &&
            acquire(&context, nullptr, nullptr, kProvRsaFull, kVerifyContext | kSilent)) {
            if (gen(context, length, buffer)) source = kRandomCryptoApi;
            release(context, 0);
        }
    }
    FreeLibrary(module);
    return source;
}

}  // namespace

// A later source writes the buffer from its start, over whatever a failed one left. When all fail
// the content is unspecified, and FillRandomBytes zeroes it.
uint32_t FillFromSystemSources(uint8_t* buffer, uint32_t length, uint32_t failing) {
    if (!(failing & kRandomBcrypt) && FromBcrypt(buffer, length)) return kRandomBcrypt;
    return FromAdvapi(buffer, length, failing);
}
