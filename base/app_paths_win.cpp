#include "base/app_paths.h"

#include <windows.h>

#include "base/paths.h"

unsigned long ProcessId() { return GetCurrentProcessId(); }

bool SetProgramFolderFromModule() {
  char exe[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  // n == MAX_PATH means the name was cut: better no folder than a wrong one.
  if (n == 0 || n >= MAX_PATH) return false;
  exe[n] = '\0';
  return SetProgramFolder(GetFolder(exe).c_str());
}
