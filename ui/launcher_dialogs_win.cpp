// The launcher's modal dialogs: columns, ROM folders and the iNES header.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/messages.h"
#include "base/messages_win.h"
#include "base/paths_win.h"
#include "lang/resource_ids.h"
#include "ui/dialog_util_win.h"
#include "ui/launcher_dlg_win.h"

namespace {

// Column kinds are offsets from the first title id, so the title strings must stay consecutive and
// in the order of the kinds.
std::string ColumnTitle(int kind) {
  char title[64] = {};
  LoadResString(IDS_LAUNCHER_COLUMN_FIRST + kind, title, sizeof title);
  return title;
}

// The position of an entry in the box must equal its index in kinds, because the selected position
// is handed to the editor as it is. The box therefore must not sort its entries. A selection of -1
// leaves nothing highlighted.
void FillListBox(HWND box, const std::vector<int>& kinds, int selection) {
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  for (int kind : kinds)
    SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ColumnTitle(kind).c_str()));
  SendMessageA(box, LB_SETCURSEL, selection, 0);
}

// With nothing selected the list box answers LB_ERR, which is -1, the same value FillListBox takes
// for no selection.
int Selection(HWND dialog, int box) {
  return static_cast<int>(SendDlgItemMessageA(dialog, box, LB_GETCURSEL, 0, 0));
}

}  // namespace

// ---------------------------------------------------------------- columns

int CLchDispEditDlg::DoModal(HWND parent) {
  LauncherColumnEditor editor(config.launcher);
  // The dialog procedure works through this pointer to a local object, so it has to be set before
  // the dialog runs and is valid only until DoModal returns. Config takes over the columns only
  // when the result is IDOK.
  editor_ = &editor;
  const int result = RunPluginDialog(this, IDD_LAUNCHER_COLUMNS, parent);
  if (result == IDOK) editor.Apply(&config.launcher);
  editor_ = nullptr;
  hWnd = nullptr;
  return result;
}

// Both boxes are rebuilt from the editor, and the Hide and Show buttons follow what it still
// allows. This uses the hWnd member, which must already be set when WM_INITDIALOG arrives.
void CLchDispEditDlg::Refill(int shownSelection, int hiddenSelection) {
  FillListBox(GetDlgItem(hWnd, IDC_LCH_SHOWN_COLUMNS), editor_->shown(), shownSelection);
  FillListBox(GetDlgItem(hWnd, IDC_LCH_HIDDEN_COLUMNS), editor_->hidden(), hiddenSelection);
  EnableWindow(GetDlgItem(hWnd, IDC_LCH_HIDE), editor_->CanHide());
  EnableWindow(GetDlgItem(hWnd, IDC_LCH_SHOW), editor_->CanShow());
}

INT_PTR CLchDispEditDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Refill(-1, -1);
      return TRUE;
    case WM_COMMAND: {
      // Both selections are read before any case runs, since Refill empties the boxes and loses
      // them.
      const int shown = Selection(hwnd, IDC_LCH_SHOWN_COLUMNS);
      const int hidden = Selection(hwnd, IDC_LCH_HIDDEN_COLUMNS);
      switch (LOWORD(wParam)) {
        case IDC_LCH_HIDE: {
          // The result is the entry's place in the hidden list, so it is highlighted there and
          // pressing Show next would bring it back. A negative result means nothing moved, and the
          // boxes stay as they are.
          const int moved = editor_->Hide(shown);
          if (moved >= 0) Refill(-1, moved);
          return TRUE;
        }
        case IDC_LCH_SHOW: {
          const int moved = editor_->Show(hidden);
          if (moved >= 0) Refill(moved, -1);
          return TRUE;
        }
        case IDC_LCH_UP:
        case IDC_LCH_DOWN: {
          const int moved = LOWORD(wParam) == IDC_LCH_UP ? editor_->MoveUp(shown)
                                                         : editor_->MoveDown(shown);
          // The moved column stays selected, so repeated presses carry the same one further; the
          // selection in the hidden box is kept as well.
          if (moved >= 0) Refill(moved, hidden);
          return TRUE;
        }
        case IDOK:
        case IDCANCEL:
          // The button's id becomes the dialog's result, which DoModal compares with IDOK.
          EndDialog(hwnd, LOWORD(wParam));
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// ---------------------------------------------------------------- folders

int CLchFolderConfigDlg::DoModal(HWND parent) {
  // The OK case of the dialog procedure writes to config itself, so nothing is left to apply here.
  const int result = RunPluginDialog(this, IDD_LAUNCHER_FOLDERS, parent);
  hWnd = nullptr;
  return result;
}

// Appends after the last row. The tick can only be set once the row exists, at the index the
// insertion returned; -1 means it failed and there is no row to tick.
void CLchFolderConfigDlg::AddRow(const char* folder, bool use) {
  HWND list = GetDlgItem(hWnd, IDC_LCH_FOLDER_LIST);
  LVITEMA row = {};
  row.mask = LVIF_TEXT;
  row.iItem = ListView_GetItemCount(list);
  row.pszText = const_cast<char*>(folder);
  const int at = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0,
                                               reinterpret_cast<LPARAM>(&row)));
  if (at >= 0) ListView_SetCheckState(list, at, use ? TRUE : FALSE);
}

// Has to run after each change in the number of rows, so that Add is enabled again once a slot is
// free.
void CLchFolderConfigDlg::UpdateAddButton() {
  const int rows = ListView_GetItemCount(GetDlgItem(hWnd, IDC_LCH_FOLDER_LIST));
  EnableWindow(GetDlgItem(hWnd, IDC_LCH_FOLDER_ADD), rows < kLauncherFolderSlots);
}

INT_PTR CLchFolderConfigDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND list = GetDlgItem(hwnd, IDC_LCH_FOLDER_LIST);
  switch (message) {
    case WM_INITDIALOG: {
      // The check box style comes before the rows, because AddRow sets their ticks and the list
      // needs its check box images for that.
      ListView_SetExtendedListViewStyle(list,
                                        LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
      char empty[1] = {};
      LVCOLUMNA column = {};
      column.mask = LVCF_WIDTH | LVCF_TEXT;
      column.cx = 1024;
      column.pszText = empty;
      SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
      for (const LauncherFolderRow& row : LauncherFolderRows(config.launcher))
        AddRow(row.folder.c_str(), row.use);
      UpdateAddButton();
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_LCH_FOLDER_ADD: {
          // The limit holds for the command too, not just for the button state: a row past the
          // last slot would be dropped on OK.
          if (ListView_GetItemCount(list) >= kLauncherFolderSlots) return TRUE;
          char title[256] = {};
          LoadResString(IDS_BROWSE_FOLDER_TITLE, title, sizeof title);
          char folder[MAX_PATH] = {};
          if (BrowseForFolder(hwnd, title, folder)) {
            AddRow(folder, true);
            UpdateAddButton();
          }
          return TRUE;
        }
        case IDC_LCH_FOLDER_REMOVE: {
          // The search starts before the first row and gives -1 when none is selected. One press
          // removes one row, the first selected one.
          const int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
          if (row >= 0) ListView_DeleteItem(list, row);
          UpdateAddButton();
          return TRUE;
        }
        case IDOK: {
          std::vector<LauncherFolderRow> rows;
          const int count = ListView_GetItemCount(list);
          // Rows are collected from top to bottom, and unticked ones are kept with use set to
          // false. Config is not touched until the whole list has been read, and Cancel never
          // changes it.
          for (int i = 0; i < count && i < kLauncherFolderSlots; i++) {
            rows.push_back({ListText(list, i, 0), ListView_GetCheckState(list, i) != 0});
          }
          ApplyLauncherFolderRows(&config.launcher, rows);
          EndDialog(hwnd, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(hwnd, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// ---------------------------------------------------------------- header

namespace {

// Ties a check box to a member of InesHeaderFields. Showing and reading the flags both walk the
// same table, so a further flag needs just one more row.
struct FlagBox {
  int control;
  bool InesHeaderFields::*flag;
};

const FlagBox kFlagBoxes[] = {
    {IDC_LCH_VERTICAL, &InesHeaderFields::vertical},
    {IDC_LCH_BATTERY, &InesHeaderFields::battery},
    {IDC_LCH_FOUR_SCREEN, &InesHeaderFields::fourScreen},
    {IDC_LCH_TRAINER, &InesHeaderFields::trainer},
    {IDC_LCH_VS, &InesHeaderFields::vs},
};

}  // namespace

// The caller's values in fields are shown when the dialog opens and replaced only on a valid OK;
// after Cancel they are as before.
int CLchHeaderEditDlg::DoModal(HWND parent) {
  const int result = RunPluginDialog(this, IDD_LAUNCHER_HEADER_EDIT, parent);
  hWnd = nullptr;
  return result;
}

INT_PTR CLchHeaderEditDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemInt(hwnd, IDC_LCH_MAPPER, static_cast<UINT>(fields.mapper), FALSE);
      for (const FlagBox& box : kFlagBoxes)
        CheckDlgButton(hwnd, box.control, fields.*box.flag ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          BOOL number = FALSE;
          // An empty box, letters or a minus sign leave number FALSE, as does a value too big for
          // a UINT.
          const UINT mapper = GetDlgItemInt(hwnd, IDC_LCH_MAPPER, &number, FALSE);
          // Text that is no number is refused like a number too large, so
          // that it never becomes mapper 0.
          if (!number || mapper > static_cast<UINT>(kMaxLauncherMapper)) {
            MessageBoxA(hwnd, GetMessageText(kMsgBadMapperNumber), "ERROR", MB_OK | MB_ICONERROR);
            // Returning without EndDialog keeps the dialog open with the typed text for
            // correction. No field has been written yet, so a refused number leaves the flags
            // unchanged too.
            return TRUE;
          }
          fields.mapper = static_cast<int>(mapper);
          for (const FlagBox& box : kFlagBoxes)
            fields.*box.flag = IsDlgButtonChecked(hwnd, box.control) == BST_CHECKED;
          EndDialog(hwnd, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(hwnd, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}
