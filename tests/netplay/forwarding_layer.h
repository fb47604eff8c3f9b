// A socket layer that passes every call on to another (the system's, or
// whichever was in place) and is in place itself for its life: a test
// overrides only the calls it watches or bends.
#pragma once
#include <cstdint>
#include <string>

#include "netplay/socket_layer.h"

namespace qxtest {

// Each override hands its arguments to `real_` unchanged and returns that result, so a subclass
// can replace one call and still reach the normal behaviour through `real_`. Nested layers must
// end in reverse order of their construction, because each puts back the layer it found.
class ForwardingLayer : public SocketLayer {
 public:
  // The layer is in place before a subclass's own constructor has run; a socket call made in that
  // gap gets the plain forwarding version. `real` need not be the layer that is replaced, so the
  // replaced one is remembered separately.
  explicit ForwardingLayer(SocketLayer& real) : real_(real) { old_ = SetSocketLayer(this); }
  // Runs after the subclass's members are gone, so no socket call may still be under way on this
  // layer by then.
  ~ForwardingLayer() override { SetSocketLayer(old_); }
  // A copy would never have put itself in place, yet its destructor would restore `old_` a second
  // time.
  ForwardingLayer(const ForwardingLayer&) = delete;
  ForwardingLayer& operator=(const ForwardingLayer&) = delete;

  SocketHandle OpenTcp() override { return real_.OpenTcp(); }
  bool SetNonBlocking(SocketHandle s) override { return real_.SetNonBlocking(s); }
  bool SetNoDelay(SocketHandle s) override { return real_.SetNoDelay(s); }
  int Connect(SocketHandle s, const NetAddress& to) override { return real_.Connect(s, to); }
  bool PendingError(SocketHandle s, int* e) override { return real_.PendingError(s, e); }
  int Send(SocketHandle s, const uint8_t* d, uint32_t n) override { return real_.Send(s, d, n); }
  int Recv(SocketHandle s, uint8_t* d, uint32_t n) override { return real_.Recv(s, d, n); }
  int Peek(SocketHandle s) override { return real_.Peek(s); }
  int Select(SocketHandle s, bool w, uint32_t ms) override { return real_.Select(s, w, ms); }
  void Shutdown(SocketHandle s) override { real_.Shutdown(s); }
  void Close(SocketHandle s) override { real_.Close(s); }
  bool BindListen(SocketHandle s, uint32_t a, uint16_t p, int b) override {
    return real_.BindListen(s, a, p, b);
  }
  uint16_t LocalPort(SocketHandle s) override { return real_.LocalPort(s); }
  SocketHandle Accept(SocketHandle l) override { return real_.Accept(l); }
  bool PeerAddress(SocketHandle s, NetAddress* a) override { return real_.PeerAddress(s, a); }
  bool ResolveIpv4(const std::string& h, uint32_t* a) override { return real_.ResolveIpv4(h, a); }
  SocketHandle OpenUdp() override { return real_.OpenUdp(); }
  bool BindUdp(SocketHandle s, uint32_t a, uint16_t p) override { return real_.BindUdp(s, a, p); }
  bool SetReceiveBuffer(SocketHandle s, int b) override { return real_.SetReceiveBuffer(s, b); }
  int SendTo(SocketHandle s, const uint8_t* d, uint32_t n, const NetAddress& to) override {
    return real_.SendTo(s, d, n, to);
  }
  int RecvFrom(SocketHandle s, uint8_t* d, uint32_t n, NetAddress* from) override {
    return real_.RecvFrom(s, d, n, from);
  }
  int SelectRead(const SocketHandle* s, uint32_t n, uint32_t ms) override {
    return real_.SelectRead(s, n, ms);
  }

 protected:
  // Not owned: it must outlive this layer.
  SocketLayer& real_;

 private:
  // What SetSocketLayer returned, handed back as it was.
  SocketLayer* old_ = nullptr;
};

}  // namespace qxtest
