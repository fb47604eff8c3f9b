// The portable rules of process start-up: the program's fixed names, the
// command-line argument, the single-instance checks, the "--avi-convert "
// mode and the registry names of known worms. The Windows side
// (shell/startup_win.h) applies them to the real registry, mutex and windows.
#pragma once
#include <cstddef>
#include <string>

// The edition title: the main window's title, and the prefix by which a
// second instance recognises the first one's window.
extern const char kProgramTitle[];       // "Quenatrix-T 0.97.1a"
constexpr int kProgramTitleLength = 19;  // characters compared by the hand-off
extern const char kMainWindowClass[];    // "Quenatrixwndclass"
extern const char kInstanceMutexName[];  // "Quenatrixmutex"
extern const char kSettingsFileName[];   // "Quenatrix.ini"
extern const char kAviConvertPrefix[];   // "--avi-convert "
// Shown when the program cannot tell its own folder (a module path too long
// for the ANSI functions); the process then ends.
extern const char kProgramFolderUnknownText[];
// The start-up warning about malware traces, in English and, for Japanese
// systems, in Shift-JIS (code page 932).
extern const char kMalwareWarningTitle[];
extern const char kMalwareWarningText[];
extern const char kMalwareWarningTitleJapanese[];
extern const char kMalwareWarningTextJapanese[];
constexpr int kAviConvertPrefixLength = 14;
// Longest argument handed to a running instance, terminator excluded.
constexpr int kHandOffTextLength = 259;

// The command line as the process received it, made into the one argument:
// leading and trailing blanks and tabs are removed, then one pair of
// surrounding double quotes (the shell's quoting of a path with blanks).
std::string TrimArgument(const char* commandLine);

// Removes one pair of double quotes when the text begins and ends with one
// (a text of at least two characters); anything else is left unchanged.
std::string UnquoteArgument(const std::string& text);

// The argument of the "--avi-convert " mode: character 14 is the chat flag
// ('1' draws recorded chat into the frames), the rest after blanks is the
// quoted ROM path.
struct AviConvertArgument {
  bool isAviConvert = false;
  int playChat = 0;
  std::string romPath;
};
AviConvertArgument ParseAviConvertArgument(const std::string& argument);

// True when a window title belongs to this edition (begins with the 19
// characters of kProgramTitle).
bool IsOwnWindowTitle(const char* title);

// The text a second instance sends: the argument cut to kHandOffTextLength
// characters and unquoted again.
std::string HandOffText(const std::string& argument);

// True when the data of a WM_COPYDATA is a usable text: present, not empty
// and ending with its terminating NUL.
bool IsCopyDataText(const void* data, size_t size);

// Where a worm's name is looked for.
enum MalwareNameKind : int {
  kMalwareRunValue = 1,  // a value name of the machine's Run key
  kMalwareService = 2,   // a service key name
};

struct MalwareNameRow {
  const char* name;
  int kindMask;       // MalwareNameKind bits
  int compareLength;  // 0: the whole name; n: only the first n characters
};

// The names, compared without regard to case.
extern const MalwareNameRow MalwareNameTable[];
extern const int MalwareNameCount;

// 1 when a row whose kind mask shares a bit with kind matches the name,
// else 0.
int MatchMalwareName(const char* name, int kind);
