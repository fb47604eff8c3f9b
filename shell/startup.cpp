/*
 * Holds the fixed texts of program start and the helpers that interpret the command line,
 * recognize the program's own window title, check text passed between instances and match names
 * against a list of worm entries. The command line goes through TrimArgument first, and its result
 * can then be split by ParseAviConvertArgument or shortened by HandOffText. The helpers keep no
 * state and only return results; acting on them is left to the caller.
 */
#include "shell/startup.h"

#include <cctype>
#include <cstring>

const char kProgramTitle[] = "Quenatrix-T 0.97.1a";
const char kMainWindowClass[] = "Quenatrixwndclass";
const char kInstanceMutexName[] = "Quenatrixmutex";
const char kSettingsFileName[] = "Quenatrix.ini";
// The closing space is part of the prefix, so the bare switch with nothing after it is not
// recognized.
const char kAviConvertPrefix[] = "--avi-convert ";
const char kProgramFolderUnknownText[] = "The program folder cannot be determined.";

// The start-up warning; the Japanese texts are Shift-JIS (code page 932).
const char kMalwareWarningTitleJapanese[] =
    "Quenatrix "
    "\x8a\xc8\x88\xd5\x83\x45\x83\x42\x83\x8b\x83\x58\x83\x60\x83\x46\x83\x62\x83\x4a"
    "\x81\x5b";
// The escapes fix the bytes whatever encoding the source file is read in; \x0a is a line break.
const char kMalwareWarningTextJapanese[] =
    "\x82\xb1\x82\xcc\x50\x43\x82\xcd\x83\x45\x83\x42\x83\x8b\x83\x58\x83\x76\x83\x8d"
    "\x83\x4f\x83\x89\x83\x80\x82\xc9\x8a\xb4\x90\xf5\x82\xb5\x82\xc4\x82\xa2\x82\xe9"
    "\x89\xc2\x94\x5c\x90\xab\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7\x81\x42\x0a\x8a\xeb"
    "\x8c\xaf\x82\xc5\x82\xb7\x82\xcc\x82\xc5\x82\xc8\x82\xe9\x82\xd7\x82\xad\x91\x81"
    "\x8b\x7d\x82\xc9\x83\x45\x83\x42\x83\x8b\x83\x58\x83\x60\x83\x46\x83\x62\x83\x4e"
    "\x82\xf0\x8d\x73\x82\xc1\x82\xc4\x89\xba\x82\xb3\x82\xa2\x81\x42\x0a\x0a\x82\xbb"
    "\x82\xea\x82\xc5\x82\xe0\x8e\xc0\x8d\x73\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";
const char kMalwareWarningTitle[] = "Quenatrix simple virus checker";
const char kMalwareWarningText[] =
    "This PC may be infected with a virus program!!!\n"
    "Should become danger, and please do a check to it immediately!!!\n\n"
    "Do execute even it?";

// Both lengths are used for prefix compares, so a changed text must stop the build until its
// constant follows. The 1 taken off is the terminating null.
static_assert(sizeof kProgramTitle - 1 == kProgramTitleLength, "title prefix length");
static_assert(sizeof kAviConvertPrefix - 1 == kAviConvertPrefixLength, "mode prefix length");

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The parameter is unsigned because std::tolower is undefined for negative values, which a plain
// char can give for bytes from 0x80 up.
int LowerAscii(unsigned char c) { return std::tolower(c); }

// Case-blind comparison of at most n characters (n < 0: whole strings).
bool EqualIgnoringCase(const char* a, const char* b, int n) {
  for (int i = 0; n < 0 || i < n; i++) {
    int ca = LowerAscii(static_cast<unsigned char>(a[i]));
    int cb = LowerAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return false;
    // Both strings end here together. If only one ends, the null differs from the other's
    // character above, so neither is read past its end.
    if (ca == 0) return true;
  }
  return true;
}

}  // namespace

// Removes one outer pair only. A lone quote is kept thanks to the size test, and two quotes alone
// give an empty string.
std::string UnquoteArgument(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return text.substr(1, text.size() - 2);
  return text;
}

// Blanks are cut before the quotes, so those inside the quotes survive. Null or all blanks gives
// an empty string.
std::string TrimArgument(const char* commandLine) {
  if (commandLine == nullptr) return std::string();
  const char* begin = commandLine;
  while (IsBlank(*begin)) begin++;
  const char* end = begin + std::strlen(begin);
  while (end > begin && IsBlank(end[-1])) end--;
  return UnquoteArgument(std::string(begin, end));
}

AviConvertArgument ParseAviConvertArgument(const std::string& argument) {
  AviConvertArgument result;
  // An argument shorter than the prefix compares unequal, so it also leaves here with isAviConvert
  // unset.
  if (argument.compare(0, kAviConvertPrefixLength, kAviConvertPrefix) != 0) return result;
  result.isAviConvert = true;
  size_t pos = kAviConvertPrefixLength;
  if (pos < argument.size()) {
    // One character is consumed as the chat flag whatever it is, so the flag must precede the
    // path: after the prefix, 1 "a b.nes" gives playChat 1 and the path a b.nes.
    result.playChat = argument[pos] == '1' ? 1 : 0;
    pos++;
  }
  while (pos < argument.size() && argument[pos] == ' ') pos++;
  // pos is at most the size here, so substr cannot throw; with nothing left the path is empty.
  result.romPath = UnquoteArgument(argument.substr(pos));
  return result;
}

// Only the prefix counts, so a title with more text behind it still matches.
bool IsOwnWindowTitle(const char* title) {
  return title != nullptr && std::strncmp(title, kProgramTitle, kProgramTitleLength) == 0;
}

// The cut comes before the unquoting, so quotes count toward the length limit.
std::string HandOffText(const std::string& argument) {
  return UnquoteArgument(argument.substr(0, kHandOffTextLength));
}

// A null in the last byte guarantees that the block can be read as a C string. The size test must
// precede the index, since size - 1 would wrap at 0.
bool IsCopyDataText(const void* data, size_t size) {
  return data != nullptr && size != 0 && static_cast<const char*>(data)[size - 1] == '\0';
}

// Run values and services that known worms add. The "Wink" row catches every
// name of that family by its first four letters.
const MalwareNameRow MalwareNameTable[] = {
    {"Wink", kMalwareRunValue | kMalwareService, 4},
    {"WindowsMGM", kMalwareRunValue | kMalwareService, 0},
    {"TaskMon", kMalwareRunValue, 0},
    {"SystemInit", kMalwareRunValue, 0},
    {"System Tray", kMalwareRunValue, 0},
    {"WinGate initialize", kMalwareRunValue, 0},
    {"ScrSvr", kMalwareRunValue, 0},
    {"SSK Service", kMalwareRunValue, 0},
    {"TrayX", kMalwareRunValue, 0},
    {"SysMonXP", kMalwareRunValue, 0},
};
const int MalwareNameCount = static_cast<int>(sizeof MalwareNameTable / sizeof MalwareNameTable[0]);

// Returns 1 for the first row that covers this kind and matches, case ignored. "winkabc" matches
// the first row on four letters, while "TaskMon" asked as a service gives 0 because its row covers
// run values only.
int MatchMalwareName(const char* name, int kind) {
  if (name == nullptr) return 0;
  for (int i = 0; i < MalwareNameCount; i++) {
    const MalwareNameRow& row = MalwareNameTable[i];
    if ((row.kindMask & kind) == 0) continue;
    // A compareLength of 0 means the whole name. It becomes -1 because a limit of 0 would compare
    // nothing and match every name.
    int length = row.compareLength > 0 ? row.compareLength : -1;
    if (EqualIgnoringCase(name, row.name, length)) return 1;
  }
  return 0;
}
