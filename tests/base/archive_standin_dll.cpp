// A stand-in for the optional archive DLLs, built four times (one per DLL
// name and export prefix) so the archive-DLL route can be tested without the
// real ones. It reads a tiny archive format of its own:
//   "QXAR", one byte of DLL bits (which stand-ins accept the file: 1 Unlha,
//   2 UnZip, 4 Unrar, 8 Cab), then members {u8 name length, name,
//   u32 declared size, u32 data length, data} until the end of the file.
// A member whose name begins "nofile" is never extracted to a file.
// Every call is appended to the file named by QX_STANDIN_LOG, when set.
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define STANDIN_CAT2(a, b) a##b
#define STANDIN_CAT(a, b) STANDIN_CAT2(a, b)
#define STANDIN_STR2(a) #a
#define STANDIN_STR(a) STANDIN_STR2(a)
#define EXPORT(type, rest) extern "C" __declspec(dllexport) type WINAPI STANDIN_CAT(STANDIN_PREFIX, rest)

namespace {

const char* const kPrefix = STANDIN_STR(STANDIN_PREFIX);

struct Member {
  std::string name;
  uint32_t declaredSize;
  std::vector<uint8_t> data;
};

struct Archive {
  std::vector<Member> members;
};

void Log(const std::string& line) {
  char file[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("QX_STANDIN_LOG", file, sizeof(file));
  if (length == 0 || length >= sizeof(file)) return;
  if (FILE* fp = std::fopen(file, "ab")) {
    std::fprintf(fp, "%s %s\n", kPrefix, line.c_str());
    std::fclose(fp);
  }
}

bool ReadArchive(const char* path, Archive* archive) {
  FILE* fp = std::fopen(path, "rb");
  if (!fp) return false;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof(chunk), fp)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(fp);
  if (bytes.size() < 5 || std::memcmp(bytes.data(), "QXAR", 4) != 0) return false;
  if (!(bytes[4] & STANDIN_BIT)) return false;
  size_t pos = 5;
  while (pos < bytes.size()) {
    Member m;
    size_t nameLength = bytes[pos++];
    if (bytes.size() - pos < nameLength + 8) return false;
    m.name.assign(reinterpret_cast<const char*>(&bytes[pos]), nameLength);
    pos += nameLength;
    uint32_t dataLength;
    std::memcpy(&m.declaredSize, &bytes[pos], 4);
    std::memcpy(&dataLength, &bytes[pos + 4], 4);
    pos += 8;
    if (bytes.size() - pos < dataLength) return false;
    m.data.assign(bytes.begin() + pos, bytes.begin() + pos + dataLength);
    pos += dataLength;
    archive->members.push_back(m);
  }
  return true;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// "*.ext" patterns only.
bool MatchesPattern(const std::string& name, const char* pattern) {
  std::string ext = pattern + 1;
  return name.size() >= ext.size() && SameIgnoringCase(name.substr(name.size() - ext.size()), ext);
}

// The quoted texts of a command line, in order.
std::vector<std::string> QuotedArguments(const char* commandLine) {
  std::vector<std::string> out;
  const char* p = commandLine;
  while ((p = std::strchr(p, '"')) != nullptr) {
    const char* end = std::strchr(p + 1, '"');
    if (!end) break;
    out.emplace_back(p + 1, end);
    p = end + 1;
  }
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '[' || text[i + 1] == ']')) continue;
    out += text[i];
  }
  return out;
}

const Member* FindMember(const Archive& archive, const std::string& name) {
  for (const Member& m : archive.members) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

}  // namespace

EXPORT(BOOL, CheckArchive)(LPCSTR path, int mode) {
  Archive archive;
  BOOL ok = ReadArchive(path, &archive);
  Log(std::string("CheckArchive ") + (ok ? "yes" : "no"));
  return ok;
}

EXPORT(HANDLE, OpenArchive)(HWND, LPCSTR path, DWORD mode) {
  Archive* archive = new Archive;
  if (!ReadArchive(path, archive)) {
    delete archive;
    return nullptr;
  }
  return static_cast<HANDLE>(archive);
}

EXPORT(int, FindFirst)(HANDLE handle, LPCSTR pattern, void* info) {
  const Archive* archive = static_cast<const Archive*>(handle);
  for (const Member& m : archive->members) {
    if (!MatchesPattern(m.name, pattern)) continue;
    uint8_t* record = static_cast<uint8_t*>(info);
    std::memcpy(record, &m.declaredSize, 4);
    std::snprintf(reinterpret_cast<char*>(record + 26), 513, "%s", m.name.c_str());
    Log(std::string("FindFirst ") + pattern + " 0 " + m.name);
    return 0;
  }
  Log(std::string("FindFirst ") + pattern + " -1");
  return -1;
}

EXPORT(int, CloseArchive)(HANDLE handle) {
  delete static_cast<Archive*>(handle);
  return 0;
}

EXPORT(int, ExtractMem)(HWND, LPCSTR commandLine, LPBYTE buffer, DWORD size, void*, LPWORD, LPDWORD) {
  Log(std::string("ExtractMem ") + commandLine);
  std::vector<std::string> args = QuotedArguments(commandLine);
  Archive archive;
  if (args.size() != 2 || !ReadArchive(args[0].c_str(), &archive)) return 1;
  const Member* m = FindMember(archive, Unescape(args[1]));
  if (!m) return 2;
  std::memcpy(buffer, m->data.data(), m->data.size() < size ? m->data.size() : size);
  return 0;
}

EXPORT(int, )(HWND, LPCSTR commandLine, LPSTR, DWORD) {
  Log(std::string("Main ") + commandLine);
  std::vector<std::string> args = QuotedArguments(commandLine);
  Archive archive;
  if (args.size() != 3 || !ReadArchive(args[0].c_str(), &archive)) return 1;
  const Member* m = FindMember(archive, args[2]);
  if (!m) return 2;
  if (m->name.compare(0, 6, "nofile") == 0) return 3;
  std::string out = args[1] + m->name;
  FILE* fp = std::fopen(out.c_str(), "wb");
  if (!fp) return 4;
  std::fwrite(m->data.data(), 1, m->data.size(), fp);
  std::fclose(fp);
  return 0;
}
