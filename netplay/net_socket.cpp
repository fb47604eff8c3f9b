#include "netplay/net_socket.h"

#include "netplay/netplay_session.h"

namespace {
constexpr int kVersion11 = 0x0101;
}  // namespace

NetSocket::~NetSocket() { Shutdown(); }

bool NetSocket::Init(void* notifyWindow) {
  Close();
  EndWinsockLayer();
  const int version = layer_.start();
  if (version < 0) return false;
  started_ = true;
  if (version != kVersion11) {
    EndWinsockLayer();
    return false;
  }
  notifyWindow_ = notifyWindow;
  return true;
}

void NetSocket::Shutdown() {
  Close();
  EndWinsockLayer();
}

void NetSocket::Close() {
  if (session_.netplayState.load() != 0) session_.Stop();
  connected_ = false;
}

bool NetSocket::IsNetplayActive() const {
  return session_.netplayState.load() != 0 || (started_ && connected_);
}

void NetSocket::EndWinsockLayer() {
  if (started_) layer_.end();
  started_ = false;
  notifyWindow_ = nullptr;
}
