/*
 * Does the arithmetic for window sizes and compares device options, holding no state and touching
 * no window. The size from ZoomClientSize is meant to go through WindowSizeForClient, which adds
 * the frame.
 */
#include "shell/screen_mode.h"

WindowSize ZoomClientSize(int screenZoom, int aspect, int allLine) {
  int zoom = screenZoom < 0 ? 0 : screenZoom > kMaxScreenZoom ? kMaxScreenZoom : screenZoom;
  WindowSize size;
  size.width = (zoom + 1) * (aspect ? 320 : 256);
  size.height = (zoom + 1) * (allLine ? 240 : 224);
  return size;
}

WindowSize WindowSizeForClient(WindowSize client, const ConfigRect& windowRect, int clientWidth,
                               int clientHeight) {
  WindowSize size;
  // The frame is what the window has beyond its client: a window 656 wide with a client of 640 has
  // 16, so a wanted 960 gives 976.
  size.width = client.width + (windowRect.right - windowRect.left) - clientWidth;
  size.height = client.height + (windowRect.bottom - windowRect.top) - clientHeight;
  return size;
}

bool IsUsableWindowRect(const ConfigRect& rect) {
  // In 64 bits: a hand-edited rectangle must not overflow the subtraction.
  long long width = static_cast<long long>(rect.right) - rect.left;
  long long height = static_cast<long long>(rect.bottom) - rect.top;
  // A reversed rectangle gives a negative size and is refused like an empty one.
  return width >= 1 && height >= 1;
}

DeviceOptionChanges ChangedDeviceOptions(const ConfigGraphics& g, int rendererUseHel,
                                         int rendererSystemMemory) {
  DeviceOptionChanges changes;
  changes.hel = (g.UseHEL != 0) != (rendererUseHel != 0);
  changes.systemMemory = (g.SystemMemory != 0) != (rendererSystemMemory != 0);
  return changes;
}
