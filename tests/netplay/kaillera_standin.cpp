// A stand-in for the Kaillera client library, built from what the program
// expects of it: the seven entry points, the information record kept as
// given, and a value exchange of one player that hands the values back.
// Which names it exports is up to the .def file it is linked with.
#include <windows.h>

#include <cstring>

#include "netplay/kaillera_client.h"

namespace {

KailleraInfos infos{};
int initCount = 0;

}  // namespace

extern "C" {

int QX_KAILLERA_CALL kailleraInit() { return ++initCount; }

int QX_KAILLERA_CALL kailleraShutdown() {
    initCount = 0;
    return 0;
}

int QX_KAILLERA_CALL kailleraSetInfos(KailleraInfos* given) {
    if (given) infos = *given;
    return 0;
}

// The lobby closes at once: no game is started.
int QX_KAILLERA_CALL kailleraSelectServerDialog(void*) { return 0; }

int QX_KAILLERA_CALL kailleraModifyPlayValues(void* values, int size) {
    return values && size > 0 ? size : -1;
}

int QX_KAILLERA_CALL kailleraChatSend(char*) { return 0; }

int QX_KAILLERA_CALL kailleraEndGame() { return 0; }

}  // extern "C"
