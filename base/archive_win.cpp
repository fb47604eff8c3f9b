// The archive-DLL route: LHA, zip, RAR and CAB archives through the optional
// archive DLLs, loaded by full path from the program folder only.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/messages.h"
#include "base/paths.h"

namespace {

typedef BOOL(WINAPI* CheckArchiveFn)(LPCSTR, int);
typedef HANDLE(WINAPI* OpenArchiveFn)(HWND, LPCSTR, DWORD);
typedef int(WINAPI* FindFirstFn)(HANDLE, LPCSTR, void*);
typedef int(WINAPI* CloseArchiveFn)(HANDLE);
typedef int(WINAPI* ExtractMemFn)(HWND, LPCSTR, LPBYTE, DWORD, void*, LPWORD, LPDWORD);
typedef int(WINAPI* MainFn)(HWND, LPCSTR, LPSTR, DWORD);

enum class Extraction { ToMemory, ToFile };

struct ArchiveDll {
  const char* file;
  const char* prefix;
  Extraction extraction;
  bool escapeBrackets;
  const char* switches;  // for extraction to a file
};

const ArchiveDll kArchiveDlls[] = {
    {"UNLHA32.DLL", "Unlha", Extraction::ToMemory, false, nullptr},
    {"UNZIP32.DLL", "UnZip", Extraction::ToMemory, true, nullptr},
    {"UNRAR32.DLL", "Unrar", Extraction::ToFile, false, "-e -u"},
    {"CAB32.DLL", "Cab", Extraction::ToFile, false, "-x -j"},
};

const char* const kMemberPatterns[] = {"*.nes", "*.fds", "*.nsf"};

constexpr DWORD kOpenMode = 0x800000;
// Where the DLL puts the 32-bit uncompressed size and the member name in the
// member information it fills; the rest of the record is not used.
constexpr size_t kInfoNameOffset = 26;
constexpr size_t kInfoBytes = 2048;

bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }

// The export named prefix + rest, as the given function type.
template <typename Fn>
Fn GetExport(HMODULE dll, const char* prefix, const char* rest) {
  char name[64];
  std::snprintf(name, sizeof(name), "%s%s", prefix, rest);
  // Through void (*)(): the one cast between function types that is allowed
  // without a warning.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(dll, name)));
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// UNZIP32 reads "[" and "]" as a character class; a double-byte character is
// copied whole, since its trail byte may have the same value.
std::string EscapeBrackets(const char* name) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++) {
    if (IsDBCSLeadByte(*p) && p[1]) {
      out += char(p[0]);
      out += char(p[1]);
      p++;
      continue;
    }
    if (*p == '[' || *p == ']') out += '\\';
    out += char(*p);
  }
  return out;
}

// Looks for the first member matching the patterns in order. 0: found (info
// filled); otherwise this DLL cannot give an image.
int FindImageMember(HMODULE dll, const ArchiveDll& entry, const char* path, uint8_t* info) {
  auto openArchive = GetExport<OpenArchiveFn>(dll, entry.prefix, "OpenArchive");
  auto findFirst = GetExport<FindFirstFn>(dll, entry.prefix, "FindFirst");
  auto closeArchive = GetExport<CloseArchiveFn>(dll, entry.prefix, "CloseArchive");
  if (!openArchive || !findFirst || !closeArchive) return -2;
  for (const char* pattern : kMemberPatterns) {
    HANDLE archive = openArchive(nullptr, path, kOpenMode);
    if (!archive) {
      closeArchive(nullptr);
      return -2;
    }
    std::memset(info, 0, kInfoBytes);
    int result = findFirst(archive, pattern, info);
    closeArchive(archive);
    if (result == 0) return 0;
    if (result != -1) return result;
  }
  return -1;
}

// Reads back a member that the DLL extracted to the temporary folder; throws
// the loader's messages when it cannot.
void ReadExtractedFile(const char* archivePath, const std::string& file, uint8_t** buffer,
                       uint32_t* size) {
  FILE* fp = std::fopen(file.c_str(), "rb");
  if (!fp) throw FormatMessageWithText(kMsgCannotOpenFile, archivePath);
  struct Cleanup {
    FILE* fp;
    const std::string& file;
    ~Cleanup() {
      if (fp) std::fclose(fp);
      DeleteFileA(file.c_str());
    }
  } cleanup{fp, file};
  long length = -1;
  if (std::fseek(fp, 0, SEEK_END) == 0) length = std::ftell(fp);
  if (length < 0 || std::fseek(fp, 0, SEEK_SET) != 0) throw GetMessageText(kMsgReadFailed);
  if (length < 17) throw GetMessageText(kMsgFileTooShort);
  if (uint32_t(length) > kMaxArchiveMemberSize) throw GetMessageText(kMsgOutOfMemory);
  uint8_t* data = static_cast<uint8_t*>(std::malloc(size_t(length)));
  if (!data) throw GetMessageText(kMsgOutOfMemory);
  if (std::fread(data, 1, size_t(length), fp) != size_t(length)) {
    std::free(data);
    throw GetMessageText(kMsgReadFailed);
  }
  *buffer = data;
  *size = uint32_t(length);
}

// One DLL's attempt: true with an image, false to try the next DLL.
bool TryDll(HMODULE dll, const ArchiveDll& entry, const char* path, uint8_t** buffer,
            uint32_t* size, bool* unloaded) {
  auto checkArchive = GetExport<CheckArchiveFn>(dll, entry.prefix, "CheckArchive");
  if (!checkArchive || !checkArchive(path, 1)) return false;

  uint8_t info[kInfoBytes];
  if (FindImageMember(dll, entry, path, info) != 0) return false;
  info[kInfoBytes - 1] = 0;
  uint32_t memberSize;
  std::memcpy(&memberSize, info, sizeof(memberSize));
  const char* name = reinterpret_cast<const char*>(info + kInfoNameOffset);
  // The name goes into a quoted command line and, for extraction to a file,
  // names the file that is read and deleted afterwards: only a plain name is
  // taken. The declared size is only the archive's claim.
  if (!IsSafeArchiveMemberName(name, IsLeadByte)) return false;
  if (memberSize == 0 || memberSize > kMaxArchiveMemberSize) return false;

  if (entry.extraction == Extraction::ToMemory) {
    auto extractMem = GetExport<ExtractMemFn>(dll, entry.prefix, "ExtractMem");
    if (!extractMem) return false;
    uint8_t* data = static_cast<uint8_t*>(std::malloc(memberSize));
    if (!data) return false;
    std::string member = entry.escapeBrackets ? EscapeBrackets(name) : std::string(name);
    std::string commandLine = Quoted(path) + " " + Quoted(member);
    int result = extractMem(nullptr, commandLine.c_str(), data, memberSize, nullptr, nullptr, nullptr);
    FreeLibrary(dll);
    *unloaded = true;
    if (result != 0) {
      std::free(data);
      return false;
    }
    *buffer = data;
    *size = memberSize;
    return true;
  }

  auto mainFunction = GetExport<MainFn>(dll, entry.prefix, "");
  if (!mainFunction) return false;
  char tempFolder[MAX_PATH + 1] = {};
  DWORD tempLength = GetTempPathA(MAX_PATH, tempFolder);
  if (tempLength == 0 || tempLength >= MAX_PATH) return false;
  std::string commandLine = std::string(entry.switches) + " " + Quoted(path) + " " +
                            Quoted(tempFolder) + " " + Quoted(name);
  mainFunction(nullptr, commandLine.c_str(), nullptr, 0);
  FreeLibrary(dll);
  *unloaded = true;
  ReadExtractedFile(path, MakePathInFolder(tempFolder, name), buffer, size);
  return true;
}

}  // namespace

bool LoadArchiveImageFromDlls(const char* path, uint8_t** buffer, uint32_t* size) {
  *buffer = nullptr;
  *size = 0;
  // Never by bare name: the search order would take a DLL from the current
  // folder or the archive's folder.
  std::string folder = GetProgramFolder();
  if (folder.empty()) return false;
  for (const ArchiveDll& entry : kArchiveDlls) {
    std::string dllPath = MakePathInFolder(folder, entry.file);
    HMODULE dll = LoadLibraryExA(dllPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!dll) continue;
    bool unloaded = false;
    bool found;
    try {
      found = TryDll(dll, entry, path, buffer, size, &unloaded);
    } catch (...) {
      if (!unloaded) FreeLibrary(dll);
      throw;
    }
    if (!unloaded) FreeLibrary(dll);
    if (found) return true;
  }
  return false;
}
