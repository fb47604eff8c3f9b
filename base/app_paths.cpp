/*
 * Holds the program folder in one static buffer.
 */
#include "base/app_paths.h"

#include <cstring>

#include "base/paths.h"

namespace {
char programFolder[kMaxPathChars + 1];
}

const char* GetProgramFolder() { return programFolder; }

bool SetProgramFolder(const char* folder) {
  if (!folder) return false;
  size_t n = std::strlen(folder);
  if (n > static_cast<size_t>(kMaxPathChars)) return false;
  // n + 1 takes the terminator along; at kMaxPathChars the buffer is exactly full.
  std::memcpy(programFolder, folder, n + 1);
  return true;
}
