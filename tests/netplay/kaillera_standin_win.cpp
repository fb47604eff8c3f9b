// A stand-in for the Kaillera client library, built from what the program
// expects of it: the seven entry points and the information record kept as
// given. Its server dialog is scripted by its settings file, named by the
// environment variable QX_KAILLERA_STANDIN (an ini file, section [standin]):
//   Log=path        what the program handed over and what came back
//   Game=title      start this game through the game-start callback ("*":
//                   the first title of the program's game list)
//   Player=n        as player n (default 1)
//   Players=n       of n players (default 1)
//   Chat=text       deliver this chat line from "Peer" before the game
//   RelayPort=n     play through the relay on 127.0.0.1:n (tools/kaillera_relay.h)
//   Modal=1         keep the parent window disabled while the game runs, as
//                   a modal dialog over it would
// Without a relay, every other player's value record is a copy of the own
// one (a mirror), so a game of any size runs in one process.
// Which names it exports is up to the .def file it is linked with.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "netplay/kaillera_client.h"

namespace {

KailleraInfos infos{};
int initCount = 0;
int players = 1;
std::string logPath;
SOCKET relay = INVALID_SOCKET;

std::string Setting(const std::string& file, const char* key) {
    char value[512] = {};
    GetPrivateProfileStringA("standin", key, "", value, sizeof value, file.c_str());
    return value;
}

void Log(const std::string& line) {
    if (logPath.empty()) return;
    if (FILE* f = std::fopen(logPath.c_str(), "ab")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

std::string GameListText(const char* list) {
    std::string text;
    if (!list) return "(none)";
    while (*list) {
        text += list;
        text += '|';
        list += std::strlen(list) + 1;
    }
    return text;
}


bool SendBytes(const void* data, int length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const int n = send(relay, p, length, 0);
        if (n <= 0) return false;
        p += n;
        length -= n;
    }
    return true;
}

bool RecvBytes(void* data, int length) {
    char* p = static_cast<char*>(data);
    while (length > 0) {
        const int n = recv(relay, p, length, 0);
        if (n <= 0) return false;
        p += n;
        length -= n;
    }
    return true;
}

bool ConnectRelay(int port, int player, int count) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    relay = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (relay == INVALID_SOCKET || connect(relay, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        return false;
    const char nodelay = 1;
    setsockopt(relay, IPPROTO_TCP, TCP_NODELAY, &nodelay, 1);
    const unsigned char hello[3] = {'H', static_cast<unsigned char>(player),
                                    static_cast<unsigned char>(count)};
    return SendBytes(hello, 3);
}

void CloseRelay() {
    if (relay == INVALID_SOCKET) return;
    closesocket(relay);
    relay = INVALID_SOCKET;
    WSACleanup();
}

// One call through the relay; chat and drops that arrive first go to the
// program's callbacks.
int RelayCall(unsigned char* values, int size) {
    const unsigned char head[2] = {'V', static_cast<unsigned char>(size)};
    if (!SendBytes(head, 2) || !SendBytes(values, size)) return -1;
    for (;;) {
        unsigned char type;
        if (!RecvBytes(&type, 1)) return -1;
        if (type == 'R') {
            unsigned char r[4];
            if (!RecvBytes(r, 4)) return -1;
            const int result = int(r[0] | r[1] << 8 | r[2] << 16 | unsigned(r[3]) << 24);
            if (result > 64) return -1;
            if (result > 0 && !RecvBytes(values, result)) return -1;
            return result;
        }
        if (type == 'D') {
            unsigned char player;
            if (!RecvBytes(&player, 1)) return -1;
            char nick[] = "Peer";
            Log("dropped " + std::to_string(player));
            if (infos.clientDroppedCallback) infos.clientDroppedCallback(nick, player);
            continue;
        }
        if (type != 'C') return -1;
        unsigned char length;
        char nick[256] = {}, text[256] = {};
        if (!RecvBytes(&length, 1) || !RecvBytes(nick, length) || !RecvBytes(&length, 1) ||
            !RecvBytes(text, length)) {
            return -1;
        }
        if (infos.chatReceivedCallback) infos.chatReceivedCallback(nick, text);
    }
}

}  // namespace

extern "C" {

int QX_KAILLERA_CALL kailleraInit() { return ++initCount; }

int QX_KAILLERA_CALL kailleraShutdown() {
    Log("shutdown");
    initCount = 0;
    return 0;
}

int QX_KAILLERA_CALL kailleraSetInfos(KailleraInfos* given) {
    if (given) infos = *given;
    return 0;
}

int QX_KAILLERA_CALL kailleraSelectServerDialog(void* parent) {
    char file[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("QX_KAILLERA_STANDIN", file, MAX_PATH)) return 0;
    logPath = Setting(file, "Log");
    Log(std::string("dialog ") + (parent ? "with" : "without") + " parent");
    Log(std::string("app ") + (infos.appName ? infos.appName : "(none)"));
    Log("games " + GameListText(infos.gameList));
    Log(std::string("more ") + (infos.moreInfosCallback ? "set" : "null"));
    std::string game = Setting(file, "Game");
    if (game == "*") game = infos.gameList ? infos.gameList : "";
    if (game.empty() || !infos.gameCallback) return 0;
    const int player = GetPrivateProfileIntA("standin", "Player", 1, file);
    players = GetPrivateProfileIntA("standin", "Players", 1, file);
    const std::string chat = Setting(file, "Chat");
    if (!chat.empty() && infos.chatReceivedCallback) {
        char nick[] = "Peer";
        std::string text = chat;
        infos.chatReceivedCallback(nick, &text[0]);
    }
    const int port = GetPrivateProfileIntA("standin", "RelayPort", 0, file);
    if (port > 0 && !ConnectRelay(port, player, players)) {
        Log("no relay");
        CloseRelay();
        return 0;
    }
    std::string name = game;
    HWND owner = static_cast<HWND>(parent);
    const bool modal = GetPrivateProfileIntA("standin", "Modal", 0, file) != 0;
    const bool disabled = modal && owner && IsWindow(owner) && !EnableWindow(owner, FALSE);
    const int result = infos.gameCallback(&name[0], player, players);
    if (disabled) EnableWindow(owner, TRUE);
    Log("game " + std::to_string(result));
    CloseRelay();
    return 0;
}

int QX_KAILLERA_CALL kailleraModifyPlayValues(void* values, int size) {
    if (!values || size <= 0 || size > 16) return -1;
    if (relay != INVALID_SOCKET) return RelayCall(static_cast<unsigned char*>(values), size);
    if (players <= 1) return size;
    unsigned char* v = static_cast<unsigned char*>(values);
    for (int i = 1; i < players; i++) std::memcpy(v + i * size, v, size);
    return size * players;
}

int QX_KAILLERA_CALL kailleraChatSend(char* text) {
    Log(std::string("chat ") + (text ? text : "(null)"));
    if (relay != INVALID_SOCKET && text) {
        const size_t n = std::strlen(text) < 255 ? std::strlen(text) : 255;
        const unsigned char head[2] = {'C', static_cast<unsigned char>(n)};
        SendBytes(head, 2);
        SendBytes(text, static_cast<int>(n));
    }
    return 0;
}

int QX_KAILLERA_CALL kailleraEndGame() {
    Log("end game");
    // The relay tells the others that this player left.
    CloseRelay();
    return 0;
}

}  // extern "C"
