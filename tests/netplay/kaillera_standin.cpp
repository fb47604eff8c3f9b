// A stand-in for the Kaillera client library, built from what the program
// expects of it: the seven entry points and the information record kept as
// given. Its server dialog is scripted by its settings file, named by the
// environment variable QX_KAILLERA_STANDIN (an ini file, section [standin]):
//   Log=path        what the program handed over and what came back
//   Game=title      start this game through the game-start callback
//   Player=n        as player n (default 1)
//   Players=n       of n players (default 1)
//   Chat=text       deliver this chat line from "Peer" before the game
// Without a relay, every other player's value record is a copy of the own
// one (a mirror), so a game of any size runs in one process.
// Which names it exports is up to the .def file it is linked with.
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
    const std::string game = Setting(file, "Game");
    if (game.empty() || !infos.gameCallback) return 0;
    const int player = GetPrivateProfileIntA("standin", "Player", 1, file);
    players = GetPrivateProfileIntA("standin", "Players", 1, file);
    const std::string chat = Setting(file, "Chat");
    if (!chat.empty() && infos.chatReceivedCallback) {
        char nick[] = "Peer";
        std::string text = chat;
        infos.chatReceivedCallback(nick, &text[0]);
    }
    std::string name = game;
    const int result = infos.gameCallback(&name[0], player, players);
    Log("game " + std::to_string(result));
    return 0;
}

int QX_KAILLERA_CALL kailleraModifyPlayValues(void* values, int size) {
    if (!values || size <= 0) return -1;
    if (players <= 1) return size;
    unsigned char* v = static_cast<unsigned char*>(values);
    for (int i = 1; i < players; i++) std::memcpy(v + i * size, v, size);
    return size * players;
}

int QX_KAILLERA_CALL kailleraChatSend(char* text) {
    Log(std::string("chat ") + (text ? text : "(null)"));
    return 0;
}

int QX_KAILLERA_CALL kailleraEndGame() {
    Log("end game");
    return 0;
}

}  // extern "C"
