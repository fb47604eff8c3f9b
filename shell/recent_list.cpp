/*
 * Keeps recent files and folders in fixed arrays, newest at index 0, and builds menu captions from
 * them. An opened path enters through AddRecentFile, which feeds both lists, while stored entries
 * return through Restore, which neither shifts nor reorders. Scans step over double-byte
 * characters whole, so a second byte is not taken for a separator.
 */
#include "shell/recent_list.h"

#include <cstdio>
#include <cstring>

#include "base/paths.h"

const char kRecentFileSection[] = "Recent File List";
const char kRecentPathSection[] = "Recent Path List";

RecentList recentFiles;
RecentList recentFolders;

namespace {

// Menu captions longer than this are shortened.
constexpr size_t kMenuPathChars = 30;

// Shared by all GetRecentFile calls: the next call overwrites the text returned before.
char recentScratch[kRecentTextSize];

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Bytes of the character at i: a double-byte character moves as a whole.
size_t CharBytes(const std::string& s, size_t i) {
  return PathIsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// The next separator at or after i, or npos.
size_t NextSep(const std::string& s, size_t i) {
  while (i < s.size()) {
    if (IsSep(s[i])) return i;
    i += CharBytes(s, i);
  }
  return std::string::npos;
}

}  // namespace

void RecentList::Clear() { std::memset(entries_, 0, sizeof entries_); }

const char* RecentList::Entry(int index) const {
  if (index < 0 || index >= kRecentCount) return "";
  return entries_[index];
}

int RecentList::Count() const {
  int n = 0;
  while (n < kRecentCount && entries_[n][0] != '\0') n++;
  return n;
}

void RecentList::Add(const char* text) {
  if (text == nullptr || std::strlen(text) >= size_t(kRecentTextSize)) return;
  if (entries_[0][0] != '\0') {
    int count = Count();
    // n is the slot to give up: that of an equal text, else the first free one. With A, B, C
    // stored, adding C gives n = 2; B and A move down and C goes on top.
    int n = count;
    for (int i = 0; i < count; i++) {
      if (std::strcmp(entries_[i], text) == 0) {
        n = i;
        break;
      }
    }
    // A full list without a match has n = 10, one past the last slot.
    if (n == kRecentCount) n = kRecentCount - 1;
    // Entry n is overwritten: a repeated text leaves its old place, and a full
    // list loses its oldest entry.
    for (int i = n; i > 0; i--) std::memcpy(entries_[i], entries_[i - 1], kRecentTextSize);
  }
  std::memcpy(entries_[0], text, std::strlen(text) + 1);
}

bool RecentList::Restore(int index, const char* text) {
  if (index < 0 || index >= kRecentCount || text == nullptr || text[0] == '\0') return false;
  size_t length = std::strlen(text);
  if (length >= size_t(kRecentTextSize)) return false;
  std::memcpy(entries_[index], text, length + 1);
  return true;
}

void AddRecentFile(const char* path) {
  // Tested before either Add: a path too long for the file list may have a folder that fits, and
  // then only the folder would be added.
  if (path == nullptr || std::strlen(path) >= size_t(kRecentTextSize)) return;
  recentFiles.Add(path);
  recentFolders.Add(GetFolder(path).c_str());
}

char* GetRecentFile(int index) {
  std::snprintf(recentScratch, sizeof recentScratch, "%s", recentFiles.Entry(index));
  return recentScratch;
}

const char* GetRecentFolder(int index) { return recentFolders.Entry(index); }

std::string ShortenPathForMenu(const std::string& s) {
  if (s.size() <= kMenuPathChars) return s;
  const std::string name = GetFileName(s);
  if (name.size() >= kMenuPathChars) return name;

  size_t p = 2;
  if (s[0] == '\\' && s[1] == '\\' && s[2] != '\\') {
    // Past the server name of a UNC path.
    p = NextSep(s, p);
    if (p == std::string::npos) p = s.size();
  }
  if (s.size() - name.size() > 3) {
    // Past the first folder.
    if (p < s.size()) p += CharBytes(s, p);
    p = NextSep(s, p);
    if (p == std::string::npos) p = s.size();
  }
  const size_t head = p;
  // The 5 counts two separators and three dots. In the loop below the tail brings its own
  // separator, so 4 is enough.
  if (head + name.size() + 5 > kMenuPathChars) return name;
  // For the 32 bytes of "C:\Games\Japanese\Roms\Super.nes" head and p start at 8. 8 + 24 + 4 = 36
  // is too long, so p moves to 17; 8 + 15 + 4 = 27 fits and gives "C:\Games\...\Roms\Super.nes".
  while (head + (s.size() - p) + 4 > kMenuPathChars) {
    p = NextSep(s, p + CharBytes(s, p));
    if (p == std::string::npos) return name;
  }
  if (p >= s.size()) return name;
  return s.substr(0, head) + s[p] + "..." + s.substr(p);
}

void ShortenPathForMenu(char* text) {
  if (text == nullptr) return;
  std::string shortened = ShortenPathForMenu(std::string(text));
  // Never longer than the text it replaces.
  std::memcpy(text, shortened.c_str(), shortened.size() + 1);
}

std::string RecentMenuCaption(int index, const char* text) {
  char number[8];
  std::snprintf(number, sizeof number, "&%d ", (index + 1) % 10);
  std::string caption = number;
  for (size_t i = 0; text != nullptr && text[i] != '\0'; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The test of the next byte keeps ++i from stepping onto the terminator.
    if (PathIsLeadByte(c) && text[i + 1] != '\0') {
      caption += text[i];
      caption += text[++i];
      continue;
    }
    if (c == '&') caption += '&';
    caption += text[i];
  }
  return caption;
}
