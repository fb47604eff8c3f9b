// Window sizes of the windowed screen mode (portable arithmetic; the main
// window applies it in shell/screen_mode_win.cpp).
#pragma once

#include "base/config.h"

struct WindowSize {
  int width;
  int height;
};

// Zoom factors the menu offers: "ScreenZoom" 0..3 is the factor minus one.
constexpr int kMaxScreenZoom = 3;

// The client area for a zoom: (zoom + 1) times 320 or 256 wide ("Aspect"
// on or off) and 240 or 224 high ("AllLine" on or off). A zoom outside
// 0..3 (a hand-edited ini file) counts as the nearest valid one.
WindowSize ZoomClientSize(int screenZoom, int aspect, int allLine);

// The outer window size that gives the wanted client size, keeping the
// frame the window has now (its window rectangle minus its client size).
WindowSize WindowSizeForClient(WindowSize client, const ConfigRect& windowRect, int clientWidth,
                               int clientHeight);

// A stored "WindowPos" is applied only with a width and a height of at
// least 1; otherwise the window starts at the zoom size.
bool IsUsableWindowRect(const ConfigRect& rect);

// Which device options of the Graphics settings differ from the renderer's:
// both are switches, so any non-zero value counts as on (a hand-edited 2
// must not make the device again on every OK).
struct DeviceOptionChanges {
  bool hel;
  bool systemMemory;
};
DeviceOptionChanges ChangedDeviceOptions(const ConfigGraphics& g, int rendererUseHel,
                                         int rendererSystemMemory);
