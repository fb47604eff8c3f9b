/*
 * Runs two modal dialogs that follow one pattern: WM_INITDIALOG copies settings into the controls,
 * and only OK copies them back, so Cancel changes nothing. The movie and chat dialog walks one
 * table that ties check boxes to fields of config.movie. The bridge dialog works on a copy of
 * chatBridge's settings, checks it, applies it to the running bridge and then saves it, while a
 * timer keeps its status line current.
 */
#include "shell/chat_settings_dlg_win.h"

#include <cstdint>

#include "base/config.h"
#include "base/messages_win.h"
#include "base/wnd_win.h"
#include "lang/resource_ids.h"
#include "netplay/bridge_http_win.h"
#include "netplay/chat_bridge.h"
#include "netplay/chat_bridge_win.h"

namespace {

struct MovieKeyBox {
  int control;
  // A pointer to member, so one table serves both the loop that loads the boxes and the loop that
  // stores them.
  int32_t ConfigMovie::*key;
};

const MovieKeyBox kBoxes[] = {
    {IDC_AUTO_OFFLINE, &ConfigMovie::AutoOffline},
    {IDC_AUTO_NETPLAY, &ConfigMovie::AutoNetplay},
    {IDC_AUTO_KAILLERA, &ConfigMovie::AutoKaillera},
    {IDC_RECORD_CHAT, &ConfigMovie::RecordChat},
    {IDC_PLAY_CHAT, &ConfigMovie::PlayChat},
    {IDC_CHAT_WINDOW, &ConfigMovie::ChatWindow},
    {IDC_LIVE_CHAT, &ConfigMovie::LiveChat},
};

}  // namespace

INT_PTR CALLBACK AutoMovieChatDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                         LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      for (const MovieKeyBox& box : kBoxes)
        CheckDlgButton(dialog, box.control, config.movie.*box.key ? BST_CHECKED : BST_UNCHECKED);
      PlaceInWorkArea(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // Writes only the in-memory config. A key that held another nonzero value was shown
          // checked and comes back as 1.
          for (const MovieKeyBox& box : kBoxes)
            config.movie.*box.key = IsDlgButtonChecked(dialog, box.control) == BST_CHECKED ? 1 : 0;
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:  // also the close box
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

INT_PTR ShowAutoMovieChatDialog(HWND parent) {
  return DialogBoxParamA(ProgramModule, MAKEINTRESOURCEA(IDD_AUTO_MOVIE_CHAT), parent,
                         AutoMovieChatDialogProc, 0);
}

namespace {

constexpr UINT_PTR kStatusTimer = 1;
constexpr UINT kStatusPeriod = 400;  // ms
constexpr const char* kBridgeCaption = "Matterbridge";

void ShowBridgeStatus(HWND dialog) {
  SetDlgItemTextA(dialog, IDC_MB_STATUS, chatBridge.StatusText().c_str());
}

// An empty token passes, because find_first_of then returns npos; "ab c" gives 2 and is refused.
// The result is held in a local so that the API table, which the URL parser needs, is released on
// success and failure alike.
bool ValidBridgeEntry(const ChatBridgeSettings& s) {
  WinInetApi api;
  LoadWinInetApi(&api);
  BridgeUrlParts parts;
  const bool valid = ParseBridgeUrl(s.url, &parts, api) && !s.gateway.empty() &&
                     s.token.find_first_of(" \r\n\t") == std::string::npos;
  FreeWinInetApi(&api);
  return valid;
}

void ApplyBridgeSettings(HWND dialog) {
  ChatBridgeSettings s;
  s.enabled = IsDlgButtonChecked(dialog, IDC_MB_ENABLED) == BST_CHECKED;
  s.relayGuests = IsDlgButtonChecked(dialog, IDC_MB_RELAY_GUESTS) == BST_CHECKED;
  s.url = GetDlgItemString(dialog, IDC_MB_URL);
  s.token = GetDlgItemString(dialog, IDC_MB_TOKEN);
  s.gateway = GetDlgItemString(dialog, IDC_MB_GATEWAY);
  s.nickname = GetDlgItemString(dialog, IDC_MB_NICKNAME);
  // Checked only when the bridge is enabled, so an incomplete entry can be kept while it is off.
  // The early return leaves the dialog open with the typed text intact.
  if (s.enabled && !ValidBridgeEntry(s)) {
    MessageBoxA(dialog,
                "Enter an HTTP or HTTPS API URL and a gateway name. The optional token cannot "
                "contain whitespace.",
                kBridgeCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  // Applied before saving: a failed write loses only persistence, and the dialog still ends with
  // IDOK.
  chatBridge.ApplySettings(s);
  if (!SaveChatBridgeSettings(GetIniPath(), s))
    MessageBoxA(dialog,
                "Settings applied for this session. Could not save them to the emulator profile.",
                kBridgeCaption, MB_OK | MB_ICONWARNING);
  EndDialog(dialog, IDOK);
}

}  // namespace

std::string GetDlgItemString(HWND dialog, int control) {
  // Holds 511 characters and the terminator; longer text is cut. Zero-filled, so a failed read
  // yields an empty string.
  char buffer[512] = {};
  GetDlgItemTextA(dialog, control, buffer, sizeof buffer);
  return buffer;
}

INT_PTR CALLBACK ChatBridgeSettingsDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const ChatBridgeSettings s = chatBridge.Settings();
      // These limits bind what the user types, not SetDlgItemTextA. The largest, 255, stays below
      // the 511 characters GetDlgItemString can return, so typed entries are read back whole.
      SendDlgItemMessageA(dialog, IDC_MB_URL, EM_LIMITTEXT, 255, 0);
      SendDlgItemMessageA(dialog, IDC_MB_TOKEN, EM_LIMITTEXT, 255, 0);
      SendDlgItemMessageA(dialog, IDC_MB_GATEWAY, EM_LIMITTEXT, 64, 0);
      SendDlgItemMessageA(dialog, IDC_MB_NICKNAME, EM_LIMITTEXT, 32, 0);
      CheckDlgButton(dialog, IDC_MB_ENABLED, s.enabled ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_MB_RELAY_GUESTS, s.relayGuests ? BST_CHECKED : BST_UNCHECKED);
      SetDlgItemTextA(dialog, IDC_MB_URL, s.url.c_str());
      SetDlgItemTextA(dialog, IDC_MB_GATEWAY, s.gateway.c_str());
      // A password edit: the token is shown masked.
      SetDlgItemTextA(dialog, IDC_MB_TOKEN, s.token.c_str());
      SetDlgItemTextA(dialog, IDC_MB_NICKNAME, s.nickname.c_str());
      ShowBridgeStatus(dialog);
      // With no callback given, the ticks arrive as WM_TIMER in this procedure.
      SetTimer(dialog, kStatusTimer, kStatusPeriod, nullptr);
      return TRUE;
    }
    case WM_TIMER:
      ShowBridgeStatus(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          ApplyBridgeSettings(dialog);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      KillTimer(dialog, kStatusTimer);
      return FALSE;
  }
  return FALSE;
}

bool ShowChatBridgeSettingsDialog(HWND parent) {
  // Cancel and a dialog that could not be created both give false.
  return DialogBoxParamA(ProgramModule, MAKEINTRESOURCEA(IDD_MATTERBRIDGE), parent,
                         ChatBridgeSettingsDialogProc, 0) == IDOK;
}
