// The chat window: a log, an input line and a send button (plug-in template
// 801), modeless and without owner. Routed mode serves the main window's
// routes (the own netplay game, movie chat, the chat bridge): the main
// window feeds its log and takes its typed lines. Direct-link mode is the
// older direct link's chat, which logs its typed lines itself. The object
// is a member of the main window for the whole run; its window comes and
// goes.
#pragma once
#include <windows.h>

#include <string>

#include "base/wnd_win.h"
#include "ui/chat_text.h"

class CChatDlg : public CWnd {
 public:
  ~CChatDlg() override;
  // Creates the (hidden, in routed mode) window; 1, or 0 when it cannot be
  // made. A routed window with a parent and no stored place stands beside
  // the parent.
  using CWnd::Create;
  int Create(HWND parent, bool routed);
  // Stores the window's place in ChatPos and destroys it.
  void Destroy() override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  // Nothing without a window.
  void AppendLine(const char* text);
  void ClearLog();
  void EnableInput(bool on);
  // Takes the input line and sends it along the window's route.
  void Send();

  // The window exists and serves the main window's routes.
  bool IsRoutedToMain() const { return hWnd != nullptr && routed_; }

 private:
  void OnInitDialog(HWND hwnd);
  void OnSize(int width, int height);
  // Appends text at the end of the log, cutting its oldest part first.
  void AppendText(const std::string& text);

  bool routed_ = true;
  ChatRect initialClient_;
  ChatLayout initial_;
};
