/*
 * Registers a window class, shows a window of it and gives that window to DirectDraw before asking
 * for a primary surface, so each step rests on the one before.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <ddraw.h>

// Proves the Windows test set-up: a display, a window and DirectDraw work.
namespace {

LRESULT CALLBACK SmokeWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(wnd, msg, wp, lp);
}

TEST(HarnessSmoke, WindowAndDirectDraw) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = SmokeWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = "QxHarnessSmoke";
  // A zero atom means failure, for example when the name is still registered.
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND wnd = CreateWindowA("QxHarnessSmoke", "Harness smoke", WS_OVERLAPPEDWINDOW, 0, 0, 320,
                           240, nullptr, nullptr, instance, nullptr);
  ASSERT_NE(wnd, nullptr) << "no window: is there an X display?";
  ShowWindow(wnd, SW_SHOW);

  IDirectDraw7* dd = nullptr;
  HRESULT hr = DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr);
  ASSERT_EQ(hr, DD_OK);
  ASSERT_NE(dd, nullptr);
  // The cooperative level has to be set before CreateSurface, which refuses to work without one.
  EXPECT_EQ(dd->SetCooperativeLevel(wnd, DDSCL_NORMAL), DD_OK);

  DDSURFACEDESC2 desc = {};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface7* primary = nullptr;
  EXPECT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
  if (primary) primary->Release();
  dd->Release();
  // The class can be unregistered only once its window is gone.
  DestroyWindow(wnd);
  UnregisterClassA("QxHarnessSmoke", instance);
}

}  // namespace
