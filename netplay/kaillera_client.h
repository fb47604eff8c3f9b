// The Kaillera client library "kailleraclient.dll": its published entry
// points (all stdcall), the information record it takes and its loader.
// Only the decorated-name rule is portable; the loader is Windows code and
// finds nothing elsewhere.
#pragma once
#include <cstddef>
#include <string>

#if defined(_WIN32) && !defined(_WIN64)
#define QX_KAILLERA_CALL __stdcall
#else
#define QX_KAILLERA_CALL
#endif

// The information record of `kailleraSetInfos`, in the library's layout.
struct KailleraInfos {
    char* appName;
    char* gameList;  // titles, each with a zero byte, then one more zero byte
    int(QX_KAILLERA_CALL* gameCallback)(char* game, int player, int players);
    void(QX_KAILLERA_CALL* chatReceivedCallback)(char* nickname, char* text);
    void(QX_KAILLERA_CALL* clientDroppedCallback)(char* nickname, int player);
    void(QX_KAILLERA_CALL* moreInfosCallback)(char* game);
};

struct KailleraClient {
    void* module = nullptr;
    int(QX_KAILLERA_CALL* kailleraInit)() = nullptr;
    int(QX_KAILLERA_CALL* kailleraShutdown)() = nullptr;
    int(QX_KAILLERA_CALL* kailleraSetInfos)(KailleraInfos* infos) = nullptr;
    int(QX_KAILLERA_CALL* kailleraSelectServerDialog)(void* parent) = nullptr;
    int(QX_KAILLERA_CALL* kailleraModifyPlayValues)(void* values, int size) = nullptr;
    int(QX_KAILLERA_CALL* kailleraChatSend)(char* text) = nullptr;
    int(QX_KAILLERA_CALL* kailleraEndGame)() = nullptr;
};

constexpr char kKailleraLibraryName[] = "kailleraclient.dll";

// One export: its plain name and the byte count of its decorated name.
struct KailleraExport {
    const char* name;
    int argumentBytes;
};
constexpr size_t kKailleraExportCount = 7;
extern const KailleraExport kKailleraExports[kKailleraExportCount];

// "_%s@%d": the name a 32-bit stdcall export carries when nothing removed the
// decoration.
std::string KailleraDecoratedName(const KailleraExport& e);

// Loads "kailleraclient.dll" from `folder` (with its trailing separator) by
// full path and resolves the seven entry points, each by its plain name and
// else by its decorated one. False, with the library freed and `client`
// cleared, when the library or any entry point is missing.
bool LoadKailleraClient(const std::string& folder, KailleraClient& client);
// Frees the library and clears every entry point.
void FreeKailleraClient(KailleraClient& client);
