// The waiting-game directory: a server that lists hosted games. The dialog
// reads the list; the hosting worker registers its game, proves that the
// game port can be reached, and keeps the registration alive. Text lines
// over TCP, fields separated by TAB, user texts as hexadecimal UTF-8.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "netplay/socket_layer.h"

constexpr size_t kMaxListedGames = 100;
constexpr size_t kListedTitleMax = 160;
constexpr size_t kListedNicknameMax = 32;
constexpr uint32_t kProbeWaitMs = 6500;
constexpr uint32_t kProbeReadMs = 1000;
constexpr uint32_t kProofSendMs = 1500;
constexpr uint32_t kKeepAliveMs = 5000;
constexpr size_t kProbeTokenLength = 32;

// The list commands in the order they are tried; each fixes the number of
// fields of its "GAME" lines.
enum class ListDialect { kListUdp, kList3, kList2 };
const char* ListCommand(ListDialect dialect);  // the line, LF included
size_t GameFieldCount(ListDialect dialect);

// One listed game as the dialog shows it.
struct ListedGame {
    std::string address;
    std::string displayLine;
    std::string fingerprint;  // always empty: no dialect carries one
    uint8_t udp = 0;
};

// A "GAME" line of the given dialect; false for any field out of order.
bool ParseGameLine(const std::string& line, ListDialect dialect, ListedGame* out);

// Reads the whole list; true only when it ended with "END". The vectors are
// appended to; games read before a failure stay in them.
bool ListWaitingGames(const std::string& directory, bool tls, std::vector<std::string>* addresses,
                      std::vector<std::string>* displayLines,
                      std::vector<std::string>* fingerprints, std::vector<uint8_t>* transports);

// What a host tells the directory about its game.
struct DirectoryGame {
    uint16_t port = 0;
    int maxPlayers = 2;
    std::string title;     // in the ANSI code page, as the settings hold it
    std::string nickname;
};

// Installs the directory's UDP probe and the proof to answer it with in the
// host's tunnel; empty texts take them out again. An empty function means a
// TCP game.
using ProbeReplyInstaller = std::function<void(const std::string& probe, const std::string& proof)>;
class UdpTunnel;
// The installer for a host tunnel; an empty function (a TCP game) for null.
ProbeReplyInstaller TunnelProbeReply(UdpTunnel* tunnel);

// "HOSTUDP" or "HOST4", port, maximum players, hexadecimal title and
// nickname ("Player" when none is left), LF.
std::string BuildRegistrationLine(const DirectoryGame& game, bool udp);
// A "VERIFY" answer of the right length and digits: the token and, for a
// UDP registration, the probe's text.
bool ParseVerify(const std::string& answer, bool udp, std::string* token, std::string* probeText);

// Registers the game on the connected directory link and answers the
// directory's reachability probe: over `listener` for a TCP game, through
// `udpProbe` for a tunnel game. "OK" when the directory lists the game,
// "ERR_PORT" when the probe did not get through, "ERR_VERSION" for a
// directory that lists without probing, the directory's own answer for
// anything else, and "" when the link failed.
std::string RegisterWaitingGame(SocketHandle link, SocketHandle listener, const DirectoryGame& game,
                                const ProbeReplyInstaller& udpProbe, const StopRequest* stop);

// The registration's keep-alive: "PING" every 5000 ms, "COUNT" as soon as
// the number of players differs from the one last reported.
class DirectoryKeepAlive {
 public:
    // After the registration (1 player: the host).
    void Start(int count = 1);
    // The line due now, or "" when nothing is due.
    std::string DueLine(int count) const;
    // Sends what is due; false when the directory answered anything but "OK"
    // or the exchange failed.
    bool Report(const SocketHandle* link, int count);

 private:
    uint32_t lastReport_ = 0;
    int reportedCount_ = 1;
};
