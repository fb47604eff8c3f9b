#pragma once
// What the DirectX wrapper objects (renderer, input and sound) share:
// releasing their interfaces, and the message box that reports a failure
// when no other report was installed.

#include <windows.h>

namespace dx {

// Releases the interface and forgets it; a null pointer is left alone.
template <class T>
void Release(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

inline void ShowErrorBox(HWND owner, const char* text) {
  MessageBoxA(owner, text, "ERROR", MB_OK | MB_ICONERROR);
}

}  // namespace dx
