// The direct link's process-wide object. It also owns the program's one
// start of the Windows sockets layer: the main window starts it when it is
// created (Init) and ends it when it closes (Shutdown); every other network
// part relies on it having been started. The direct link itself (its
// sockets, rings and handshake) is not built yet, so the link never
// connects.
#pragma once

class NetplaySession;

class NetSocket {
 public:
  explicit NetSocket(NetplaySession& session) : session_(session) {}
  // Closes the link and ends the sockets layer when it was started.
  ~NetSocket();
  NetSocket(const NetSocket&) = delete;
  NetSocket& operator=(const NetSocket&) = delete;

  // Starts the sockets layer (version 1.1 exactly) with the window that
  // receives the socket events; an earlier start is ended first. False when
  // the layer cannot be started.
  bool Init(void* notifyWindow);
  // Closes the link, then ends the sockets layer if it was started.
  void Shutdown();
  // Ends a running netplay game of the session first; then closes the link.
  void Close();

  // A netplay or Kaillera game runs, or the direct link is connected.
  bool IsNetplayActive() const;
  // The sockets layer was started with a window to report to.
  bool HasWindow() const { return notifyWindow_ != nullptr; }
  void* NotifyWindow() const { return notifyWindow_; }
  bool IsConnected() const { return connected_; }

  // The sockets layer of the platform: starting it gives the version
  // obtained (major in the low byte, minor in the high byte) or -1.
  struct WinsockLayer {
    int (*start)();
    void (*end)();
  };
  static const WinsockLayer kSystemLayer;
  // Tests only: count starts and ends instead of calling the system.
  void SetWinsockLayerForTesting(const WinsockLayer& layer) { layer_ = layer; }

 private:
  void EndWinsockLayer();

  NetplaySession& session_;
  WinsockLayer layer_ = kSystemLayer;
  void* notifyWindow_ = nullptr;
  bool started_ = false;
  bool connected_ = false;
};
