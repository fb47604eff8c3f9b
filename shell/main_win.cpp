// The process entry: start-up in order, the message loop and shutdown.
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include <string>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/config.h"
#include "base/language_plugin_win.h"
#include "base/messages.h"
#include "base/messages_win.h"
#include "base/paths.h"
#include "base/profile.h"
#include "base/wnd_win.h"
#include "lang/resource_ids.h"
#include "shell/main_frame_win.h"
#include "shell/media_objects_win.h"
#include "shell/recent_list.h"
#include "shell/startup.h"
#include "shell/startup_win.h"
#include "ui/avi_conv_dlg_win.h"

namespace {

// The system timer resolution of 1 ms for the life of the process, and the
// performance-counter frequency.
class TimerResolution {
 public:
  TimerResolution() {
    began_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    QueryPerformanceFrequency(&frequency_);
  }
  ~TimerResolution() {
    if (began_) timeEndPeriod(1);
  }

 private:
  bool began_ = false;
  LARGE_INTEGER frequency_ = {};
};
TimerResolution timerResolution;

void FreePlugin() {
  if (PluginModule != nullptr) FreeLibrary(PluginModule);
  PluginModule = nullptr;
}

// Start-up failures before the main window runs: the devices and the
// plug-in go, and the process ends with -1.
int FailStartup() {
  ReleaseMediaObjects();
  FreePlugin();
  return -1;
}

int RunMessageLoop() {
  MSG msg = {};
  for (;;) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    if (msg.hwnd != nullptr && msg.hwnd == MainWindowHandle) {
      CWnd* frame = CWnd::FromHandle(msg.hwnd);
      if (frame != nullptr && frame->PreTranslateMessage(&msg)) continue;
    }
    if (ModelessList::OfferMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand) {
  if (!RunStartupMalwareCheck()) return -1;

  CMainFrame mainFrame;
  MainFrame = &mainFrame;

  // Lives until the loop ends: the open-path message carries its address.
  const std::string argument = TrimArgument(commandLine);
  if (!SetProgramFolderFromModule()) {
    // Without its folder the program would keep its settings in the Windows
    // folder and look for plug-ins where it must not.
    MessageBoxA(nullptr, kProgramFolderUnknownText, "Quenatrix", MB_OK | MB_ICONERROR);
    return FailStartup();
  }
  ProgramModule = instance;
  MainShowCommand = showCommand;

  Profile::SetFile(kSettingsFileName);
  if (!InitLanguagePlugin(GetProgramFolder())) return FailStartup();
  InitCommonControls();
  Profile::SetFile(kSettingsFileName);
  config.Load();

  AviConvertArgument aviConvert = ParseAviConvertArgument(argument);
  if (aviConvert.isAviConvert) {
    // The conversion dialog runs alone: no window class, no mutex and no
    // settings saved in this mode. The renderer only lends its colours.
    config.movie.PlayChat = aviConvert.playChat;
    directDraw.scanlineColor = config.graphics.ScanlineColor;
    if (config.graphics.PaletteUse)
      directDraw.LoadPaletteFile(MakeFullPath(GetProgramFolder(), config.graphics.PaletteFile).c_str());
    else
      directDraw.BuildColorTables();
    RunAviConvertDialog(nullptr, aviConvert.romPath);
    FreePlugin();
    return 0;
  }

  LoadRecentLists();
  if (HandOffToRunningInstance(argument, config.general.DoubleExecute)) {
    FreePlugin();
    return 0;
  }

  if (!mainFrame.Create(nullptr)) return FailStartup();
  ShowWindow(MainWindowHandle, MainShowCommand);
  UpdateWindow(MainWindowHandle);
  InstallMessageFilterHook();

  // The launcher opens first when the setting asks for it.
  if (config.general.StartupLauncher) PostMessageA(MainWindowHandle, WM_COMMAND, IDM_LAUNCHER, 0);
  const std::string openPath = UnquoteArgument(argument);
  if (!openPath.empty())
    PostMessageA(MainWindowHandle, MainFrameMessage::OpenPath, 0,
                 reinterpret_cast<LPARAM>(openPath.c_str()));

  int exitCode = RunMessageLoop();

  RemoveMessageFilterHook();
  // The settings file is written whole or left as it was; the player hears
  // of a failure, as nothing else would tell.
  Profile::SetFile(kSettingsFileName);
  Profile::BeginUpdate();
  config.Save();
  SaveRecentLists();
  if (!Profile::EndUpdate())
    ShowMessageBox(nullptr, FormatMessageNamingFile(kMsgWriteFailed, Profile::GetFile()), "ERROR",
                MB_OK | MB_ICONERROR);
  ReleaseMediaObjects();
  ReleaseInstanceMutex();
  FreePlugin();
  return exitCode;
}
