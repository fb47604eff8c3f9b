// The main window's side of the command table: which dialogs and tool
// windows the program has. A dialog or tool window is built when its runner
// here has one, and its feature (shell/menu_commands.cpp, kFeatures) must
// then be ready too; the Windows tests check that both agree.
#pragma once

#include "shell/menu_commands.h"

class CMainFrame;

bool DialogRunnerBuilt(DialogId id);
// What the window does once a dialog has closed with `result` (IDOK,
// IDCANCEL): applies what the dialog changed to the devices and threads.
void AfterDialog(DialogId id, CMainFrame& frame, int result);
bool ToolWindowBuilt(ToolId id);
