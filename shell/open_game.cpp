/*
 * Holds the decisions about opening files that need no window. A probe result is turned into an
 * action, and the failure text follows that same mapping, so the two cannot disagree on what
 * counts as a failure. Dropped files are told apart by their first 12 bytes, not by their
 * extension.
 */
#include "shell/open_game.h"

#include <cstdio>
#include <cstring>

#include "base/archive.h"
#include "base/messages.h"
#include "shell/startup.h"

namespace {

// The 12-byte magics: the product word and the kind.
const char kStateMagic[] = "Quenatrix ST";
const char kMovieMagic[] = "Quenatrix MV";
// Leaves out the NUL that ends each literal, as the files are compared on the 12 characters alone.
constexpr size_t kMagicSize = 12;

}  // namespace

const char kOpenRomFilter[] =
    "All Support Types\0*.nes;*.fds;*.nsf;*.lzh;*.zip;*.rar;*.cab\0"
    "NES ROM (*.nes)\0*.nes\0"
    "Disk Image (*.fds)\0*.fds\0"
    "NES Music File (*.nsf)\0*.nsf\0"
    "Archive File\0*.lzh;*.zip;*.rar;*.cab\0";
// Must be sizeof: strlen would stop at the first embedded NUL.
const size_t kOpenRomFilterSize = sizeof kOpenRomFilter;

ProbeAction ActionForProbe(int probeResult) {
  switch (probeResult) {
    case kMsgCannotOpenFile:
    case kMsgReadFailed:
    case kMsgUnsupportedFormat:
      return ProbeAction::kFail;
    case kMsgDirtyHeader:
      return ProbeAction::kAsk;
    // Any result not listed above counts as openable, so a new failure code needs its own case.
    default:
      return ProbeAction::kOpen;
  }
}

std::string ProbeFailureText(int probeResult, const char* path) {
  if (ActionForProbe(probeResult) != ProbeAction::kFail) return std::string();
  if (probeResult == kMsgCannotOpenFile) return FormatMessageWithText(kMsgCannotOpenFile, path);
  return GetMessageText(probeResult);
}

std::string GameWindowTitle(const char* romBaseName) {
  std::string title = kProgramTitle;
  if (romBaseName != nullptr && romBaseName[0] != '\0') {
    title += " - ";
    title += romBaseName;
  }
  return title;
}

DroppedFileKind RecogniseDroppedFile(const char* path) {
  if (path == nullptr) return DroppedFileKind::kOther;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return DroppedFileKind::kOther;
  char magic[kMagicSize] = {};
  size_t got = std::fread(magic, 1, sizeof magic, file);
  std::fclose(file);
  // A file shorter than the magic is neither kind.
  if (got != kMagicSize) return DroppedFileKind::kOther;
  if (std::memcmp(magic, kStateMagic, kMagicSize) == 0) return DroppedFileKind::kState;
  if (std::memcmp(magic, kMovieMagic, kMagicSize) == 0) return DroppedFileKind::kMovie;
  return DroppedFileKind::kOther;
}
