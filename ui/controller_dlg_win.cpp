// The controller dialog: a tab control with one page per pad and per
// expansion-controller key set; a key button is bound by clicking it and
// then pressing the key (or moving the joystick control) within three
// seconds.
#include <windows.h>
#include <commctrl.h>

#include "base/config.h"
#include "base/messages_win.h"
#include "lang/resource_ids.h"
#include "media/dinput_win.h"
#include "ui/dialog_controls_win.h"
#include "ui/settings_dlg_win.h"

using namespace dialog_controls;

namespace {

constexpr int kTab = 2000;
constexpr int kHalfCombo = 2001;
constexpr UINT_PTR kCaptureTimer = 1;

// Codes without a name show dashes, so a button never gets a null text.
const char* CodeText(uint16_t code) {
  const char* name = CDirectInput::GetInputName(code);
  return name != nullptr ? name : "----";
}

bool IsKeyButton(int id) { return id >= kKeyButtonFirst && id < kKeyButtonFirst + kKeyButtonCount; }

}  // namespace

// ---------------------------------------------------------------------------

CControllerPageDlg::~CControllerPageDlg() { Destroy(); }

// Can be called repeatedly. IsWindow covers a page whose window has already gone together with its
// parent.
void CControllerPageDlg::Destroy() {
  if (hWnd != nullptr && IsWindow(hWnd)) DestroyWindow(hWnd);
  hWnd = nullptr;
}

INT_PTR CControllerPageDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && IsKeyButton(LOWORD(wParam))) {
    // The page's parent is the tab control; the dialog is above it.
    HWND dialog = GetParent(GetParent(hwnd));
    // The page keeps no capture state, so the click is handed to the dialog, which does. The
    // notification code is replaced by 0 on the way.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(LOWORD(wParam), 0), lParam);
    return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------

CControllerDlg::CControllerDlg(CDirectInput& input) : input_(input) {
  // A page and its row in kControllerPages share one index; the rest of the code relies on it.
  for (int i = 0; i < kControllerPageCount; i++) pages_[i].templateId = kControllerPages[i].templateId;
}

CControllerDlg::~CControllerDlg() = default;

int CControllerDlg::DoModal(HWND parent) {
  // Resets what an earlier run of the same object may have left behind; the page and the saved
  // settings are set later, in WM_INITDIALOG.
  capturing_ = false;
  keyFilter_ = CaptureKeyFilter();
  timer_ = 0;
  half_ = 0;
  return RunPluginDialog(this, IDD_CONTROLLER, parent);
}

BOOL CControllerDlg::PreTranslateMessage(MSG* msg) {
  // A key pressed for a capture must not also press a button.
  if (msg->message < WM_KEYDOWN || msg->message > 0x108) return FALSE;
  // The range above also takes in character messages such as WM_CHAR; those reach the filter as
  // "not up", like a key press.
  const bool keyUp = msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
  return keyFilter_.Swallow(keyUp, MessageKeyCode(static_cast<uint32_t>(msg->lParam))) ? TRUE
                                                                                       : FALSE;
}

// Null when no page is valid or the page lacks that button. Callers use this as their test.
HWND CControllerDlg::KeyButton(int button) const {
  if (page_ < 0 || page_ >= pageCount_) return nullptr;
  return GetDlgItem(pages_[page_].hWnd, button);
}

// Makes each page a child of the tab control, names a tab after its caption, then centres the
// pages once all tabs exist.
void CControllerDlg::CreatePages() {
  HWND tab = GetDlgItem(hWnd, kTab);
  pageCount_ = 0;
  for (int i = 0; i < kControllerPageCount; i++) {
    CControllerPageDlg& page = pages_[i];
    HWND window = CreateDialogParamA(PluginModule, MAKEINTRESOURCEA(page.templateId), tab,
                                     CWnd::SharedDialogProc, reinterpret_cast<LPARAM>(&page));
    // Pages created so far stay usable: pageCount_ is raised at the end of each round, so it
    // counts an unbroken run from index 0.
    if (window == nullptr) break;
    char caption[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    // A page has a caption only to name its tab.
    SetWindowLongPtrA(window, GWL_STYLE,
                      GetWindowLongPtrA(window, GWL_STYLE) & ~LONG_PTR(WS_CAPTION));
    RECT r;
    GetWindowRect(window, &r);
    const int width = (r.right - r.left) - GetSystemMetrics(SM_CXSIZEFRAME);
    const int height = (r.bottom - r.top) -
                       (2 * GetSystemMetrics(SM_CYSIZEFRAME) + GetSystemMetrics(SM_CYCAPTION));
    // Changing the style doesn't resize the window, so the room of the removed frame is taken off
    // here. SWP_FRAMECHANGED makes Windows work out the frame again from the new style.
    SetWindowPos(window, nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = caption;
    SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    // A negative pad marks a page without rapid-fire lists.
    if (kControllerPages[i].pad >= 0) {
      for (int list = 0; list < 2; list++)
        for (const char* text : kRapidSpeedTexts)
          SendDlgItemMessageA(window, kRapidListFirst + list, LB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(text));
    }
    pageCount_ = i + 1;
  }

  RECT area;
  GetClientRect(tab, &area);
  // Reduces the tab control's client area to the part below the tabs, so it has to follow the
  // inserting of the tabs.
  SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  for (int i = 0; i < pageCount_; i++) {
    RECT r;
    GetWindowRect(pages_[i].hWnd, &r);
    // In an area from 4 to 404, a page 300 wide is placed at 4 + (400 - 300) / 2 = 54.
    const int x = area.left + ((area.right - area.left) - (r.right - r.left)) / 2;
    const int y = area.top + ((area.bottom - area.top) - (r.bottom - r.top)) / 2;
    SetWindowPos(pages_[i].hWnd, nullptr, x, y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CControllerDlg::ShowPageTexts(int page) {
  // Lets the handlers pass page_ without checking it, even when no page could be created.
  if (page < 0 || page >= pageCount_) return;
  HWND window = pages_[page].hWnd;
  const ControllerPage& row = kControllerPages[page];
  for (int k = 0; k < kKeyButtonCount; k++) {
    HWND button = GetDlgItem(window, kKeyButtonFirst + k);
    // Pages may have fewer buttons than the full range of ids.
    if (button == nullptr) continue;
    SetWindowTextA(button, CodeText(PageKey(config, row, half_, k)));
    InvalidateRect(button, nullptr, TRUE);
  }
  if (row.pad >= 0) {
    for (int which = 0; which < 2; which++)
      SendDlgItemMessageA(window, kRapidListFirst + which, LB_SETCURSEL,
                          static_cast<WPARAM>(RapidItem(config, row.pad, which)), 0);
  }
}

void CControllerDlg::SelectPage(int page) {
  // Has to run before page_ changes: the captured button is looked up on the current page, and its
  // repaint would otherwise miss it.
  StopCapture();
  page_ = page;
  ShowPageTexts(page_);
  for (int i = 0; i < pageCount_; i++) ShowWindow(pages_[i].hWnd, i == page_ ? SW_SHOW : SW_HIDE);
}

void CControllerDlg::StartCapture(int button) {
  // A second click during a capture is ignored, so the button being bound can't change halfway.
  if (capturing_ || KeyButton(button) == nullptr) return;
  captureButton_ = button;
  ticks_ = 0;
  timer_ = SetTimer(hWnd, kCaptureTimer, kCaptureTimerMs, nullptr);
  capturing_ = true;
  keyFilter_.Start();
}

// Also harmless when no capture is running, so handlers call it without asking first.
void CControllerDlg::StopCapture(uint16_t endingKey) {
  if (timer_ != 0) KillTimer(hWnd, timer_);
  timer_ = 0;
  // Repainting removes the grey that PaintBlink drew over the button. It needs captureButton_,
  // which is cleared right after.
  if (HWND button = KeyButton(captureButton_)) InvalidateRect(button, nullptr, TRUE);
  captureButton_ = 0;
  if (capturing_) keyFilter_.Stop(endingKey);
  capturing_ = false;
}

// Draws straight onto the button, outside its own painting, with a grey that depends on the time
// since the first tick.
void CControllerDlg::PaintBlink() {
  HWND button = KeyButton(captureButton_);
  if (button == nullptr) return;
  const int grey = CaptureBlinkGrey(GetTickCount() - captureStart_);
  HDC dc = GetDC(button);
  RECT r;
  GetClientRect(button, &r);
  HBRUSH brush = CreateSolidBrush(RGB(grey, grey, grey));
  FillRect(dc, &r, brush);
  // The brush and the device context are given back on each tick; otherwise a capture would use up
  // handles as it blinks.
  DeleteObject(brush);
  ReleaseDC(button, dc);
}

void CControllerDlg::CaptureTick() {
  // The clock starts at the first tick and not at the click, so the blinking begins at zero
  // elapsed time.
  if (ticks_ == 0) captureStart_ = GetTickCount();
  ticks_++;
  // State must be read after Poll, or the step would judge the input of the tick before.
  input_.Poll();
  const CaptureStep step = ControllerCaptureStep(input_.State(), ticks_);
  if (step.kind == CaptureStep::kGoOn) {
    PaintBlink();
    return;
  }
  // A timeout leaves the old binding in place; any other ending stores its code.
  if (step.kind != CaptureStep::kTimeOut) {
    const int k = captureButton_ - kKeyButtonFirst;
    // The distance from the first button id is the key's index, so kKeyButtonFirst + 3 binds key
    // 3. The setting changes at once, and Cancel relies on saved_ to take it back.
    PageKey(config, kControllerPages[page_], half_, k) = step.code;
    if (HWND button = KeyButton(captureButton_)) SetWindowTextA(button, CodeText(step.code));
  }
  // Comes last because it clears captureButton_, which the lines above still need.
  StopCapture(EndingKey(step));
}

INT_PTR CControllerDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Taken before anything can change the settings; Cancel copies it back whole.
      saved_ = config.controller;
      CreatePages();
      // Selecting a tab by message sends no TCN_SELCHANGE, so the first page is shown and filled
      // by hand below.
      SendDlgItemMessageA(hwnd, kTab, TCM_SETCURSEL, 0, 0);
      page_ = 0;
      for (int i = 0; i < pageCount_; i++) ShowWindow(pages_[i].hWnd, i == 0 ? SW_SHOW : SW_HIDE);
      ShowPageTexts(0);
      // The order of the two items matters: item 0 stands for half_ 0 and item 1 for half_ 1.
      AddComboItem(hwnd, kHalfCombo, ResString(IDS_KEYS_PRIMARY).substr(0, 63));
      AddComboItem(hwnd, kHalfCombo, ResString(IDS_KEYS_ALTERNATE).substr(0, 63));
      SelectComboItem(hwnd, kHalfCombo, 0);
      return TRUE;
    }
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == kTab && header->code == TCN_SELCHANGE) {
        // The notification arrives after the switch, so the current selection is already the new
        // page.
        const int page = static_cast<int>(SendDlgItemMessageA(hwnd, kTab, TCM_GETCURSEL, 0, 0));
        if (page >= 0 && page < pageCount_) SelectPage(page);
      }
      return FALSE;
    }
    case WM_TIMER:
      // A WM_TIMER already in the queue can still arrive after KillTimer, so a tick counts only
      // while a capture is running.
      if (capturing_ && timer_ != 0 && wParam == timer_) CaptureTick();
      return TRUE;
    case WM_DESTROY:
      for (CControllerPageDlg& page : pages_) page.Destroy();
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (IsKeyButton(id)) {
        StartCapture(id);
        return TRUE;
      }
      switch (id) {
        case kHalfCombo:
          if (HIWORD(wParam) == CBN_SELCHANGE) {
            // Ending the capture before half_ changes keeps a late key from being stored in the
            // other set.
            StopCapture();
            const int item = ComboItem(hwnd, kHalfCombo);
            half_ = item == 1 ? 1 : 0;
            ShowPageTexts(page_);
          }
          return TRUE;
        case IDC_DEFAULTS:
          StopCapture();
          // Acts on the visible page alone, through the member function named in that page's row.
          if (page_ >= 0 && page_ < pageCount_) (config.*kControllerPages[page_].setDefaults)();
          ShowPageTexts(page_);
          return TRUE;
        case IDOK:
          StopCapture();
          for (int i = 0; i < pageCount_; i++) {
            const int pad = kControllerPages[i].pad;
            if (pad < 0) continue;
            for (int which = 0; which < 2; which++) {
              const LRESULT item = SendDlgItemMessageA(pages_[i].hWnd, kRapidListFirst + which,
                                                       LB_GETCURSEL, 0, 0);
              // LB_GETCURSEL gives a negative number when nothing is selected; the old speed then
              // stays. The keys need no such step, as captures have already written them.
              if (item >= 0 && item < kRapidSpeedCount)
                config.controller.Rapid[pad][which] = static_cast<uint16_t>(item);
            }
          }
          EndDialog(hwnd, IDOK);
          return TRUE;
        case IDCANCEL:
          StopCapture();
          config.controller = saved_;
          EndDialog(hwnd, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}
