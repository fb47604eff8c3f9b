#include <winsock2.h>

#include "tools/qxnet_sockets.h"

// Ended by the process's exit.
bool StartSocketsLayer() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}
