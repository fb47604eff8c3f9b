// The Kaillera bridge around the session: the game map and list handed to
// the client library, the game-start callback's work, and the display name of
// a ROM file. What the game start asks of the main window goes through
// `KailleraHost`, so the start runs against a fake window in tests.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "netplay/rom_catalogue.h"

class NES;
class NetplaySession;

class KailleraHost {
 public:
    virtual ~KailleraHost() = default;
    // `KailleraLoadRom`: the machine with that ROM running, paused; null when
    // there is none or cheats are active.
    virtual NES* LoadRom(const std::string& path) = 0;
    // `KailleraStart`: starts the game on the paused machine and resumes it.
    virtual bool StartGame() = 0;
    // `KailleraAbort`: resumes the machine paused by LoadRom.
    virtual void Abort() = 0;
    virtual void ShowError(const char* text) = 0;
    // Keeps the user interface alive until the session's state is 0 again
    // (or a quit request stopped the session).
    virtual void RunGame() = 0;
    // The `KailleraTransferState` option.
    virtual bool TransferStateOption() = 0;
};

constexpr char kKailleraAppName[] = "Quenatrix-T 0.97.1";
extern const char kKailleraNoGameText[];
extern const char kKailleraNoMachineText[];
extern const char kKailleraNoSyncText[];

using KailleraGameMap = std::map<std::string, std::string>;

// The titles of the catalogue (the first path of a title wins), and the
// running ROM under its own title when a path is given.
void BuildKailleraGameMap(const std::vector<RomListEntry>& entries, const char* runningPath,
                          KailleraGameMap& map);
// Every title with a zero byte behind it, then one more zero byte.
std::vector<char> BuildKailleraGameList(const KailleraGameMap& map);

// The game-start callback's work: runs the whole game; 0 after a game ran,
// 1 after a refused start.
int RunKailleraGame(NetplaySession& session, KailleraHost& host, const char* game, int player,
                    int players);

// `GetRomListTitle` of the ROM file's PRG and CHR data; "" when it cannot be
// loaded.
std::string GetRomDisplayNameFromFile(const std::string& path);
