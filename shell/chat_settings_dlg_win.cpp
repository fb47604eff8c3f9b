#include "shell/chat_settings_dlg_win.h"

#include <cstdint>

#include "base/config.h"
#include "base/messages_win.h"
#include "base/wnd_win.h"
#include "lang/resource_ids.h"

namespace {

struct MovieKeyBox {
  int control;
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
