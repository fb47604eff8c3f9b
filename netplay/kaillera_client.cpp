/*
 * Lists the library's exports with their stdcall argument bytes and builds the decorated names,
 * such as "_kailleraSetInfos@4", for the loader's second lookup.
 */
#include "netplay/kaillera_client.h"

#include <cstdio>

const KailleraExport kKailleraExports[kKailleraExportCount] = {
    {"kailleraInit", 0},
    {"kailleraShutdown", 0},
    {"kailleraSetInfos", 4},
    {"kailleraSelectServerDialog", 4},
    {"kailleraModifyPlayValues", 8},
    {"kailleraChatSend", 4},
    {"kailleraEndGame", 0},
};

std::string KailleraDecoratedName(const KailleraExport& e) {
    char name[64];
    std::snprintf(name, sizeof name, "_%s@%d", e.name, e.argumentBytes);
    return name;
}
