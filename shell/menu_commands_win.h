// The main window's side of the command table: which dialogs and tool
// windows the program has. A dialog or tool window is built when its runner
// here has one, and its feature (shell/menu_commands.cpp, kFeatures) must
// then be ready too; the Windows tests check that both agree.
#pragma once

#include "shell/menu_commands.h"

bool DialogRunnerBuilt(DialogId id);
bool ToolWindowBuilt(ToolId id);
