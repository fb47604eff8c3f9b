// The shell's folder chooser.
#pragma once
#include <windows.h>

// path: in/out buffer of at least 260 characters. Starts the dialog at the
// given folder; on success writes the chosen folder (with a trailing
// separator when longer than a drive root) and returns 1, else 0.
int BrowseForFolder(HWND owner, const char* title, char* path);
