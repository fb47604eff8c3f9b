// Where the program's texts come from on Windows: its own module first, the
// language plug-in second.
#pragma once
#include <windows.h>

// The instance handle of the program's own module, set by the process entry.
extern HINSTANCE ProgramModule;
// The loaded language plug-in (0 until one is loaded). Resource module of the
// plug-in's menus and dialog templates.
extern HMODULE PluginModule;

// Fills the message table (base/messages.h): each text from the program's
// string table, else from the plug-in; a text that neither has keeps the
// slot's previous content. Does nothing while no plug-in is loaded.
void LoadMessageTable();

// A string resource from the program's module or, when it has none, from the
// plug-in. Returns the number of characters copied (0 when neither has it).
int LoadResString(UINT id, char* buffer, int size);

// The longest run of characters without a blank that a message box shows
// whole; a longer one (a path) is shortened in the middle, so that the box
// stays narrower than the screen.
constexpr size_t kLongestBoxRun = 100;

// MessageBoxA with the text shortened that way (ShortenLongRuns).
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT flags);
