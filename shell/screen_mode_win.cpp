// The main window's device set-up at creation, the window zoom, and the
// switch between the window and exclusive full screen.
#include <windows.h>
#include <imm.h>
#include <shellapi.h>

#include <cstring>
#include <string>

#include "base/app_paths.h"
#include "base/config.h"
#include "base/messages_win.h"
#include "base/paths.h"
#include "base/profile.h"
#include "lang/resource_ids.h"
#include "netplay/chat_bridge.h"
#include "netplay/netplay_session.h"
#include "netplay/netplay_status.h"
#include "shell/emulation_host_win.h"
#include "shell/emulation_thread.h"
#include "shell/main_frame_win.h"
#include "shell/main_menu_win.h"
#include "shell/media_objects_win.h"
#include "shell/screen_mode.h"
#include "shell/shortcut_thread_win.h"
#include "shell/startup.h"

namespace {
// How the netplay frames reach the chat bridge while the main window lives.
ChatBridgeFrames bridgeFrames(chatBridge);
}  // namespace

namespace {

// A test tool kept out of the menus and of the saved settings: with
// "[Test] NetplayFrameLog=FILE" in the settings file every netplay game
// (own or Kaillera) logs its confirmed frames to FILE (in the program
// folder unless the path is absolute), for comparing the logs of the peers.
std::string NetplayFrameLogSetting() {
  char text[kMaxPathChars + 1] = {};
  Profile::SetFile(kSettingsFileName);
  if (!Profile::GetString("Test", "NetplayFrameLog", text, sizeof text)) return std::string();
  return MakeFullPath(GetProgramFolder(), text);
}

// The Graphics settings the renderer keeps copies of (the device options
// UseHEL and SystemMemory are copied before the device exists).
void CopyRendererOptions(CDirectDraw& renderer, const ConfigGraphics& g) {
  renderer.syncDraw = g.SyncDraw;
  renderer.aspect = g.Aspect;
  renderer.allLine = g.AllLine;
  renderer.maxZoom = g.MaxZoom;
  renderer.tvFrame = g.TVFrameMode;
  renderer.scanlineMode = g.ScanlineMode;
  renderer.scanlineColor = g.ScanlineColor;
  renderer.windowVSync = g.WindowVSync;
  renderer.doubleSize = g.DoubleSize;
  renderer.graphicsFilter = g.GraphicsFilter;
  renderer.fullRedraw = 1;
}

RECT ToRect(const ConfigRect& r) {
  RECT rect = {r.left, r.top, r.right, r.bottom};
  return rect;
}

ConfigRect ToConfigRect(const RECT& r) {
  ConfigRect rect = {r.left, r.top, r.right, r.bottom};
  return rect;
}

}  // namespace

int CMainFrame::OnCreate() {
  const ConfigGraphics& g = config.graphics;
  directDraw.systemMemory = g.SystemMemory != 0 ? 1 : 0;
  directDraw.useHel = g.UseHEL != 0 ? 1 : 0;
  directDraw.fullRedraw = 1;

  if (!directDraw.InitDirectDraw(hWnd)) return -1;
  // Without a sound device the program runs silent: every sound call then
  // does nothing. The device's own box has told the user why.
  bool sound = directSound.Init(hWnd) != 0;
  if (!directInput.Init(hWnd, ProgramModule)) return -1;

  CopyRendererOptions(directDraw, g);
  if (!directDraw.CreateSurfaces(0)) return -1;
  if (g.PaletteUse)
    directDraw.LoadPaletteFile(MakeFullPath(GetProgramFolder(), g.PaletteFile).c_str());

  if (sound) {
    directSound.SetStreamFormat(config.sound.SamplingRate, config.sound.SamplingBits);
    directSound.bufferFactor = config.sound.BufferSize;
    // A clip that does not load leaves its slot empty.
    directSound.LoadClips(config.extraSound, GetProgramFolder());
  }
  static_assert(sizeof directInput.axisDisable == sizeof config.general.JoyAxisSetting,
                "16 axis masks");
  std::memcpy(directInput.axisDisable, config.general.JoyAxisSetting,
              sizeof directInput.axisDisable);
  if (sound && !directSound.CreateStreamBuffer()) return -1;
  directDraw.BuildColorTables();
  // Games run on these devices, and the thread reports to this window.
  static WindowsEmulationHost emulationHost(directDraw, directInput, directSound, waveWriter);
  emulationHost.SetNetplayFrameLog(NetplayFrameLogSetting());
  static ShortcutKeyPoller shortcutPoller;
  EmulationHost host = emulationHost.Host();
  host.shortcuts = &shortcutPoller;
  emulationThread.SetHost(host);
  // The program's one start of the sockets layer; without it netplay and
  // the direct link stay off, and the game runs on.
  netSocket.Init(hWnd);
  netplaySession.SetChatNotice(&WindowsEmulationHost::PostChatLinesReady, hWnd);

  menu = LoadMainMenu();
  SetMenu(hWnd, menu);
  MainMenuHandle = menu;
  menuVisible = true;
  UpdateMenuShortcutTexts();

  const ConfigRect& stored = config.general.WindowPos;
  if (IsUsableWindowRect(stored)) {
    maximized = config.general.WindowZoom != 0;
    if (maximized) MainShowCommand = SW_SHOWMAXIMIZED;
    normalRect = ToRect(stored);
    SetWindowPos(hWnd, nullptr, stored.left, stored.top, stored.right - stored.left,
                 stored.bottom - stored.top, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    maximized = false;
    ApplyWindowZoom();
  }
  savedStyle = GetWindowLongPtrA(hWnd, GWL_STYLE);
  savedExStyle = GetWindowLongPtrA(hWnd, GWL_EXSTYLE);

  ImmAssociateContext(hWnd, nullptr);
  DragAcceptFiles(hWnd, TRUE);

  active = true;
  applicationActive = true;
  focused = true;
  cursorShown = true;
  enabled = true;
  EnableShortcuts(true);
  lastMouseMove = 0;

  chatBridge.Start();
  netplaySession.chatBridge.store(&bridgeFrames);
  timerId = SetTimer(hWnd, kMainTimerId, kMainTimerPeriod, nullptr);
  StartShortcutKeyThread();
  return 0;
}

void CMainFrame::ApplyWindowZoom() {
  if (IsFullScreen() || hWnd == nullptr) return;
  WindowSize want =
      ZoomClientSize(config.general.ScreenZoom, config.graphics.Aspect, config.graphics.AllLine);
  // A second pass when the menu bar wrapped to another height.
  for (int pass = 0; pass < 2; pass++) {
    RECT window, client;
    GetWindowRect(hWnd, &window);
    GetClientRect(hWnd, &client);
    WindowSize size = WindowSizeForClient(want, ToConfigRect(window), client.right, client.bottom);
    SetWindowPos(hWnd, nullptr, window.left, window.top, size.width, size.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(hWnd, &client);
    if (client.bottom == want.height) break;
  }
  LONG_PTR style = GetWindowLongPtrA(hWnd, GWL_STYLE);
  SetWindowLongPtrA(hWnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_MAXIMIZE));
  maximized = false;
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  GetWindowRect(hWnd, &normalRect);
}

void CMainFrame::SetDialogModeIfFullscreen(int on) {
  if (IsFullScreen() && emulationThread.Exists())
    emulationThread.SendCodeValue(kEmuDialogMode, on ? 1 : 0);
}

void CMainFrame::ShowMenuBar(bool show) {
  if (IsFullScreen()) {
    if (emulationThread.Exists())
      emulationThread.SendCodeValue(kEmuDialogMode, show ? 1 : 0);
    else
      directDraw.SetDialogMode(show ? 1 : 0);
  }
  if (menuVisible && !show) {
    SetMenu(hWnd, nullptr);
    menuVisible = false;
  } else if (!menuVisible && show) {
    SetMenu(hWnd, menu);
    menuVisible = true;
    DrawMenuBar(hWnd);
  }
}

void CMainFrame::ToggleFullscreen() {
  EnableShortcuts(false);
  emulationThread.Pause();

  config.general.fullScreenActive = config.general.fullScreenActive ? 0 : 1;
  bool fullScreen = config.general.fullScreenActive != 0;
  if (!fullScreen) {
    directDraw.SuspendForModeChange();
    SetWindowLongPtrA(hWnd, GWL_STYLE, savedStyle);
    SetWindowLongPtrA(hWnd, GWL_EXSTYLE, savedExStyle);
    SetWindowPlacement(hWnd, &savedPlacement);
  } else {
    savedPlacement.length = sizeof savedPlacement;
    GetWindowPlacement(hWnd, &savedPlacement);
    savedStyle = GetWindowLongPtrA(hWnd, GWL_STYLE);
    savedExStyle = GetWindowLongPtrA(hWnd, GWL_EXSTYLE);
    SetWindowLongPtrA(hWnd, GWL_STYLE, WS_POPUP);
    SetWindowLongPtrA(hWnd, GWL_EXSTYLE, 0);
    const ConfigGraphics& g = config.graphics;
    directDraw.SetFullscreenMode(g.DisplayWidth, g.DisplayHeight, g.DisplayDepth, g.DisplayRate);
    directDraw.SuspendForModeChange();
  }
  directDraw.fullscreen = fullScreen ? 1 : 0;
  directDraw.fullRedraw = 1;
  if (!directDraw.ResumeAfterModeChange() && fullScreen) {
    // The display mode (or its surfaces) could not be had, and the renderer
    // has said so: back to the window as it was, with its menu and picture.
    directDraw.SuspendForModeChange();
    config.general.fullScreenActive = 0;
    fullScreen = false;
    SetWindowLongPtrA(hWnd, GWL_STYLE, savedStyle);
    SetWindowLongPtrA(hWnd, GWL_EXSTYLE, savedExStyle);
    SetWindowPlacement(hWnd, &savedPlacement);
    // The exclusive level may have left the window topmost.
    if (!(savedExStyle & WS_EX_TOPMOST))
      SetWindowPos(hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    directDraw.fullscreen = 0;
    directDraw.fullRedraw = 1;
    directDraw.ResumeAfterModeChange();
  }

  if (fullScreen) {
    if (emulationThread.Exists()) {
      emulationThread.SendCodeValue(kEmuDialogMode, 0);
      if (menuVisible) {
        SetMenu(hWnd, nullptr);
        menuVisible = false;
      }
    } else {
      directDraw.SetDialogMode(1);
      if (!menuVisible) {
        SetMenu(hWnd, menu);
        menuVisible = true;
        DrawMenuBar(hWnd);
      }
    }
    SetWindowPos(hWnd, HWND_NOTOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                 GetSystemMetrics(SM_CYSCREEN), SWP_SHOWWINDOW);
  } else {
    if (launcher.hWnd != nullptr)
      SetWindowPos(launcher.hWnd, HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!menuVisible) {
      SetMenu(hWnd, menu);
      menuVisible = true;
      DrawMenuBar(hWnd);
    }
    SetForegroundWindow(hWnd);
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }

  emulationThread.Resume();
  EnableShortcuts(true);
}

void CMainFrame::OnGraphicsSettings() {
  // The dialog runs through the command table, whose after-step applies
  // its settings on OK (ApplyGraphicsSettings).
  OnCommand(IDM_CFG_GRAPHICS);
}

void CMainFrame::ApplyGraphicsSettings() {
  emulationThread.Pause();
  const ConfigGraphics& g = config.graphics;
  const DeviceOptionChanges changes =
      ChangedDeviceOptions(g, directDraw.useHel, directDraw.systemMemory);
  bool helChanged = changes.hel;
  bool memoryChanged = changes.systemMemory;
  directDraw.useHel = g.UseHEL != 0 ? 1 : 0;
  directDraw.systemMemory = g.SystemMemory != 0 ? 1 : 0;
  // The dialog edits the filter too: without this copy the renderer would
  // keep the old one until the next start.
  CopyRendererOptions(directDraw, g);

  bool fullScreen = IsFullScreen();
  bool recreated = false;
  if (fullScreen) {
    if (!directDraw.IsSameDisplayMode(g.DisplayWidth, g.DisplayHeight, g.DisplayDepth,
                                      g.DisplayRate)) {
      if (!helChanged) directDraw.SuspendForModeChange();
      directDraw.SetFullscreenMode(g.DisplayWidth, g.DisplayHeight, g.DisplayDepth, g.DisplayRate);
      directDraw.fullscreen = 1;
      directDraw.fullRedraw = 1;
      if (!helChanged) directDraw.ResumeAfterModeChange();
      SetWindowPos(hWnd, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                   GetSystemMetrics(SM_CYSCREEN), SWP_NOZORDER | SWP_SHOWWINDOW);
      PostMessageA(hWnd, WM_QUERYNEWPALETTE, 0, 0);
      recreated = true;
    }
  } else {
    ApplyWindowZoom();
  }

  if (helChanged) {
    directDraw.ReleaseDirectDraw();
    directDraw.InitDirectDraw(hWnd);
    directDraw.CreateSurfaces(config.general.fullScreenActive);
    recreated = true;
  } else if (memoryChanged && !recreated) {
    directDraw.ReleaseSurfaces();
    directDraw.CreateSurfaces(config.general.fullScreenActive);
    recreated = true;
  }

  if (fullScreen && recreated && emulationThread.Exists()) {
    emulationThread.SendCodeValue(kEmuDialogMode, 0);
    if (menuVisible) {
      SetMenu(hWnd, nullptr);
      menuVisible = false;
    }
  }
  emulationThread.Resume();
}
