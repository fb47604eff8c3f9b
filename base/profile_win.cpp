#include "base/profile.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/app_paths.h"
#include "base/file_util.h"

namespace {

// Empty when no file is current: then nothing is read or written, rather than
// letting the profile functions fall back to a file in the Windows folder.
char currentFile[Profile::kMaxFilePath + 1];

bool HaveFile() { return currentFile[0] != '\0'; }

// While an update runs: the copy that takes the writes (empty when none
// could be made), whether one of them failed, whether the file was there
// when the update began and whether anything was written since.
bool updating = false;
bool updateFailed = false;
bool updateHadFile = false;
bool updateWritten = false;
std::string updateCopy;

// The file the profile functions work on now.
const char* ActiveFile() {
  return updating && !updateCopy.empty() ? updateCopy.c_str() : currentFile;
}

// An update without its copy writes nothing (it fails as a whole).
bool CanWrite() { return !updating || !updateCopy.empty(); }

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void NoteWrite(BOOL written) {
  updateWritten = true;
  if (!written) updateFailed = true;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return std::string();
  const size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

// Section -> key -> value, names in lower case, as the profile functions see
// a settings file: they read and update the first of a key or section that a
// hand-edited file holds twice, so the first counts and later ones are left
// as they are.
using IniValues = std::map<std::string, std::map<std::string, std::string>>;

IniValues ParseIni(const std::string& raw) {
  IniValues values;
  std::map<std::string, std::string>* section = nullptr;
  size_t pos = 0;
  while (pos < raw.size()) {
    size_t end = raw.find('\n', pos);
    if (end == std::string::npos) end = raw.size();
    const std::string line = Trim(raw.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      section = &values[Lower(Trim(line.substr(1, close == std::string::npos ? std::string::npos
                                                                            : close - 1)))];
    } else if (section != nullptr) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos)
        section->emplace(Lower(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)));
    }
  }
  return values;
}

// What the copy must hold when the update ends: the old file's values and
// every value written since. A struct is checked by the length of its text
// (two hex digits per byte and two for the checksum).
struct Expected {
  std::string value;
  size_t structLength = 0;
};
std::map<std::string, std::map<std::string, Expected>> expected;

void Expect(const char* section, const char* key, const char* text, size_t structLength) {
  if (!updating || section == nullptr || key == nullptr) return;
  if (text == nullptr && structLength == 0) {
    expected[Lower(section)].erase(Lower(key));
    return;
  }
  Expected& e = expected[Lower(section)][Lower(key)];
  e.value = text ? Trim(text) : std::string();
  e.structLength = structLength;
}

// Whether the copy on the disk holds everything: the profile functions
// write a file through and do not report a write that fell short.
bool CopyHoldsEverything() {
  std::string raw;
  if (!ReadWholeFile(updateCopy, raw, 64u << 20)) return false;
  const IniValues onDisk = ParseIni(raw);
  for (const auto& section : expected) {
    const auto found = onDisk.find(section.first);
    for (const auto& entry : section.second) {
      if (found == onDisk.end()) return false;
      const auto stored = found->second.find(entry.first);
      if (stored == found->second.end()) return false;
      const Expected& e = entry.second;
      if (e.structLength != 0 ? stored->second.size() != e.structLength : stored->second != e.value)
        return false;
    }
  }
  return true;
}

bool FlushToDisk(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool flushed = FlushFileBuffers(file) != 0;
  CloseHandle(file);
  return flushed;
}

}  // namespace

namespace Profile {

void SetFile(const char* fileName) {
  // An update of another file does not go on unfinished.
  if (updating) {
    updating = false;
    if (!updateCopy.empty()) DeleteFileA(updateCopy.c_str());
    updateCopy.clear();
  }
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
  return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, ActiveFile()));
}

int GetString(const char* section, const char* key, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  if (!HaveFile()) {
    buffer[0] = '\0';
    return 0;
  }
  DWORD n = GetPrivateProfileStringA(section, key, "", buffer, static_cast<DWORD>(size),
                                     ActiveFile());
  return n >= 1 && n < static_cast<DWORD>(size) ? 1 : 0;
}

int GetStruct(const char* section, const char* key, void* buffer, int size) {
  if (!HaveFile() || !buffer || size <= 0) return 0;
  return GetPrivateProfileStructA(section, key, buffer, static_cast<UINT>(size), ActiveFile()) ? 1
                                                                                               : 0;
}

void WriteInt(const char* section, const char* key, int value) {
  if (!HaveFile()) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WriteString(section, key, text);
}

void WriteString(const char* section, const char* key, const char* text) {
  if (!HaveFile()) return;
  if (!CanWrite() || !FileWriteAllowed()) return NoteWrite(FALSE);
  Expect(section, key, text, 0);
  NoteWrite(WritePrivateProfileStringA(section, key, text, ActiveFile()));
}

void WriteStruct(const char* section, const char* key, const void* data, int size) {
  if (!HaveFile() || size < 0) return;
  if (!CanWrite() || !FileWriteAllowed()) return NoteWrite(FALSE);
  Expect(section, key, "", 2 * (static_cast<size_t>(size) + 1));
  NoteWrite(WritePrivateProfileStructA(section, key, const_cast<void*>(data),
                                       static_cast<UINT>(size), ActiveFile()));
}

void BeginUpdate() {
  updating = false;
  updateFailed = false;
  updateWritten = false;
  updateCopy.clear();
  if (!HaveFile()) return;
  expected.clear();
  std::string old;
  if (ReadWholeFile(currentFile, old, 64u << 20)) {
    for (const auto& section : ParseIni(old))
      for (const auto& entry : section.second) expected[section.first][entry.first].value = entry.second;
  }
  updateHadFile = FileExists(currentFile);
  // The copy is a new file of its own: a file already called like it is
  // someone else's and is neither emptied nor removed.
  if (std::FILE* fp = CreateTempBeside(currentFile, "wb", &updateCopy)) {
    std::fclose(fp);
    if (updateHadFile && !CopyFileA(currentFile, updateCopy.c_str(), FALSE)) updateFailed = true;
  } else {
    updateCopy.clear();
    updateFailed = true;
  }
  updating = true;
}

bool EndUpdate() {
  if (!updating) return !updateFailed && HaveFile();
  updating = false;
  bool ok = !updateFailed;
  // Nothing written for a file that was not there makes no file.
  if (ok && (updateHadFile || updateWritten)) {
    ok = CopyHoldsEverything() && FlushToDisk(updateCopy) && ReplaceFileWith(updateCopy, currentFile);
    if (ok) updateCopy.clear();
  }
  if (!updateCopy.empty()) DeleteFileA(updateCopy.c_str());
  updateCopy.clear();
  updateFailed = false;
  return ok;
}

}  // namespace Profile
