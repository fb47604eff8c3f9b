/*
 * Speaks the directory's tab-separated line protocol: it lists waiting games, registers a game and
 * keeps the registration alive. ListWaitingGames finds a list dialect the directory answers and
 * turns each line into parallel address, display, fingerprint and transport entries.
 * RegisterWaitingGame sends the game and, when asked to verify, proves that the port can be
 * reached by answering a probe over TCP or through the UDP tunnel. DirectoryKeepAlive then decides
 * when a player count or a ping is due. User texts travel as hexadecimal UTF-8, so they cannot
 * contain a tab or line end that would break a line.
 */
#include "netplay/directory_client.h"

#include <cstdio>

#include "netplay/game_message.h"
#include "netplay/text_codec.h"
#include "netplay/transport.h"
#include "netplay/udp_tunnel.h"

namespace {

// Empty fields are kept, so "a", two tabs and "b" give three fields, and an empty line gives one.
// The exact field counts tested later depend on this.
std::vector<std::string> SplitAtTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t begin = 0;
    for (;;) {
        const size_t tab = line.find('\t', begin);
        if (tab == std::string::npos) break;
        fields.push_back(line.substr(begin, tab - begin));
        begin = tab + 1;
    }
    fields.push_back(line.substr(begin));
    return fields;
}

bool IsHexText(const std::string& text, size_t begin, size_t end) {
    std::string ignored;
    return HexDecode(text, begin, end, &ignored);
}

// Hexadecimal UTF-8 from the directory to a sanitized ANSI text.
bool DecodeUserText(const std::string& hex, size_t maximum, std::string* out) {
    std::string utf8;
    if (!HexDecode(hex, 0, hex.size(), &utf8)) return false;
    *out = SanitizeText(RecodeText(utf8, kCodePageUtf8, kCodePageAnsi), maximum);
    return true;
}

std::string EncodeUserText(const std::string& ansi) {
    return HexEncode(RecodeText(ansi, kCodePageAnsi, kCodePageUtf8));
}

// Closes the directory connection on every way out of the listing.
struct DirectoryConnection {
    SocketHandle s = kNoSocket;
    ~DirectoryConnection() { Reset(); }
    void Reset() {
        if (s != kNoSocket) Sockets().Close(s);
        s = kNoSocket;
    }
};

const char kProbePrefix[] = "QXPROBE";
const char kProofPrefix[] = "QXPROOF";

}  // namespace

const char* ListCommand(ListDialect dialect) {
    switch (dialect) {
        case ListDialect::kListUdp:
            return "LISTUDP\n";
        case ListDialect::kList3:
            return "LIST3\n";
        case ListDialect::kList2:
            break;
    }
    return "LIST2\n";
}

size_t GameFieldCount(ListDialect dialect) {
    switch (dialect) {
        case ListDialect::kListUdp:
            return 7;
        case ListDialect::kList3:
            return 6;
        case ListDialect::kList2:
            break;
    }
    return 5;
}

// The dialects differ in their fields: LIST2 has no player count, shown as "?", so its maximum and
// texts sit one place earlier, and LISTUDP adds the transport at the end. `out` is written only
// after every check has passed, so a refused line leaves it unchanged.
bool ParseGameLine(const std::string& line, ListDialect dialect, ListedGame* out) {
    const std::vector<std::string> f = SplitAtTabs(line);
    if (f.size() != GameFieldCount(dialect) || f[0] != "GAME" || f[1].empty()) return false;
    const bool old = dialect == ListDialect::kList2;
    const std::string players = old ? "?" : f[2];
    const std::string& maximum = f[old ? 2 : 3];
    if (maximum.size() != 1 || maximum[0] < '2' || maximum[0] > '4') return false;
    // Both are single digits, so comparing characters compares the numbers: with a maximum of "4",
    // "1" to "4" pass and "5" fails.
    if (players.size() != 1 || (players[0] != '?' && (players[0] < '1' || players[0] > maximum[0])))
        return false;
    const size_t titleField = old ? 3 : 4;
    bool udp = false;
    if (dialect == ListDialect::kListUdp) {
        if (f[6] != "udp" && f[6] != "tcp") return false;
        udp = f[6] == "udp";
    }
    std::string title, nickname;
    if (!DecodeUserText(f[titleField], kListedTitleMax, &title) ||
        !DecodeUserText(f[titleField + 1], kListedNicknameMax, &nickname))
        return false;
    out->address = f[1];
    out->displayLine = players + "/" + maximum + " players  " +
                       (nickname.empty() ? std::string() : nickname + " - ") + title + "  " + f[1];
    if (udp) out->displayLine += " [UDP]";
    out->fingerprint.clear();
    out->udp = udp ? 1 : 0;
    return true;
}

bool ListWaitingGames(const std::string& directory, bool tls, std::vector<std::string>* addresses,
                      std::vector<std::string>* displayLines,
                      std::vector<std::string>* fingerprints, std::vector<uint8_t>* transports) {
    DirectoryConnection link;
    ListDialect dialect = ListDialect::kListUdp;
    std::string line;
    for (ListDialect d : {ListDialect::kListUdp, ListDialect::kList3, ListDialect::kList2}) {
        // Each dialect is tried on a fresh connection, from the one with the most fields to the
        // one with the fewest. If all three answer "ERR", that line fails ParseGameLine below and
        // the listing returns false.
        link.Reset();
        if (!ConnectDirectory(&link.s, directory, tls, nullptr)) return false;
        dialect = d;
        line = DirectoryRequest(&link.s, ListCommand(d));
        if (line != "ERR") break;
    }
    // The rest of the list shares one deadline.
    const uint32_t start = NetTick();
    size_t games = 0;
    for (;;) {
        if (line == "END") return true;
        // Tested after "END", so a list of exactly kMaxListedGames games still succeeds.
        if (games == kMaxListedGames) return false;
        ListedGame game;
        if (!ParseGameLine(line, dialect, &game)) return false;
        // Games are appended as they arrive, so a false return further on can leave a partial list
        // in the four vectors, which stay equally long.
        addresses->push_back(game.address);
        displayLines->push_back(game.displayLine);
        fingerprints->push_back(game.fingerprint);
        transports->push_back(game.udp);
        games++;
        if (!ReadTextLine(&link.s, &line, start, nullptr)) return false;
    }
}

std::string BuildRegistrationLine(const DirectoryGame& game, bool udp) {
    std::string nickname = SanitizeText(game.nickname, kListedNicknameMax);
    if (nickname.empty()) nickname = "Player";
    char head[64];
    std::snprintf(head, sizeof head, "%s\t%u\t%d\t", udp ? "HOSTUDP" : "HOST4",
                  unsigned(game.port), game.maxPlayers);
    return head + EncodeUserText(SanitizeText(game.title, kListedTitleMax)) + "\t" +
           EncodeUserText(nickname) + "\n";
}

bool ParseVerify(const std::string& answer, bool udp, std::string* token, std::string* probeText) {
    const size_t tokenEnd = 7 + kProbeTokenLength;
    // The exact length is checked first, which makes the fixed offsets below valid. 7 is the
    // length of "VERIFY" and its tab; the UDP form adds a tab and a second text of
    // kProbeTokenLength characters.
    if (answer.size() != (udp ? tokenEnd + 1 + kProbeTokenLength : tokenEnd)) return false;
    if (answer.compare(0, 7, "VERIFY\t") != 0 || !IsHexText(answer, 7, tokenEnd)) return false;
    if (udp && (answer[tokenEnd] != '\t' || !IsHexText(answer, tokenEnd + 1, answer.size())))
        return false;
    *token = answer.substr(7, kProbeTokenLength);
    probeText->clear();
    if (udp) *probeText = answer.substr(tokenEnd + 1);
    return true;
}

namespace {

// Waits one slice for the directory's answer or a probe connection:
// 1 the link, 2 the listener, 0 neither, kIoError on failure.
int WaitLinkOrProbe(SocketHandle link, SocketHandle listener) {
    SocketLayer& io = Sockets();
    const SocketHandle both[2] = {link, listener};
    const int r = io.SelectRead(both, 2, kWaitSliceMs);
    if (r != 1) return r;
    // The link is tested by itself with no wait, so it wins when both are ready and the
    // directory's verdict is read before another probe.
    return io.Select(link, false, 0) == 1 ? 1 : 2;
}

// One probe connection: the 8 probe bytes get the proof; anything else gets
// nothing. True when the proof went out.
bool AnswerTcpProbe(SocketHandle listener, const std::string& proof, const StopRequest* stop) {
    SocketLayer& io = Sockets();
    SocketHandle c = io.Accept(listener);
    if (c == kNoSocket) return false;
    bool sent = false;
    uint8_t probe[8];
    // The prefix and its line end are exactly the 8 bytes read.
    if (SetNonBlockingNoDelay(c) &&
        TransferAll(&c, probe, sizeof probe, false, NetTick(), kProbeReadMs, stop) &&
        std::string(reinterpret_cast<char*>(probe), sizeof probe) == std::string(kProbePrefix) + "\n") {
        sent = SendAll(c, reinterpret_cast<const uint8_t*>(proof.data()), uint32_t(proof.size()),
                       NetTick(), kProofSendMs, stop);
    }
    io.Close(c);
    return sent;
}

}  // namespace

// Returns the directory's final line, or "ERR_VERSION" when it accepts without asking for
// verification, "ERR_PORT" when the port was not proved, and an empty text when the exchange
// itself fails. A non-empty `udpProbe` selects the UDP form.
std::string RegisterWaitingGame(SocketHandle link, SocketHandle listener, const DirectoryGame& game,
                                const ProbeReplyInstaller& udpProbe, const StopRequest* stop) {
    const bool udp = bool(udpProbe);
    const std::string request = BuildRegistrationLine(game, udp);
    std::string answer;
    if (!SendAll(link, reinterpret_cast<const uint8_t*>(request.data()), uint32_t(request.size()),
                 NetTick(), kDirectorySendMs, stop) ||
        !ReadTextLine(&link, &answer, NetTick(), stop))
        return std::string();
    if (answer.compare(0, 7, "VERIFY\t") != 0) return answer == "OK" ? "ERR_VERSION" : answer;
    std::string token, probeText;
    if (!ParseVerify(answer, udp, &token, &probeText)) return std::string();
    const std::string proof = std::string(kProofPrefix) + "\t" + token + "\n";

    if (udp) {
        // The reply is installed before the wait for the verdict, because the probe reaches the
        // tunnel while this thread is blocked on the link.
        udpProbe(std::string(kProbePrefix) + "\t" + probeText + "\n", proof);
        std::string line;
        const bool read = ReadTextLine(&link, &line, NetTick(), stop);
        // Empty texts replace the probe and the proof whether or not the verdict arrived.
        udpProbe(std::string(), std::string());
        return read ? line : "ERR_PORT";
    }

    const uint32_t start = NetTick();
    bool proofSent = false;
    // Each wait lasts one slice at most, so a stop request or the deadline is noticed between
    // slices. More than one probe connection may come; one that gets no proof does not end the
    // loop.
    while (!DeadlinePassed(start, kProbeWaitMs) && !StopRaised(stop)) {
        const int ready = WaitLinkOrProbe(link, listener);
        if (ready == kIoError) return std::string();
        if (ready == 1) {
            std::string line;
            if (!ReadTextLine(&link, &line, NetTick(), stop)) return std::string();
            if (line != "OK") return line;
            // "OK" counts only when this side really sent a proof over its listener.
            return proofSent ? "OK" : "ERR_PORT";
        }
        if (ready == 2 && AnswerTcpProbe(listener, proof, stop)) proofSent = true;
    }
    return "ERR_PORT";
}

ProbeReplyInstaller TunnelProbeReply(UdpTunnel* tunnel) {
    // The empty function makes RegisterWaitingGame take the TCP path. Otherwise the returned
    // function holds the bare pointer, so the tunnel must outlive it.
    if (!tunnel) return ProbeReplyInstaller();
    return [tunnel](const std::string& probe, const std::string& proof) {
        tunnel->SetProbeReply(NetBytes(probe.begin(), probe.end()), NetBytes(proof.begin(), proof.end()));
    };
}

void DirectoryKeepAlive::Start(int count) {
    lastReport_ = NetTick();
    reportedCount_ = count;
}

std::string DirectoryKeepAlive::DueLine(int count) const {
    // A changed count goes out at once and takes the place of a ping, since either one restarts
    // the interval in Report.
    if (count != reportedCount_) return "COUNT\t" + std::to_string(count) + "\n";
    // The unsigned difference stays right across a tick wrap; the ping is due from exactly
    // kKeepAliveMs on.
    if (uint32_t(NetTick() - lastReport_) > kKeepAliveMs - 1) return "PING\n";
    return std::string();
}

bool DirectoryKeepAlive::Report(const SocketHandle* link, int count) {
    const std::string line = DueLine(count);
    if (line.empty()) return true;
    // The time and the count are stored only after "OK", so an unanswered report stays due. True
    // also covers the case where nothing had to be sent.
    if (DirectoryRequest(link, line) != "OK") return false;
    lastReport_ = NetTick();
    reportedCount_ = count;
    return true;
}
