// For Windows tests: the folder of the running test program, and a folder of
// its own under the temporary folder, removed with the files in it.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

namespace qxtest {

// With its trailing separator.
inline std::string ExeFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/") + 1);
}

// Named after the tag, the process and a count, so that the folders of one
// test and of tests run side by side never meet.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* tag) {
    static int counter = 0;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char name[64];
    std::snprintf(name, sizeof name, "%s-%lu-%d\\", tag, GetCurrentProcessId(), counter++);
    path_ = std::string(temp) + name;
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~ScratchFolder() {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((path_ + "*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          DeleteFileA((path_ + found.cFileName).c_str());
      } while (FindNextFileA(h, &found));
      FindClose(h);
    }
    RemoveDirectoryA(path_.c_str());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // With its trailing separator.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace qxtest
