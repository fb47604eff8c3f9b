// Numbered message texts shared by every subsystem.
//
// On Windows the 26 texts are copied at start-up from the program's own
// string table or, failing that, from the language plug-in (LoadMessageTable
// in base/language_plugin_win.h). The native build has no plug-in: its table
// starts filled with the built-in English texts, the same ones English.qlp
// carries, so headless tools print the same words.
#pragma once

#include <cstddef>
#include <string>

// Message numbers. Texts that take an argument are printf formats:
// kMsgCannotOpenFile takes the path (%s), kMsgUnsupportedMapper the number (%d).
enum MessageId : int {
  kMsgGeneralError = 1,
  kMsgOperationFailed = 2,
  kMsgUnexpectedError = 3,
  kMsgCannotOpenFile = 4,
  kMsgReadFailed = 5,
  kMsgWriteFailed = 6,
  kMsgOutOfMemory = 7,
  kMsgIllegalOpcode = 16,
  kMsgUnsupportedFormat = 17,
  kMsgBadRomSize = 18,
  kMsgFileTooShort = 19,
  kMsgUnsupportedMapper = 20,
  kMsgDiskBiosMissing = 21,
  kMsgTooManyDiskSides = 22,
  kMsgDiskImageTooShort = 23,
  kMsgBadMapperNumber = 32,
  kMsgDirtyHeader = 33,
  kMsgStateOtherGame = 34,
  kMsgMovieOtherGame = 35,
  kMsgMovieOtherVersion = 36,
  kMsgMovieTooOld = 37,
  kMsgAppendOtherGame = 38,
  kMsgAppendOtherVersion = 39,
  kMsgAppendTooOld = 40,
  kMsgLinkClosed = 48,
  kMsgLinkFailed = 49,
};

constexpr int kMessageCount = 26;
constexpr int kMessageTextSize = 256;

// The message ids in table order, followed by a terminating 0.
extern const int MessageTable[kMessageCount + 1];

// Text of a message; "" for an id not in the table (0 included). Never null,
// never fails. The pointer is the table slot itself: its text changes only
// when the table is reloaded (start-up, change of language).
const char* GetMessageText(int number);

// Slot of the table (0..kMessageCount-1) for a message id, or -1.
int MessageSlot(int number);

// Writable slot buffer (kMessageTextSize bytes) for the loader; null for an
// index outside the table.
char* MessageSlotBuffer(int index);

// The English text built into the program for a message id ("" when none);
// the same text English.qlp carries.
const char* BuiltInMessageText(int number);

// Puts the built-in English text into every slot: for Windows tools that run
// without a language plug-in (the native build starts that way).
void LoadBuiltInMessageTexts();

// Why a path longer than the program's buffers hold (kMaxPathChars) is
// refused: its length and the limit, then the path itself.
std::string PathTooLongText(const std::string& path);

// A text as a message box shows it. A box grows as wide as the longest run
// of characters without a blank or a line break, so each run longer than
// maxRun keeps its start and its end with "..." between (a long path is
// shortened in the middle). isLeadByte, when given, names the first bytes
// of double-byte characters, which are never split.
std::string ShortenLongRuns(const std::string& text, size_t maxRun,
                            bool (*isLeadByte)(unsigned char) = nullptr);
