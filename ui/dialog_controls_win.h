// Small helpers the settings dialogs share for reading and writing their
// controls.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "base/messages_win.h"
#include "base/wnd_win.h"
#include "lang/resource_ids.h"
#include "ui/dialog_util_win.h"
#include "ui/settings_forms.h"

namespace dialog_controls {

inline bool Ticked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
inline void Tick(HWND dialog, int id, bool on) {
  CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

template <size_t N>
void ShowBoxes(HWND dialog, const CheckBoxRow (&rows)[N], const bool* ticked) {
  for (size_t i = 0; i < N; i++) Tick(dialog, rows[i].control, ticked[i]);
}
template <size_t N>
void ReadBoxes(HWND dialog, const CheckBoxRow (&rows)[N], bool* ticked) {
  for (size_t i = 0; i < N; i++) ticked[i] = Ticked(dialog, rows[i].control);
}

inline std::string Text(HWND dialog, int id) { return DialogItemText(dialog, id); }
inline void SetText(HWND dialog, int id, const std::string& text) {
  SetDlgItemTextA(dialog, id, text.c_str());
}

// A string of the program's or the plug-in's resources ("" when missing).
inline std::string ResString(int id) {
  char text[256] = {};
  LoadResString(static_cast<UINT>(id), text, sizeof text);
  return text;
}

inline void AddComboItem(HWND dialog, int id, const std::string& text) {
  SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
inline void SelectComboItem(HWND dialog, int id, int item) {
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
}
inline int ComboItem(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}
// Items of consecutive strings first .. first + count - 1.
inline void FillComboWithStrings(HWND dialog, int id, int first, int count, int selected) {
  SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; i++) AddComboItem(dialog, id, ResString(first + i));
  SelectComboItem(dialog, id, selected);
}

inline void SetUpTrackBar(HWND dialog, int id, int low, int high, int tickFrequency, int line,
                          int page) {
  SendDlgItemMessageA(dialog, id, TBM_SETRANGE, TRUE, MAKELPARAM(low, high));
  if (tickFrequency > 0) SendDlgItemMessageA(dialog, id, TBM_SETTICFREQ, tickFrequency, 0);
  SendDlgItemMessageA(dialog, id, TBM_SETLINESIZE, 0, line);
  SendDlgItemMessageA(dialog, id, TBM_SETPAGESIZE, 0, page);
}
inline void SetTrackBar(HWND dialog, int id, int position) {
  SendDlgItemMessageA(dialog, id, TBM_SETPOS, TRUE, position);
}
inline int TrackBarPosition(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0));
}

inline void ShowTexts(HWND dialog, const std::vector<ControlText>& texts) {
  for (const ControlText& t : texts) SetText(dialog, t.control, t.text);
}

// The Cancel and Defaults buttons of a settings dialog: Cancel puts the
// saved block back and ends the dialog, Defaults resets the block at once
// and shows it again. True when `id` was one of them.
template <typename Settings, typename Show>
bool CancelOrDefaults(HWND dialog, int id, Settings& settings, Show show) {
  if (id == IDCANCEL) {
    settings.Cancel();
    EndDialog(dialog, IDCANCEL);
    return true;
  }
  if (id == IDC_DEFAULTS) {
    settings.Defaults();
    show();
    return true;
  }
  return false;
}

}  // namespace dialog_controls
