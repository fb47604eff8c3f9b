// Windows: loads a DLL of the system folder by its full path.
#pragma once
#include <windows.h>

// Null when the system folder cannot be read, the path would not fit in 260
// characters, or the load fails.
HMODULE LoadSystemLibrary(const char* fileName);
