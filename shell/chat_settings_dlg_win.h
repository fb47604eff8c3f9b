// The program's own "Automatic Movies and Chat" dialog (template 812): which
// kinds of play are recorded as movies automatically, and how chat is
// recorded and shown.
#pragma once
#include <windows.h>

#include <string>

#include "shell/quenatrix_res.h"

// Runs the dialog modally; returns its end code (1 OK, the keys stored; 2
// Cancel, nothing stored; -1 when the template cannot be loaded).
INT_PTR ShowAutoMovieChatDialog(HWND parent);

INT_PTR CALLBACK AutoMovieChatDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                         LPARAM lParam);

// The chat bridge's "Matterbridge Settings" dialog (template 813): edits the
// bridge's settings, shows its live status, applies valid settings at once
// and stores them. True when it ended with OK.
bool ShowChatBridgeSettingsDialog(HWND parent);

INT_PTR CALLBACK ChatBridgeSettingsDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                              LPARAM lParam);

// A control's text through a 512-character buffer.
std::string GetDlgItemString(HWND dialog, int control);
