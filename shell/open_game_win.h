// Opening games, files and links in the main window (the CMainFrame
// operations live in shell/open_game_win.cpp).
#pragma once
#include <windows.h>
#include <shellapi.h>

// A caught opening failure waits here until the main window's FatalError
// handler shows it; its address travels as the message's lParam.
constexpr int kOpenErrorTextSize = 1024;
extern char OpenErrorText[kOpenErrorTextSize];

// Copies the text into OpenErrorText and posts FatalError to the window.
void PostOpenFailure(HWND window, const char* text);

// Resumes the emulation thread until it is no longer paused, so the game
// runs again after a dialog also when other pauses were pending.
void ResumeFully();

// The first file of a drop, when its whole name fits the buffer (a cut
// name would be another file). False, with an empty buffer, otherwise.
// The drop is not finished here.
bool FirstDroppedFile(HDROP drop, char (&file)[MAX_PATH]);
