#pragma once
// What the tests of the input and sound objects share: a plain window of a
// class of its own to hand the object under test, and the error texts the
// object reports in place of a message box.

#include <windows.h>

#include <string>
#include <vector>

namespace media_test {

// Texts reported through CaptureReport, oldest first.
inline std::vector<std::string> reported;

inline void CaptureReport(HWND, const char* text) { reported.push_back(text); }

// The first text reported, or "" (for the messages of failed assertions).
inline std::string FirstReport() { return reported.empty() ? "" : reported[0]; }

inline void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// An overlapped window, not yet shown; its class is registered with it and
// removed with it. hwnd() is null when no window could be made (no display).
class TestWindow {
 public:
  TestWindow(const char* className, const char* title, int x, int y, int width, int height)
      : className_(className), instance_(GetModuleHandleA(nullptr)) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance_;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    hwnd_ = CreateWindowA(className, title, WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr,
                          nullptr, instance_, nullptr);
  }
  ~TestWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
    UnregisterClassA(className_.c_str(), instance_);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  HINSTANCE instance() const { return instance_; }

 private:
  std::string className_;
  HINSTANCE instance_;
  HWND hwnd_ = nullptr;
};

}  // namespace media_test
