// The launcher: a modeless window that lists the game images of the ROM
// folders in ten lists, scans and probes them in the background and opens
// the chosen one in the main window; with its column dialog, folder list and
// iNES header editor.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "base/wnd_win.h"
#include "ui/launcher_edit.h"
#include "ui/launcher_state.h"
#include "ui/launcher_view.h"

// The path of the game last opened from the launcher; its address travels
// with the open message and stays valid after it is posted.
extern char LauncherOpenPath[MAX_PATH];

// The probe's timer: one step every 100 ms.
constexpr UINT_PTR kLauncherTimerId = 1;
constexpr UINT kLauncherTimerPeriod = 100;

class CLauncherDlg : public CWnd {
 public:
  CLauncherDlg();
  ~CLauncherDlg() override;

  // The modeless window from template 500, without an owner; 0 when it
  // cannot be made. The parent is not used.
  int Create(HWND parent) override;
  // Stores the column layout, the window's place and the selection, writes
  // a changed list and destroys the window.
  void Destroy() override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  void BuildColumns();
  void FillRows();
  void SetRowTexts(int row, const LauncherItem& item);
  void SortList();
  void SelectLastItem();
  void EditHeader();
  void ProbeStep();

  // Test driver: the launcher's state, one value by wParam (LauncherQuery).
  LRESULT Query(WPARAM item, LPARAM lParam);

 private:
  BOOL OnInitDialog();
  void OnCommand(int id);
  LRESULT OnNotify(const NMHDR* header);
  void OnActivate(bool active);
  void Layout();
  void OpenSelected();
  void Rescan();
  void SwitchList(int list);
  void ShowSaveFailure();
  void StartProbeTimer();
  void StopProbeTimer();
  void SetStatus(const char* text);
  void ShowSkipped(const std::vector<std::string>& skipped);
  int RowOfItem(int item) const;
  void SelectRow(int row);
  // The nested pause of "ActivePause" around the dialogs.
  void PauseGame();
  void ResumeGame();

  static int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM self);

  HIMAGELIST stateImages_;
  HIMAGELIST headerImages_;
  HWND list_;
  HWND status_;
  LauncherLists lists_;
  bool inStep_;
  UINT_PTR timerId_;
  // Pauses taken (activation and dialogs) and not yet given back.
  int pausesTaken_;
  bool activePause_;
};

// What the launcher window answers to the test driver's query message
// (WM_APP + 0x7F1 sent to the window), by wParam.
constexpr UINT kLauncherQueryMessage = WM_APP + 0x7F1;
enum LauncherQuery : int {
  kLauncherQueryItems = 0,      // the number of items
  kLauncherQueryCurrentList = 1,
  kLauncherQueryProbing = 2,    // 1 while the background probe runs
  kLauncherQuerySaved = 3,      // the list-saved flag
  kLauncherQuerySelected = 4,   // the selected item
  // The text of row lParam's cell of column kind HIWORD(wParam) as a global
  // atom that the asker deletes (0 when empty): wParam = kind << 16 | 5.
  kLauncherQueryCell = 5,
  kLauncherQueryRowItem = 6,    // the item of row lParam, -1 when none
  // Screen points (MAKELONG(x, y)) of the middle of header item lParam and
  // of row lParam's first cell, -1 when there is none.
  kLauncherQueryHeaderPoint = 7,
  kLauncherQueryRowPoint = 8,
};

// The column dialog (template 502): IDOK when the settings changed.
class CLchDispEditDlg : public CWnd {
 public:
  int DoModal(HWND parent) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Refill(int shownSelection, int hiddenSelection);
  LauncherColumnEditor* editor_ = nullptr;
};

// The ROM folder list (template 504).
class CLchFolderConfigDlg : public CWnd {
 public:
  int DoModal(HWND parent) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void AddRow(const char* folder, bool use);
  void UpdateAddButton();
};

// The iNES header editor (template 503): the fields in, the edited fields
// out on IDOK.
class CLchHeaderEditDlg : public CWnd {
 public:
  explicit CLchHeaderEditDlg(const InesHeaderFields& fields) : fields(fields) {}
  int DoModal(HWND parent) override;
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  InesHeaderFields fields;
};
