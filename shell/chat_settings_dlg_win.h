// The program's own "Automatic Movies and Chat" dialog (template 812): which
// kinds of play are recorded as movies automatically, and how chat is
// recorded and shown.
#pragma once
#include <windows.h>

#include "shell/quenatrix_res.h"

// Runs the dialog modally; returns its end code (1 OK, the keys stored; 2
// Cancel, nothing stored; -1 when the template cannot be loaded).
INT_PTR ShowAutoMovieChatDialog(HWND parent);

INT_PTR CALLBACK AutoMovieChatDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                         LPARAM lParam);
