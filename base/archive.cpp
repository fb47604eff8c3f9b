/*
 * Gets a game image out of an archive and builds message texts that name a file. Loading tries the
 * path as a zip first: it walks the directory, compares member extensions and unpacks the first
 * match into a malloc'ed buffer. Only when that gives nothing does the call go on to the archive
 * DLLs. The message half shares one buffer per thread, so each new text overwrites the previous
 * one, and a caller that needs two must copy the first.
 */
#include "base/archive.h"

#include <unzip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/messages.h"

namespace {

const char* const kImageExtensions[] = {".nes", ".fds", ".nsf"};

bool EqualsIgnoreCase(const char* a, const char* b) {
  for (; *a && *b; a++, b++) {
    char ca = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
    char cb = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
    if (ca != cb) return false;
  }
  // True only when both ended together: ".ne" against ".nes" stops at the terminator against 's'
  // and differs.
  return *a == *b;
}

// Reads the current member whole; the CRC is checked when it is closed.
bool ReadCurrentMember(unzFile zip, uint32_t length, uint8_t** buffer) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  uint8_t* data = static_cast<uint8_t*>(std::malloc(length));
  bool ok = data != nullptr;
  uint32_t done = 0;
  while (ok && done < length) {
    int got = unzReadCurrentFile(zip, data + done, length - done);
    // minizip returns 0 at the end of the data, so a member shorter than declared fails here
    // instead of looping forever.
    if (got <= 0) ok = false;
    else done += uint32_t(got);
  }
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  if (!ok) {
    std::free(data);
    return false;
  }
  *buffer = data;
  return true;
}

}  // namespace

// In "dir.nes/readme" the last component is "readme", so the result is the empty end of the name,
// not ".nes/readme".
const char* ArchiveMemberExtension(const char* name) {
  const char* component = name;
  for (const char* p = name; *p; p++) {
    if (*p == '/' || *p == '\\') component = p + 1;
  }
  const char* dot = std::strrchr(component, '.');
  return dot ? dot : component + std::strlen(component);
}

bool LoadZipMember(const char* path, const char* const* extensions, int extensionCount,
                   uint8_t** buffer, uint32_t* size) {
  *buffer = nullptr;
  *size = 0;
  unzFile zip = unzOpen(path);
  if (!zip) return false;
  bool found = false;
  unz_global_info global;
  if (unzGetGlobalInfo(zip, &global) == UNZ_OK) {
    for (uLong i = 0; i < global.number_entry; i++) {
      unz_file_info info;
      char name[256];
      if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) {
        break;
      }
      // minizip leaves a name that fills the buffer unterminated; it is cut here to 255
      // characters.
      name[sizeof(name) - 1] = '\0';
      bool matches = false;
      const char* ext = ArchiveMemberExtension(name);
      for (int e = 0; e < extensionCount && !matches; e++) {
        matches = EqualsIgnoreCase(ext, extensions[e]);
      }
      if (matches && info.uncompressed_size != 0) {
        // The declared size is the archive's claim; refuse to allocate for an
        // absurd one rather than trusting it.
        if (info.uncompressed_size <= kMaxArchiveMemberSize &&
            ReadCurrentMember(zip, uint32_t(info.uncompressed_size), buffer)) {
          *size = uint32_t(info.uncompressed_size);
          found = true;
        }
        break;
      }
      if (unzGoToNextFile(zip) != UNZ_OK) break;
    }
  }
  unzClose(zip);
  return found;
}

bool LoadArchiveImage(const char* path, uint8_t** buffer, uint32_t* size) {
  if (LoadZipMember(path, kImageExtensions, 3, buffer, size)) return true;
  *buffer = nullptr;
  *size = 0;
  // A damaged or oversized zip member leads here too, since LoadZipMember reports it like a
  // missing one.
  return LoadArchiveImageFromDlls(path, buffer, size);
}

bool IsSafeArchiveMemberName(const char* name, bool (*isLeadByte)(unsigned char)) {
  if (!name || !*name) return false;
  if (std::strstr(name, "..")) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++) {
    // The p[1] test keeps a lead byte at the very end from stepping over the terminator.
    if (isLeadByte && isLeadByte(*p) && p[1]) {
      p++;  // the trail byte belongs to the character, whatever its value
      continue;
    }
    if (*p == '"' || *p == '\\' || *p == '/' || *p == ':') return false;
  }
  return true;
}

namespace {

thread_local char result[1024];

// text must not point into result, which is overwritten while text is still being read.
const char* ComposeMessage(int number, const char* text, bool appendWhenNoPlace) {
  const char* format = GetMessageText(number);
  size_t out = 0;
  bool substituted = false;
  auto put = [&](char c) {
    // Stops at 1023 characters to keep room for the terminator; the rest is dropped.
    if (out + 1 < sizeof(result)) result[out++] = c;
  };
  for (const char* p = format; *p; p++) {
    // Tested before the place for the text, so "%%s" gives "%s" and leaves the text for a later
    // place.
    if (p[0] == '%' && p[1] == '%') {
      put('%');
      p++;
    } else if (p[0] == '%' && (p[1] == 's' || p[1] == 'd') && !substituted) {
      for (const char* t = text ? text : ""; *t; t++) put(*t);
      substituted = true;
      p++;
    } else {
      put(*p);
    }
  }
  if (!substituted && appendWhenNoPlace) {
    put('\n');
    for (const char* t = text ? text : ""; *t; t++) put(*t);
  }
  result[out] = '\0';
  return result;
}

}  // namespace

const char* FormatMessageWithText(int number, const char* text) {
  return ComposeMessage(number, text, false);
}

const char* FormatMessageNamingFile(int number, const char* path) {
  return ComposeMessage(number, path, true);
}

namespace {

constexpr char kKeptLead[] = "Not replaced, saved as";

const char* TextNamingFile(const char* text, const char* path) {
  std::snprintf(result, sizeof result, "%s\n%s", text, path ? path : "");
  return result;
}

}  // namespace

const char* KeptRecordingText(const char* kept) { return TextNamingFile(kKeptLead, kept); }

const char* KeptRecordingFile(const char* text) {
  // 22 without the terminator: the newline is at index 22 and the file name starts at 23, inside
  // the caller's text.
  const size_t lead = sizeof kKeptLead - 1;
  if (!text || std::strncmp(text, kKeptLead, lead) != 0 || text[lead] != '\n') return nullptr;
  return text + lead + 1;
}

const char* CutShortRecordingText(const char* partial) {
  return TextNamingFile("Cut short, kept in", partial);
}

#if !defined(_WIN32)
// Archive DLLs exist only on Windows.
bool LoadArchiveImageFromDlls(const char*, uint8_t**, uint32_t*) { return false; }
#endif
