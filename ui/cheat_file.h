#pragma once
// Cheat codes as text: the list rows of the cheat dialog, the cheat files
// (".qct") it loads and saves, codes typed in by the user, and the edit
// dialog's reading of its fields.
//
// A cheat file holds ";" comment lines and one code per line:
//   #F AAAA-TL-DD..<tab(s)>comment
// F the flags digit (0-3), AAAA the address in hexadecimal, T the type
// digit, L the length digit (1-4) and the data in 2 x L hexadecimal digits.
// Older files may give the address in five digits (a leading 1 counts it from
// $6000) and leave out the "#F" part (the code is then enabled).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cheat_code.h"

// The list row of a code: "0123-01-FF" (address, type, length, data in
// 2 x length digits).
std::string CheatCodeText(const CheatCode& code);

// The file line of a code, line end included: "#1 0123-01-FF\t\tcomment\r\n"
// (one tab when the code text is longer than 15 characters). Tabs and line
// ends inside the comment are written as blanks, so that a comment can never
// end its line early or begin a line of its own.
std::string CheatFileLine(const CheatCode& code);

// The whole file: "; <game base name>" and then one line per code.
std::string CheatFileText(const std::string& gameBaseName, const std::vector<CheatCode>& codes);

// Why a line gives no code.
enum class CheatLineError {
    kNone,
    kNoAddress,          // no address token
    kBadAddress,         // not 4 hexadecimal digits, nor 5 starting with 0 or 1
    kNoTypeLength,       // no type and length token
    kNoData,             // no data token
    kBadData,            // not 1-8 hexadecimal digits
};
// A short English description of the error, for the message that lists
// skipped lines.
const char* CheatLineErrorText(CheatLineError error);

// One code line of a file. kNone with the code filled, else the reason the
// line was refused (the code is then untouched).
CheatLineError ParseCheatFileLine(const std::string& line, CheatCode* code);

struct CheatFileLineRefused {
    int lineNumber;  // counted from 1
    CheatLineError error;
};

struct CheatFileContents {
    std::vector<CheatCode> codes;               // in file order
    std::vector<CheatFileLineRefused> refused;  // code lines that gave no code
};

// Reads the text of a cheat file. Lines end with LF, CR LF or the end of the
// text. Lines that begin with ";", and lines shorter than ten characters
// with their line end, are no code lines and are neither taken nor refused.
CheatFileContents ParseCheatFile(const char* text, size_t size);

// The message that lists refused lines (at most kRefusedLinesShown of them,
// then how many more); empty when there are none.
constexpr int kRefusedLinesShown = 8;
std::string RefusedLinesMessage(const std::vector<CheatFileLineRefused>& refused);

// Cheat files larger than this are not read (a code line is a few dozen
// bytes).
constexpr size_t kMaxCheatFileBytes = 4u << 20;

// A code typed into the input dialog (at least ten characters): an
// optional "#F" token, the address in hexadecimal (any number of digits,
// the low 16 bits used), the type and length token and the data in
// hexadecimal. False when the text is too short, a token is missing or a
// number is not hexadecimal.
bool ParseTypedCheatCode(const std::string& text, const std::string& comment, CheatCode* code);
constexpr size_t kMinTypedCodeChars = 10;

// The state a click or the Space key gives a code: off, on, locked off,
// locked on, and back to off.
inline uint8_t NextCheatFlags(uint8_t flags) { return uint8_t((flags + 1) & 3); }

// What the edit dialog does with its fields on OK: the data text read in the
// radix (10 or 16), the length radio 1-4 (0: none set) keeping only the
// data's low bytes, the type radio 0-3 (-1: none set), the comment (at most
// kMaxCheatComment characters). Address and flags stay.
constexpr size_t kMaxCheatComment = 255;
void ApplyCheatEdit(CheatCode* code, const std::string& dataText, int radix, int lengthRadio,
                    int typeRadio, const std::string& comment);

// The data field as the edit dialog shows it: "%d" in radix 10 (the value
// as a signed 32-bit number), else 2 x length upper-case hexadecimal digits.
std::string CheatEditDataText(const CheatCode& code, int radix);

// strtoul in base 10 or 16 as the program's 32-bit C library reads numbers:
// leading blanks and a sign are taken, reading stops at the first character
// that is no digit, and a value past 32 bits reads as 0xFFFFFFFF.
uint32_t ReadUnsigned32(const std::string& text, int base);
