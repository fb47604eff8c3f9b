/*
 * Loads the Kaillera library and fills the client only after every entry point has been found, so
 * a caller gets either a complete client or a cleared one.
 */
#include <windows.h>

#include <cstring>

#include "netplay/kaillera_client.h"

namespace {

FARPROC Resolve(HMODULE module, const KailleraExport& e) {
    if (FARPROC p = GetProcAddress(module, e.name)) return p;
    return GetProcAddress(module, KailleraDecoratedName(e).c_str());
}

template <typename F>
void Assign(F& slot, FARPROC p) {
    // The pointer's bytes are copied instead of cast between function types, which needs both to
    // have the same size.
    static_assert(sizeof(F) == sizeof(FARPROC), "entry points are plain code pointers");
    std::memcpy(&slot, &p, sizeof slot);
}

}  // namespace

bool LoadKailleraClient(const std::string& folder, KailleraClient& client) {
    client = KailleraClient{};
    const std::string path = folder + kKailleraLibraryName;
    // The path and its closing zero must fit in MAX_PATH (260): 259 characters pass.
    if (path.size() >= MAX_PATH) return false;
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) return false;
    FARPROC p[kKailleraExportCount];
    for (size_t i = 0; i < kKailleraExportCount; i++) {
        p[i] = Resolve(module, kKailleraExports[i]);
        if (!p[i]) {
            FreeLibrary(module);
            return false;
        }
    }
    client.module = module;
    // The indexes follow the order of kKailleraExports; reordering that table alone would bind the
    // wrong functions.
    Assign(client.kailleraInit, p[0]);
    Assign(client.kailleraShutdown, p[1]);
    Assign(client.kailleraSetInfos, p[2]);
    Assign(client.kailleraSelectServerDialog, p[3]);
    Assign(client.kailleraModifyPlayValues, p[4]);
    Assign(client.kailleraChatSend, p[5]);
    Assign(client.kailleraEndGame, p[6]);
    return true;
}

void FreeKailleraClient(KailleraClient& client) {
    if (client.module) FreeLibrary(static_cast<HMODULE>(client.module));
    client = KailleraClient{};
}
