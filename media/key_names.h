// Display names of InputCodes, shown in menus and the key-binding dialogs.
#pragma once
#include <cstdint>
#include <string>

struct KeyNameRow {
  uint8_t scanCode;
  const char* name;  // null ends the table
};

// Keyboard names by DirectInput scan code, searched in order (first match
// wins). The two Japanese key names are Shift-JIS text.
extern const KeyNameRow KeyNameTable[];
extern const int kKeyNameRows;  // rows including the closing null row

// The name of an InputCode: null for 0 and for keyboard codes without a
// row; keyboard names are static texts. Controller names ("J:1 B:04",
// "J:0 P0 Up") are formatted into one static 256-byte buffer that the next
// call overwrites, so the result must be used or copied at once.
const char* InputCodeName(unsigned code);

// The text of a shortcut binding (menus and the shortcut dialog): "----"
// for 0; else "Alt+", "Ctrl+" and "Shift+" for the modifier bits that are
// set, in that order, then the name of the InputCode in the low 12 bits
// (nothing when it has no name).
std::string ShortcutKeyToText(uint16_t code);
