// The portable rules of opening a game: what a probe result means, the
// window title of a loaded game, the Open dialog's filter and what a dropped
// file that is no game image might be. The main window applies them in
// shell/open_game_win.cpp.
#pragma once
#include <string>

// What the main window does with a header probe result.
enum class ProbeAction {
  kOpen,  // go on
  kAsk,   // ask yes or no first (header bytes 8-15 not zero)
  kFail,  // stop with the probe's message
};
ProbeAction ActionForProbe(int probeResult);

// The message of a failed probe: message 4 names the file; 5 and 17 stand
// alone. "" for results that are no failure.
std::string ProbeFailureText(int probeResult, const char* path);

// "Quenatrix-T 0.97.1a - " and the ROM's base name; the edition title alone
// without a name.
std::string GameWindowTitle(const char* romBaseName);

// The Open dialog's filter: pairs of NUL-terminated texts, ending with an
// extra NUL (the size includes every NUL).
extern const char kOpenRomFilter[];
extern const size_t kOpenRomFilterSize;

// A dropped file that is no game image: a save state or a movie of the
// running game is recognised by the magic at its start.
enum class DroppedFileKind { kOther, kState, kMovie };
DroppedFileKind RecogniseDroppedFile(const char* path);
