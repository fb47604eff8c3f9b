// The Windows sockets layer behind NetSocket.
#include <winsock2.h>

#include "netplay/net_socket.h"

namespace {

int StartWinsock() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return -1;
  return data.wVersion;
}

void EndWinsock() { WSACleanup(); }

}  // namespace

const NetSocket::WinsockLayer NetSocket::kSystemLayer = {&StartWinsock, &EndWinsock};
