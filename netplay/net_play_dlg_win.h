// The direct link's dialog (plug-in template 800): host on a port or connect
// to "host:port", then the byte handshake with the other side. It ends with
// IDOK when the link is up with its latency agreed; the caller then starts
// the game on the emulation thread.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "base/wnd_win.h"

class NES;

class CNetPlayDlg : public CWnd {
 public:
  // `machine` is the running game (null when none: the handshake then fails).
  explicit CNetPlayDlg(NES* machine) : machine_(machine) {}
  int DoModal(HWND parent) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnInitDialog();
  void EnableInputs(bool enable);
  void SetStatus(UINT id);
  void OnConnect();
  void OpenJoiner(uint32_t ipv4);
  void Handshake(bool host);
  // The end of a try: the status text and the inputs back.
  void Idle(UINT status);

  NES* machine_;
  HWND parent_ = nullptr;
  uint16_t port_ = 0;
  int latency_ = 0;
};
