// The shortcut-key dialog (a list of every bindable command with its two
// keys; a double click on a key cell waits for the new key) and the
// joystick-axis dialog.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/config.h"
#include "base/messages_win.h"
#include "lang/resource_ids.h"
#include "media/dinput_win.h"
#include "media/key_names.h"
#include "shell/shortcut_keys.h"
#include "ui/dialog_controls_win.h"
#include "ui/settings_dlg_win.h"

using namespace dialog_controls;

namespace {

// Runs two modal dialogs, one for shortcut keys and one for joystick axes. In the first, a double
// click on a key cell starts a timer; each tick polls the input and asks ShortcutCaptureStep for a
// result, which goes to bindings_ and back into the list cell. While messages arrive, the key
// filter decides which keystrokes the dialog never sees. The second dialog edits masks_, a copy
// that reaches config only on OK, while its own timer moves the axis bars.
constexpr int kList = 1600;
constexpr UINT_PTR kCaptureTimer = 1;

}  // namespace

int CShortcutDlg::DoModal(HWND parent) {
  capturing_ = false;
  keyFilter_ = CaptureKeyFilter();
  return RunPluginDialog(this, IDD_SHORTCUT, parent);
}

BOOL CShortcutDlg::PreTranslateMessage(MSG* msg) {
  // A key pressed for a capture must not also press a button.
  if (msg->message < WM_KEYDOWN || msg->message > 0x108) return FALSE;
  // Every other message in the range, character messages included, goes to the filter as not a
  // key-up.
  const bool keyUp = msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
  return keyFilter_.Swallow(keyUp, MessageKeyCode(static_cast<uint32_t>(msg->lParam))) ? TRUE
                                                                                       : FALSE;
}

void CShortcutDlg::ShowCell(int row, int column) {
  SetListText(GetDlgItem(hWnd, kList), row, column, ShortcutKeyToText(bindings_->Get(row, column)));
}

// Also runs after Defaults, so it removes all rows and columns before building them again. A list
// row, a ShortcutTable row and a bindings_ row share one index.
void CShortcutDlg::FillList() {
  HWND list = GetDlgItem(hWnd, kList);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  // Deleting column 0 moves the next one into its place, so the loop ends when the call fails on
  // an empty list.
  while (SendMessageA(list, LVM_DELETECOLUMN, 0, 0)) {
  }
  // Only a hint for allocating memory; the list may hold more or fewer rows.
  SendMessageA(list, LVM_SETITEMCOUNT, 100, 0);
  RECT client;
  GetClientRect(list, &client);
  const int width = client.right - client.left;
  // A half and two quarters: a client width of 400 gives 200, 100 and 100.
  const int columnWidths[3] = {width * 10 / 20, width * 5 / 20, width * 5 / 20};
  for (int c = 0; c < 3; c++) AddListColumn(list, c, IDS_SHORTCUT_COLUMN_COMMAND + c, columnWidths[c]);
  for (int row = 0; row < bindings_->Rows(); row++) {
    std::string name = ResString(ShortcutTable[row].nameString);
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = const_cast<char*>(name.c_str());
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    ShowCell(row, 1);
    ShowCell(row, 2);
  }
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
}

// The cell is remembered apart from selectedRow_, so selecting another row during the capture does
// not redirect the key. ticks_ restarts because both the blinking and the time-out are judged by
// it.
void CShortcutDlg::StartCapture(int row, int column) {
  capturing_ = true;
  keyFilter_.Start();
  captureRow_ = row;
  captureColumn_ = column;
  ticks_ = 0;
  timer_ = SetTimer(hWnd, kCaptureTimer, kCaptureTimerMs, nullptr);
}

// Does nothing when no capture is running, so the buttons can call it unconditionally. Otherwise
// it also puts back the plain caption, which may be showing the prompt at that moment.
void CShortcutDlg::StopCapture(uint16_t endingKey) {
  if (!capturing_) return;
  keyFilter_.Stop(endingKey);
  if (timer_ != 0) KillTimer(hWnd, timer_);
  timer_ = 0;
  capturing_ = false;
  SetWindowTextA(hWnd, caption_);
}

void CShortcutDlg::CaptureTick() {
  ticks_++;
  input_.Poll();
  if (ShortcutCaptionPlain(ticks_)) {
    SetWindowTextA(hWnd, caption_);
  } else {
    const std::string blinking = std::string(caption_) + "    " + prompt_;
    SetWindowTextA(hWnd, blinking.c_str());
  }
  const CaptureStep step = ShortcutCaptureStep(input_.State(), ticks_);
  if (step.kind == CaptureStep::kGoOn) return;
  // A time-out leaves the old binding; every other ending stores step.code, so a new kind of step
  // would be stored too.
  if (step.kind != CaptureStep::kTimeOut) {
    bindings_->Set(captureRow_, captureColumn_, step.code);
    ShowCell(captureRow_, captureColumn_);
  }
  StopCapture(EndingKey(step));
}

INT_PTR CShortcutDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      bindings_ = std::make_unique<ShortcutBindings>(config);
      GetWindowTextA(hwnd, caption_, sizeof caption_);
      LoadResString(IDS_SHORTCUT_PROMPT, prompt_, sizeof prompt_);
      selectedRow_ = -1;
      FillList();
      return TRUE;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom != kList) return FALSE;
      if (header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // Only a change from unselected to selected counts. The notice that the old row lost its
        // selection must not overwrite the new row.
        if ((change->uChanged & LVIF_STATE) && !(change->uOldState & LVIS_SELECTED) &&
            (change->uNewState & LVIS_SELECTED))
          selectedRow_ = change->iItem;
      } else if (header->code == NM_DBLCLK) {
        const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        // A double click below the last row has item -1, and column 0 holds the command name,
        // which has no key to capture.
        if (selectedRow_ >= 0 && click->iItem >= 0 && !capturing_ &&
            (click->iSubItem == 1 || click->iSubItem == 2))
          StartCapture(selectedRow_, click->iSubItem);
      }
      return FALSE;
    }
    case WM_TIMER:
      // KillTimer does not remove a WM_TIMER already in the queue, so a late tick is dropped here.
      if (capturing_ && wParam == timer_) CaptureTick();
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          StopCapture();
          bindings_->Store();
          EndDialog(hwnd, IDOK);
          return TRUE;
        case IDCANCEL:
          StopCapture();
          bindings_->Cancel();
          EndDialog(hwnd, IDCANCEL);
          return TRUE;
        case IDC_DEFAULTS:
          // Must come before Defaults, or the next tick could write a captured key over the
          // restored ones.
          StopCapture();
          bindings_->Defaults();
          FillList();
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
// Joystick axes

namespace {
constexpr int kJoystickCombo = 2200;
constexpr int kAxisBoxFirst = 2210;
constexpr int kAxisBarFirst = 2220;
constexpr UINT_PTR kRefreshTimer = 1;
constexpr int kAxisBarRange = 10000;
}  // namespace

int CJoyAxisDlg::DoModal(HWND parent) { return RunPluginDialog(this, IDD_JOY_AXIS, parent); }

void CJoyAxisDlg::ShowMask() {
  // A set bit is a ticked box: mask 5 ticks boxes 0 and 2.
  const uint16_t mask = masks_[joystick_ & 15];
  for (int k = 0; k < kAxisCount; k++) Tick(hWnd, kAxisBoxFirst + k, (mask >> k) & 1);
}

INT_PTR CJoyAxisDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      joystick_ = 0;
      std::memcpy(masks_, config.general.JoyAxisSetting, sizeof masks_);
      ShowMask();
      for (int k = 0; k < kAxisCount; k++) {
        SendDlgItemMessageA(hwnd, kAxisBarFirst + k, PBM_SETRANGE32, static_cast<WPARAM>(-kAxisBarRange),
                            kAxisBarRange);
        SendDlgItemMessageA(hwnd, kAxisBarFirst + k, PBM_SETSTEP, 1, 0);
      }
      joysticks_.clear();
      for (int j = 0; j < kJoystickCount; j++) {
        // The combo lists connected controllers only, so joysticks_ maps items to joystick
        // numbers: with 0 and 2 connected, item 1 means joystick 2.
        if (!input_.HasController(j)) continue;
        char text[kDeviceNameSize + 16];
        std::snprintf(text, sizeof text, " %d : %s", j, input_.deviceName[j]);
        AddComboItem(hwnd, kJoystickCombo, text);
        joysticks_.push_back(j);
      }
      SelectComboItem(hwnd, kJoystickCombo, 0);
      // Without a controller joystick_ stays 0, and the boxes edit that mask.
      if (!joysticks_.empty()) {
        joystick_ = joysticks_[0];
        ShowMask();
      }
      timer_ = SetTimer(hwnd, kRefreshTimer, 50, nullptr);
      return TRUE;
    case WM_TIMER:
      if (wParam == timer_) {
        input_.Poll();
        for (int k = 0; k < kAxisCount; k++)
          SendDlgItemMessageA(hwnd, kAxisBarFirst + k, PBM_SETPOS,
                              static_cast<WPARAM>(input_.axes[joystick_ & 15].value[k]), 0);
      }
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == kJoystickCombo && HIWORD(wParam) == CBN_SELCHANGE) {
        const int item = ComboItem(hwnd, kJoystickCombo);
        // With no item selected the previous joystick stays current.
        if (item >= 0 && item < static_cast<int>(joysticks_.size())) joystick_ = joysticks_[item];
        ShowMask();
        return TRUE;
      }
      if (id >= kAxisBoxFirst && id < kAxisBoxFirst + kAxisCount) {
        bool boxes[kAxisCount];
        for (int k = 0; k < kAxisCount; k++) boxes[k] = Ticked(hwnd, kAxisBoxFirst + k);
        // Stored at once in the copy, so switching joysticks keeps earlier edits.
        masks_[joystick_ & 15] = AxisMaskFromBoxes(boxes);
        return TRUE;
      }
      switch (id) {
        case IDC_DEFAULTS:
          // Clears the masks of all joysticks, not just the one shown.
          std::memset(masks_, 0, sizeof masks_);
          ShowMask();
          return TRUE;
        case IDOK:
          std::memcpy(config.general.JoyAxisSetting, masks_, sizeof masks_);
          KillTimer(hwnd, timer_);
          EndDialog(hwnd, IDOK);
          return TRUE;
        case IDCANCEL:
          KillTimer(hwnd, timer_);
          EndDialog(hwnd, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}
