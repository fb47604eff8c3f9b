/*
 * Finds the program folder through Linux's /proc/self/exe link.
 */
#include "base/app_paths.h"

#include <unistd.h>

#include <string>

#include "base/paths.h"

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

bool SetProgramFolderFromModule() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return false;
  // readlink writes no terminator; the size above left room.
  exe[n] = '\0';
  return SetProgramFolder(GetFolder(exe).c_str());
}
