// The driver's commands on dialog controls (tests/shell/dialog_driver_win.cpp).
#pragma once
#include <windows.h>

#include <string>

// False when `command` is no dialog command; else true with the exit code
// in *code. waitDialog finds a visible dialog by its caption.
bool RunDialogCommand(const std::string& command, int argc, char** argv,
                      HWND (*waitDialog)(const char* caption, DWORD ms), int* code);
