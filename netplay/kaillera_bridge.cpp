/*
 * Runs a Kaillera session from loading the client library to freeing it, and each game started in
 * between. OpenKaillera scans the ROM folders, gives the library a title list and its callbacks,
 * and tears everything down once the server dialog returns. While the dialog is open, the
 * callbacks reach the session and host through two file-level pointers. A game start turns the
 * title back into a path, loads that ROM and, with two or more players, agrees on player 1's start
 * data before play begins.
 */
#include "netplay/kaillera_bridge.h"

#include <cstring>

#include "base/app_paths.h"
#include "netplay/kaillera_client.h"
#include "netplay/kaillera_records.h"
#include "netplay/netplay_session.h"
#include "netplay/rom_identity.h"
#include "netplay/state_image.h"
#include "netplay/title_database.h"

const char kKailleraNoGameText[] = "Open a matching ROM and reopen Kaillera.";
const char kKailleraNoMachineText[] =
    "Open a matching ROM and disable any active cheats before starting.";
const char kKailleraNoSyncText[] =
    "Could not synchronize the Kaillera game. Match the ROM and Quenatrix-T version.";

namespace {

// Folds only ASCII letters, so the result does not depend on the locale and other bytes must match
// exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SamePathIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// The entry point is null while no library is loaded, so RunKailleraGame's refusals also work
// without one.
void EndLibraryGame(NetplaySession& session) {
    if (session.kaillera.kailleraEndGame) session.kaillera.kailleraEndGame();
}

// The library's callbacks carry no context: these are the session and
// window of the one client that runs.
NetplaySession* openSession = nullptr;
KailleraHost* openHost = nullptr;

// Without an open session or host it answers 1, the same value as a refused start.
int QX_KAILLERA_CALL KailleraGameCallback(char* game, int player, int players) {
    if (!openSession || !openHost) return 1;
    return RunKailleraGame(*openSession, *openHost, game, player, players);
}

void QX_KAILLERA_CALL KailleraChatCallback(char* nickname, char* text) {
    if (openSession) openSession->KailleraChatReceived(nickname, text);
}

void QX_KAILLERA_CALL KailleraDropCallback(char*, int player) {
    if (openSession) openSession->KailleraPlayerDropped(player);
}

}  // namespace

void BuildKailleraGameMap(const std::vector<RomListEntry>& entries, const char* runningPath,
                          KailleraGameMap& map) {
    map.clear();
    for (const RomListEntry& e : entries) map.emplace(e.title, e.path);
    if (!runningPath) return;
    std::string title;
    bool found = false;
    for (const RomListEntry& e : entries) {
        if (SamePathIgnoringCase(e.path, runningPath)) {
            title = e.title;
            found = true;
            break;
        }
    }
    // Only a running ROM that the catalogue does not hold is read from disk for its title.
    if (!found) title = GetRomDisplayNameFromFile(runningPath);
    // Assignment overwrites where emplace keeps the first entry: if title "A" has paths p1 and p2
    // and p2 is running, "A" ends up at p2.
    if (!title.empty()) map[title] = runningPath;
}

std::vector<char> BuildKailleraGameList(const KailleraGameMap& map) {
    std::vector<char> list;
    for (const auto& game : map) {
        list.insert(list.end(), game.first.begin(), game.first.end());
        list.push_back('\0');
    }
    list.push_back('\0');
    // The loop adds no zero byte for an empty map, so a second one keeps the list's end at two
    // zeros: "A" and "B" give A 0 B 0 0, no titles give 0 0.
    if (map.empty()) list.push_back('\0');
    return list;
}

int RunKailleraGame(NetplaySession& session, KailleraHost& host, const char* game, int player,
                    int players) {
    // Players count from 1, and `players < player` also rules out a count below 1. Bad arguments
    // return before anything in the session changes.
    if (!game || player < 1 || players < player || players > kKailleraMaxPlayers) return 1;
    const auto found = session.kailleraGames.find(game);
    if (found == session.kailleraGames.end()) {
        EndLibraryGame(session);
        host.ShowError(kKailleraNoGameText);
        return 1;
    }
    const std::string path = found->second;
    NetplaySettings& settings = session.settings;
    settings.Init();

    NES* machine = host.LoadRom(path);
    session.kailleraMachine = machine;
    NetplayRomIdentity identity;
    // A null machine skips the capture. On either failure the host is released and the library's
    // game ended before the error is shown.
    if (!machine || !CaptureRomIdentity(machine, &identity)) {
        session.kailleraMachine = nullptr;
        host.Abort();
        EndLibraryGame(session);
        host.ShowError(kKailleraNoMachineText);
        return 1;
    }
    settings.romImage = std::move(identity.romImage);
    std::memcpy(settings.romSha256.data(), identity.romSha256, kSha256Bytes);
    std::memcpy(settings.optionBytes.data(), identity.optionBytes, 5);
    settings.gameTitle = identity.gameTitle;

    settings.players = players;
    session.playerCount.exchange(players);
    // The library numbers players from 1, the session from 0.
    session.ownIndex.exchange(player - 1);
    settings.allowStateTransfer = host.TransferStateOption();
    session.kailleraGameEnded.exchange(0);

    bool ready = true;
    // A lone player has nobody to agree with, so only the battery RAM is captured and the options
    // stay as read from the machine.
    if (players == 1) {
        CaptureBatteryImage(*machine, settings.batteryImage);
    } else {
        // The start data functions take references to arrays of exactly 32 and 5 bytes, hence
        // these copies.
        uint8_t sha[32], options[5];
        std::memcpy(sha, settings.romSha256.data(), 32);
        std::memcpy(options, settings.optionBytes.data(), 5);
        std::vector<uint8_t> data;
        // Only player 1 fills `data`; the others enter the transfer with it empty and read the
        // received block from it afterwards.
        if (player == 1) {
            CaptureBatteryImage(*machine, settings.batteryImage);
            ready = BuildKailleraStartData(sha, options, settings.allowStateTransfer,
                                           settings.batteryImage, data);
        }
        ready = ready && session.KailleraTransfer(data, kKailleraStartDataKind,
                                                  kKailleraStartDataLimit);
        const bool matched = ready && KailleraStartDataMatches(data, sha);
        bool allMatch = false, allWant = false;
        // A ROM mismatch does not skip this exchange: it is sent as `matched` = false, so the
        // other players refuse the start too instead of going on alone. Only a failed build or
        // transfer skips it.
        ready = ready && session.KailleraReadyExchange(matched, settings.allowStateTransfer,
                                                       allMatch, allWant);
        ready = ready && matched && allMatch;
        if (ready) {
            // Everyone, player 1 included, takes options and battery RAM from the same block, so
            // all machines start alike. The reads are in range because `matched` implies at least
            // 38 bytes; exactly 38 leaves the battery image empty.
            std::memcpy(settings.optionBytes.data(), &data[kKailleraStartOptionsAt], 5);
            // State transfer needs the wish of every player and the flag in player 1's block.
            settings.allowStateTransfer = allWant && data[kKailleraStartFlagAt] != 0;
            settings.batteryImage.assign(data.begin() + kKailleraStartBatteryAt, data.end());
        }
    }
    if (ready && host.StartGame()) {
        host.RunGame();
        return 0;
    }
    // Reached by a failed agreement and by a StartGame that returned false.
    session.kailleraMachine = nullptr;
    host.Abort();
    EndLibraryGame(session);
    host.ShowError(kKailleraNoSyncText);
    return 1;
}

bool NetplaySession::OpenKaillera(KailleraHost& host, void* mainWindow,
                                  const char* runningRomPath) {
    NetplaySession& session = *this;
    session.Stop();
    if (!LoadKailleraClient(GetProgramFolder(), session.kaillera)) return false;
    session.kailleraWindow = mainWindow;
    std::vector<RomListEntry> entries;
    ScanRomFolders(entries, ScanStopRequest());
    BuildKailleraGameMap(entries, runningRomPath, session.kailleraGames);
    std::vector<char> gameList = BuildKailleraGameList(session.kailleraGames);
    // The record takes non-const `char*`, so name and list are passed as writable copies; `sizeof`
    // includes the closing zero byte.
    std::vector<char> appName(kKailleraAppName, kKailleraAppName + sizeof kKailleraAppName);
    KailleraInfos infos{};
    infos.appName = appName.data();
    infos.gameList = gameList.data();
    infos.gameCallback = KailleraGameCallback;
    infos.chatReceivedCallback = KailleraChatCallback;
    infos.clientDroppedCallback = KailleraDropCallback;
    infos.moreInfosCallback = nullptr;
    // Set before the library is initialised, so that no callback can arrive while they are null.
    openSession = &session;
    openHost = &host;

    session.kaillera.kailleraInit();
    session.kaillera.kailleraSetInfos(&infos);
    session.kaillera.kailleraSelectServerDialog(mainWindow);

    // The session stops while the library is still loaded, because freeing it clears the entry
    // points the session holds. The callback pointers are dropped only after that.
    session.Stop();
    session.kaillera.kailleraShutdown();
    FreeKailleraClient(session.kaillera);
    openSession = nullptr;
    openHost = nullptr;
    session.kailleraWindow = nullptr;
    session.kailleraMachine = nullptr;
    session.kailleraGames.clear();
    return true;
}

// An empty result makes BuildKailleraGameMap leave the running ROM out of the map.
std::string GetRomDisplayNameFromFile(const std::string& path) {
    std::vector<uint8_t> image;
    size_t offset = 0, size = 0;
    if (!LoadInesImage(path, image, &offset, &size)) return std::string();
    return GetRomListTitle(path, image.data() + offset, size);
}
