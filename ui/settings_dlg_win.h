// The modal settings and information dialogs of the Options and File menus.
// Each object lives for one command: the main window makes it, runs
// DoModal over itself and acts on the result (shell/menu_commands_win.cpp).
// Templates and strings come from the language plug-in.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "base/wnd_win.h"
#include "ui/key_capture.h"
#include "ui/settings_forms.h"

class CDirectDraw;
class CDirectInput;
class NES;

// Emulator settings (template 300).
class CEmulatorDlg : public CWnd {
 public:
  int DoModal(HWND parent) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Show();
  std::unique_ptr<EmulatorSettings> settings_;
};

// Folders (template 303).
class CFolderDlg : public CWnd {
 public:
  CFolderDlg();
  ~CFolderDlg() override;
  int DoModal(HWND parent) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Show();
  void Browse(int row);
  std::unique_ptr<FolderSettings> settings_;
};

// The running game's options (template 350): applied to the machine, and
// stored per game on OK.
class CGameOptionDlg : public CWnd {
 public:
  explicit CGameOptionDlg(NES* nes) : nes_(nes) {}
  int DoModal(HWND parent) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Show();
  void Apply(bool store);
  NES* nes_;
};

// Movie options (template 306).
class CMovieDlg : public CWnd {
 public:
  int DoModal(HWND parent) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::unique_ptr<MovieSettings> settings_;
};

// The language plug-in (template 305). IDOK only when another plug-in was
// chosen; it is then the selected entry of LanguagePlugins.
class CLanguageDlg : public CWnd {
 public:
  int DoModal(HWND parent) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int current_ = 0;
};

// ROM information (template 210) and movie information (template 220): the
// values are put into the object before DoModal.
class CRomInfoDlg : public CWnd {
 public:
  int DoModal(HWND parent) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  RomInfo info = {};
};

class CMovieInfoDlg : public CWnd {
 public:
  int DoModal(HWND parent) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  MovieInfo info = {};
};

// Graphics settings (template 301): previews the scanline brightness and
// the palette on the renderer while it is open, and repaints `mainWindow`.
class CGraphicsDlg : public CWnd {
 public:
  CGraphicsDlg(CDirectDraw& renderer, HWND mainWindow)
      : renderer_(renderer), mainWindow_(mainWindow) {}
  int DoModal(HWND parent) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Show();
  void FillModeList(bool noSquareList);
  void PreviewPalette();
  void BrowsePalette();
  CDirectDraw& renderer_;
  HWND mainWindow_;
  std::vector<DisplayModeValues> modes_;
  std::unique_ptr<GraphicsSettings> settings_;
};

// Sound settings (template 302). The main window sets the stream up again
// after OK when its format or length changed.
class CSoundDlg : public CWnd {
 public:
  int DoModal(HWND parent) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Show();
  std::unique_ptr<SoundSettings> settings_;
};

// One page of the controller dialog, a child of its tab control.
class CControllerPageDlg : public CWnd {
 public:
  ~CControllerPageDlg() override;
  void Destroy() override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  int templateId = 0;
};

// Controllers (template 400): key buttons bound by pressing the key within
// three seconds; bindings reach Config at once, Cancel restores the block.
// Keys pressed during a capture are swallowed through the message-filter
// hook (PreTranslateMessage).
class CControllerDlg : public CWnd {
 public:
  explicit CControllerDlg(CDirectInput& input);
  ~CControllerDlg() override;
  int DoModal(HWND parent) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void CreatePages();
  void ShowPageTexts(int page);
  void SelectPage(int page);
  void StartCapture(int button);
  void CaptureTick();
  // endingKey: the keyboard key that ended it, whose messages are kept back
  // until it is released.
  void StopCapture(uint16_t endingKey = 0);
  void PaintBlink();
  HWND KeyButton(int button) const;

  CDirectInput& input_;
  CaptureKeyFilter keyFilter_;
  bool capturing_ = false;
  int captureButton_ = 0;  // 2010-2041
  UINT_PTR timer_ = 0;
  int ticks_ = 0;
  DWORD captureStart_ = 0;
  int half_ = 0;
  int page_ = 0;
  int pageCount_ = 0;
  CControllerPageDlg pages_[kControllerPageRoom];
  ConfigController saved_ = {};
};

// Shortcut keys (template 304).
class CShortcutDlg : public CWnd {
 public:
  explicit CShortcutDlg(CDirectInput& input) : input_(input) {}
  int DoModal(HWND parent) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FillList();
  void ShowCell(int row, int column);
  void StartCapture(int row, int column);
  void CaptureTick();
  // endingKey: the keyboard key that ended it, whose messages are kept back
  // until it is released.
  void StopCapture(uint16_t endingKey = 0);
  CDirectInput& input_;
  std::unique_ptr<ShortcutBindings> bindings_;
  CaptureKeyFilter keyFilter_;
  char caption_[256] = {};
  char prompt_[256] = {};
  bool capturing_ = false;
  int selectedRow_ = -1;
  int captureRow_ = 0;
  int captureColumn_ = 0;
  UINT_PTR timer_ = 0;
  int ticks_ = 0;
};

// Joystick axes (template 450): the masks of switched-off axes, stored to
// "JoyAxisSetting" on OK.
class CJoyAxisDlg : public CWnd {
 public:
  explicit CJoyAxisDlg(CDirectInput& input) : input_(input) {}
  int DoModal(HWND parent) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowMask();
  CDirectInput& input_;
  uint16_t masks_[16] = {};
  int joystick_ = 0;
  std::vector<int> joysticks_;  // the combo's items: joystick numbers
  UINT_PTR timer_ = 0;
};
