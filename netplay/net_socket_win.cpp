// The Windows side of NetSocket: the sockets layer's start, and socket
// events, status messages and chat lines as window messages.
#include <winsock2.h>

#include "netplay/net_socket.h"

namespace {

int StartWinsock() {
  WSADATA data;
  // A failed start is reported as -1, which cannot be mistaken for a version: wVersion is an
  // unsigned 16-bit word and so becomes 0 or more as an int.
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return -1;
  return data.wVersion;
}

// Winsock counts its starts, so this must run once for each StartWinsock that did not return -1.
void EndWinsock() { WSACleanup(); }

long SelectBits(int events) {
  long bits = 0;
  if (events & kLinkWatchAccept) bits |= FD_ACCEPT;
  if (events & kLinkWatchConnect) bits |= FD_CONNECT;
  if (events & kLinkWatchRead) bits |= FD_READ;
  if (events & kLinkWatchClose) bits |= FD_CLOSE;
  return bits;
}

class WindowEvents final : public DirectLinkEvents {
 public:
  bool Watch(void* window, SocketHandle s, int events) override {
    if (window == nullptr) return false;
    // Each call replaces the socket's earlier selection, so `events` must name the whole set
    // wanted; 0 ends the messages. The call also makes the socket non-blocking.
    return WSAAsyncSelect(SOCKET(s), static_cast<HWND>(window), WM_APP + kLinkSocketEvent,
                          SelectBits(events)) == 0;
  }
  void Post(void* window, int message) override {
    PostMessageA(static_cast<HWND>(window), WM_APP + message, 0, 0);
  }
  void ShowChat(void* window, const std::string& text) override {
    COPYDATASTRUCT data;
    data.dwData = 0;
    // The size counts the closing zero: "hi" is sent as 3 bytes.
    data.cbData = DWORD(text.size() + 1);
    data.lpData = const_cast<char*>(text.c_str());
    // Sent and not posted, because `text` only has to live until this call returns.
    SendMessageA(static_cast<HWND>(window), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  }
};

WindowEvents windowEvents;

}  // namespace

const NetSocket::WinsockLayer NetSocket::kSystemLayer = {&StartWinsock, &EndWinsock};

DirectLinkEvents* NetSocket::SystemEvents() { return &windowEvents; }
