// Process-wide paths set once at start-up.
#pragma once

// The folder of the program's own executable, with a trailing separator
// ("" until set). At most 259 characters.
const char* GetProgramFolder();
// Sets the program folder; a longer text is refused (returns false, the
// folder is left unchanged).
bool SetProgramFolder(const char* folder);
// Windows builds: sets the program folder from the module file name of the
// process (GetFolder of GetModuleFileNameA). Returns false when that fails.
bool SetProgramFolderFromModule();
// The process's id (names that must differ between running instances).
unsigned long ProcessId();
