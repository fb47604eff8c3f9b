#include "base/profile.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "base/app_paths.h"

namespace {

// Empty when no file is current: then nothing is read or written, rather than
// letting the profile functions fall back to a file in the Windows folder.
char currentFile[Profile::kMaxFilePath + 1];

bool HaveFile() { return currentFile[0] != '\0'; }

}  // namespace

namespace Profile {

void SetFile(const char* fileName) {
  const char* folder = GetProgramFolder();
  size_t folderLen = std::strlen(folder);
  size_t nameLen = fileName ? std::strlen(fileName) : 0;
  // Without a program folder a bare name would reach the Windows folder.
  if (folderLen == 0 || nameLen == 0 || folderLen + nameLen > static_cast<size_t>(kMaxFilePath)) {
    currentFile[0] = '\0';
    return;
  }
  std::memcpy(currentFile, folder, folderLen);
  std::memcpy(currentFile + folderLen, fileName, nameLen + 1);
}

const char* GetFile() { return currentFile; }

int GetInt(const char* section, const char* key, int defaultValue) {
  if (!HaveFile()) return defaultValue;
  return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, currentFile));
}

int GetString(const char* section, const char* key, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  if (!HaveFile()) {
    buffer[0] = '\0';
    return 0;
  }
  DWORD n = GetPrivateProfileStringA(section, key, "", buffer, static_cast<DWORD>(size),
                                     currentFile);
  return n >= 1 && n < static_cast<DWORD>(size) ? 1 : 0;
}

int GetStruct(const char* section, const char* key, void* buffer, int size) {
  if (!HaveFile() || !buffer || size <= 0) return 0;
  return GetPrivateProfileStructA(section, key, buffer, static_cast<UINT>(size), currentFile) ? 1
                                                                                              : 0;
}

void WriteInt(const char* section, const char* key, int value) {
  if (!HaveFile()) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WritePrivateProfileStringA(section, key, text, currentFile);
}

void WriteString(const char* section, const char* key, const char* text) {
  if (!HaveFile()) return;
  WritePrivateProfileStringA(section, key, text, currentFile);
}

void WriteStruct(const char* section, const char* key, const void* data, int size) {
  if (!HaveFile() || size < 0) return;
  WritePrivateProfileStructA(section, key, const_cast<void*>(data), static_cast<UINT>(size),
                             currentFile);
}

}  // namespace Profile
