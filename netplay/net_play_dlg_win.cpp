// Winsock's header must come before the window header's.
#include <winsock2.h>

#include "netplay/net_play_dlg_win.h"

#include <cstdio>
#include <cstring>

#include "base/config.h"
#include "base/messages.h"
#include "base/messages_win.h"
#include "core/nes.h"
#include "core/rom.h"
#include "lang/resource_ids.h"
#include "netplay/direct_link_setup.h"
#include "netplay/net_socket.h"
#include "netplay/netplay_status.h"
#include "ui/dialog_util_win.h"

namespace {

// The list index 0 to 8 is used directly as the latency, so nine entries end exactly at
// kLinkLatencyMax; a tenth would give 9, which the handshake refuses.
constexpr UINT kLatencyChoices = 9;

// The running look-up of a host name (one dialog at a time).
HANDLE lookup = nullptr;
// Winsock fills this after OnConnect has returned, so it cannot be a local there. The hostent read
// on completion lies at its start and its pointers lead into the same buffer.
char lookupBuffer[MAXGETHOSTSTRUCT];

// Clearing the handle also matters for a completion message already in the queue: with nothing
// pending, DialogProc does not take its result as an address.
void CancelLookup() {
  if (lookup != nullptr) WSACancelAsyncRequest(lookup);
  lookup = nullptr;
}

// The list ends at the first empty entry or at kRecentLinkCount, whichever comes first, so a
// larger stored count cannot run past the array. A negative count adds nothing.
void FillCombo(HWND combo, char (*entries)[kConfigLongTextSize], int count) {
  if (count > kRecentLinkCount) count = kRecentLinkCount;
  for (int i = 0; i < count && entries[i][0] != 0; i++)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries[i]));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

}  // namespace

int CNetPlayDlg::DoModal(HWND parent) {
  parent_ = parent;
  return RunPluginDialog(this, IDD_LEGACY_NETPLAY, parent);
}

void CNetPlayDlg::SetStatus(UINT id) {
  char text[256] = {};
  LoadResString(id, text, sizeof text);
  SetDlgItemTextA(hWnd, IDC_LINK_STATUS, text);
}

void CNetPlayDlg::OnInitDialog() {
  ConfigNetplay& net = config.netplay;
  FillCombo(GetDlgItem(hWnd, IDC_LINK_PORT), net.RecentPort, net.RecnetPortNum);
  HWND frames = GetDlgItem(hWnd, IDC_LINK_FRAMES);
  for (UINT i = 1; i <= kLatencyChoices; i++) {
    char text[32];
    std::snprintf(text, sizeof text, "%u Frame buffer", i);
    SendMessageA(frames, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  SendMessageA(frames, CB_SETCURSEL, 0, 0);
  FillCombo(GetDlgItem(hWnd, IDC_LINK_HOST), net.RecentHost, net.RecnetHostNum);
  SetDlgItemTextA(hWnd, IDC_LINK_NICKNAME, net.NickName);
  CheckRadioButton(hWnd, IDC_LINK_HOST_RADIO, IDC_LINK_CONNECT_RADIO, IDC_LINK_HOST_RADIO);
  EnableWindow(GetDlgItem(hWnd, IDC_LINK_HOST), FALSE);
  EnableWindow(GetDlgItem(hWnd, IDC_LINK_FRAMES), TRUE);
  SetStatus(IDS_LINK_STATUS_START);
}

// The port and latency belong to the host and the address to the joiner, whose port is part of the
// "host:port" text. The radio buttons are read anew on each call, so they must be set before it.
void CNetPlayDlg::EnableInputs(bool enable) {
  const bool host = IsDlgButtonChecked(hWnd, IDC_LINK_HOST_RADIO) == BST_CHECKED;
  EnableWindow(GetDlgItem(hWnd, IDC_LINK_PORT), enable && host);
  EnableWindow(GetDlgItem(hWnd, IDC_LINK_FRAMES), enable && host);
  EnableWindow(GetDlgItem(hWnd, IDC_LINK_HOST), enable && !host);
  EnableWindow(GetDlgItem(hWnd, IDC_LINK_HOST_RADIO), enable);
  EnableWindow(GetDlgItem(hWnd, IDC_LINK_CONNECT_RADIO), enable);
  EnableWindow(GetDlgItem(hWnd, IDC_LINK_NICKNAME), enable);
}

void CNetPlayDlg::Idle(UINT status) {
  SetStatus(status);
  EnableWindow(GetDlgItem(hWnd, IDC_LINK_CONNECT), TRUE);
  EnableInputs(true);
}

void CNetPlayDlg::OnConnect() {
  const LRESULT choice = SendDlgItemMessageA(hWnd, IDC_LINK_FRAMES, CB_GETCURSEL, 0, 0);
  if (IsDlgButtonChecked(hWnd, IDC_LINK_HOST_RADIO) == BST_CHECKED) {
    if (!ParseLinkPort(DialogItemText(hWnd, IDC_LINK_PORT), &port_)) {
      SetStatus(kMsgLinkFailed);
      return;
    }
    latency_ = choice == CB_ERR ? 0 : int(choice);
    // Set before Open so that the link's first message already has this dialog to go to.
    netSocket.SetStatusWindow(hWnd);
    if (!netSocket.Open(true, "", port_)) {
      SetStatus(kMsgLinkFailed);
      return;
    }
    SetStatus(IDS_LINK_STATUS_LISTENING);
    EnableWindow(GetDlgItem(hWnd, IDC_LINK_CONNECT), FALSE);
    EnableInputs(false);
    return;
  }
  std::string host;
  if (!SplitLinkHost(DialogItemText(hWnd, IDC_LINK_HOST), &host, &port_)) {
    SetStatus(kMsgLinkFailed);
    return;
  }
  if (choice == CB_ERR) {
    SetStatus(kMsgUnexpectedError);
    return;
  }
  // The joiner's choice goes no further than the hello; the link runs with the value the host
  // sends.
  latency_ = int(choice);
  SetStatus(IDS_LINK_STATUS_CONNECTING);
  uint32_t ipv4 = 0;
  if (ParseDottedIpv4(host, &ipv4)) {
    OpenJoiner(ipv4);
    return;
  }
  // The new look-up writes to the same buffer, so an older one must not still be running.
  CancelLookup();
  lookup = WSAAsyncGetHostByName(hWnd, WM_APP + kLinkLookupDone, host.c_str(), lookupBuffer,
                                 sizeof lookupBuffer);
  if (lookup == nullptr) {
    SetStatus(kMsgLinkFailed);
    return;
  }
  EnableWindow(GetDlgItem(hWnd, IDC_LINK_CONNECT), FALSE);
  EnableInputs(false);
}

void CNetPlayDlg::OpenJoiner(uint32_t ipv4) {
  // The address is in network order, so its bytes in memory are the four parts from left to right
  // on any CPU.
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&ipv4);
  char dotted[32];
  std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  netSocket.SetStatusWindow(hWnd);
  if (!netSocket.Open(false, dotted, port_)) {
    // After a look-up the inputs are already disabled, so a status text alone would leave the user
    // unable to try again.
    Idle(kMsgLinkFailed);
    return;
  }
  SetStatus(IDS_LINK_STATUS_CONNECTING);
  EnableWindow(GetDlgItem(hWnd, IDC_LINK_CONNECT), FALSE);
  EnableInputs(false);
}

// Runs once the TCP connection is up, on either side. The nickname and the recent entry are stored
// before the exchange, so they are kept even when it fails.
void CNetPlayDlg::Handshake(bool host) {
  ConfigNetplay& net = config.netplay;
  const std::string nickname = DialogItemText(hWnd, IDC_LINK_NICKNAME, kConfigPathSize - 1);
  std::snprintf(net.NickName, sizeof net.NickName, "%s", nickname.c_str());
  if (host) {
    PushRecentLinkText(net.RecentPort, &net.RecnetPortNum, DialogItemText(hWnd, IDC_LINK_PORT));
  } else {
    PushRecentLinkText(net.RecentHost, &net.RecnetHostNum, DialogItemText(hWnd, IDC_LINK_HOST));
  }
  if (machine_ == nullptr || machine_->rom == nullptr) {
    netSocket.Close();
    Idle(kMsgLinkFailed);
    return;
  }
  const ROM& rom = *machine_->rom;
  DirectLinkHello hello;
  hello.gameKey = DirectLinkGameKey(rom.mapperNumber, rom.diskGameId, rom.gameCrc);
  hello.latency = latency_;
  // This blocks the dialog's thread, with up to kLinkWaitMs for each reply byte. A nonzero result
  // is also the id of the string to show.
  const int result = RunDirectLinkHandshake(netSocket, hello);
  if (result != 0) {
    Idle(UINT(result));
    return;
  }
  // The dialog's window is about to go, so later link messages must reach the parent.
  netSocket.SetStatusWindow(parent_);
  EndDialog(hWnd, IDOK);
}

INT_PTR CNetPlayDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case WM_APP + kLinkLookupDone: {
      const bool ours = reinterpret_cast<HANDLE>(wParam) == lookup && lookup != nullptr;
      lookup = nullptr;
      const hostent* entry = reinterpret_cast<const hostent*>(lookupBuffer);
      // The buffer holds a usable entry only when this look-up ended without error, and only a
      // 4-byte address fits the link.
      if (!ours || WSAGETASYNCERROR(lParam) != 0 || entry->h_length != 4 ||
          entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) {
        Idle(kMsgLinkFailed);
        return TRUE;
      }
      uint32_t ipv4;
      std::memcpy(&ipv4, entry->h_addr_list[0], 4);
      OpenJoiner(ipv4);
      return TRUE;
    }
    case WM_APP + kLinkAccepted:
      Handshake(true);
      return TRUE;
    case WM_APP + kLinkConnected:
      Handshake(false);
      return TRUE;
    case WM_APP + kLinkClosed:
    case WM_APP + kLinkFailed:
      netSocket.SetStatusWindow(nullptr);
      Idle(message == WM_APP + kLinkClosed ? kMsgLinkClosed : kMsgLinkFailed);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_LINK_HOST_RADIO:
        case IDC_LINK_CONNECT_RADIO:
          EnableInputs(true);
          return TRUE;
        case IDC_LINK_CONNECT:
          OnConnect();
          return TRUE;
        case IDCANCEL:
          // The look-up and the link are stopped and detached before the dialog ends, since both
          // report to this window.
          CancelLookup();
          netSocket.Close();
          netSocket.SetStatusWindow(nullptr);
          EndDialog(hwnd, IDCANCEL);
          return TRUE;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return FALSE;
}
