/*
 * Turns input codes into text according to the range they fall in. Codes below 256 are looked up
 * in KeyNameTable; higher ones are split into a controller number and a sub code, and the name is
 * formatted into a shared buffer. ShortcutKeyToText masks off the modifier bits, asks
 * InputCodeName for the rest and copies the answer into its own string, so its result survives
 * later calls.
 */
#include "media/key_names.h"

#include <cstdio>

#include "media/input_state.h"

// Scan codes without a row, such as 0x3A, 0x45 and 0x46, have no name. Names can repeat (0x2B and
// 0x7D both show a backslash), so a name does not lead back to one code. The search stops at the
// null name, so new rows belong before it.
const KeyNameRow KeyNameTable[] = {
    {0x01, "ESC"},
    {0x02, "1"},
    {0x03, "2"},
    {0x04, "3"},
    {0x05, "4"},
    {0x06, "5"},
    {0x07, "6"},
    {0x08, "7"},
    {0x09, "8"},
    {0x0A, "9"},
    {0x0B, "0"},
    {0x0C, "-"},
    {0x0D, "="},
    {0x0E, "BackSpace"},
    {0x0F, "TAB"},
    {0x10, "Q"},
    {0x11, "W"},
    {0x12, "E"},
    {0x13, "R"},
    {0x14, "T"},
    {0x15, "Y"},
    {0x16, "U"},
    {0x17, "I"},
    {0x18, "O"},
    {0x19, "P"},
    {0x1A, "["},
    {0x1B, "]"},
    {0x1C, "Enter"},
    {0x1D, "L Ctrl"},
    {0x1E, "A"},
    {0x1F, "S"},
    {0x20, "D"},
    {0x21, "F"},
    {0x22, "G"},
    {0x23, "H"},
    {0x24, "J"},
    {0x25, "K"},
    {0x26, "L"},
    {0x27, ";"},
    {0x28, "'"},
    {0x29, "`"},
    {0x2A, "L Shift"},
    {0x2B, "\\"},
    {0x2C, "Z"},
    {0x2D, "X"},
    {0x2E, "C"},
    {0x2F, "V"},
    {0x30, "B"},
    {0x31, "N"},
    {0x32, "M"},
    {0x33, ","},
    {0x34, "."},
    {0x35, "/"},
    {0x36, "R Shift"},
    {0x37, "*"},
    {0x38, "L Alt"},
    {0x39, "Space"},
    {0x3B, "F1"},
    {0x3C, "F2"},
    {0x3D, "F3"},
    {0x3E, "F4"},
    {0x3F, "F5"},
    {0x40, "F6"},
    {0x41, "F7"},
    {0x42, "F8"},
    {0x43, "F9"},
    {0x44, "F10"},
    {0x47, "Num 7"},
    {0x48, "Num 8"},
    {0x49, "Num 9"},
    {0x4A, "Num -"},
    {0x4B, "Num 4"},
    {0x4C, "Num 5"},
    {0x4D, "Num 6"},
    {0x4E, "Num +"},
    {0x4F, "Num 1"},
    {0x50, "Num 2"},
    {0x51, "Num 3"},
    {0x52, "Num 0"},
    {0x53, "Num ."},
    {0x57, "F11"},
    {0x58, "F12"},
    {0x64, "F13"},
    {0x65, "F14"},
    {0x66, "F15"},
    {0x79, "\x95\xCF\x8A\xB7"},          // convert, Shift-JIS
    {0x7B, "\x96\xB3\x95\xCF\x8A\xB7"},  // no-convert, Shift-JIS
    {0x7D, "\\"},
    {0x8D, "Num ="},
    {0x90, "^"},
    {0x91, "@"},
    {0x92, ":"},
    {0x93, "_"},
    {0x95, "Stop"},
    {0x9C, "Num Enter"},
    {0x9D, "R Ctrl"},
    {0xB3, "Num ,"},
    {0xB5, "Num /"},
    {0xB7, "SysRq"},
    {0xB8, "R Alt"},
    {0xC5, "Pause"},
    {0xC7, "Home"},
    {0xC8, "Up"},
    {0xC9, "Page Up"},
    {0xCB, "Left"},
    {0xCD, "Right"},
    {0xCF, "End"},
    {0xD0, "Down"},
    {0xD1, "Page Down"},
    {0xD2, "Insert"},
    {0xD3, "Delete"},
    {0xDB, "L Windows"},
    {0xDC, "R Windows"},
    {0xDD, "AppMenu"},
    {0x00, nullptr},
};
// Computed here because the header declares the array without a size.
const int kKeyNameRows = sizeof KeyNameTable / sizeof KeyNameTable[0];

namespace {

// Sub codes 0-15 and 48-63 of a controller (hats at index sub - 32).
const char* const kControllerSubNames[32] = {
    "X+",      "X-",      "Y+",      "Y-",      "Z+",       "Z-",      "RX+",     "RX-",
    "RY+",     "RY-",     "RZ+",     "RZ-",     "S0+",      "S0-",     "S1+",     "S1-",
    "P0 Up",   "P0 Down", "P0 Left", "P0 Right", "P1 Up",   "P1 Down", "P1 Left", "P1 Right",
    "P2 Up",   "P2 Down", "P2 Left", "P2 Right", "P3 Up",   "P3 Down", "P3 Left", "P3 Right",
};

// Written for controller codes alone; a keyboard lookup leaves the last controller name intact.
char nameBuffer[256];

}  // namespace

const char* InputCodeName(unsigned code) {
  if (code == 0) return nullptr;
  if (code < static_cast<unsigned>(kJoystickCodeBase)) {
    for (const KeyNameRow* row = KeyNameTable; row->name; ++row) {
      if (row->scanCode == code) return row->name;
    }
    return nullptr;
  }
  // The base 256 is a multiple of 64, so the low six bits of the code are the sub code without
  // subtracting it. Code 340 gives controller (340 - 256) >> 6 = 1 and sub code 340 & 63 = 20,
  // button 4: "J:1 B:04".
  unsigned controller = (code - kJoystickCodeBase) >> 6;
  unsigned sub = code & 63;
  if (sub < static_cast<unsigned>(kJoySubButton)) {
    std::snprintf(nameBuffer, sizeof nameBuffer, "J:%u %s", controller, kControllerSubNames[sub]);
  } else if (sub < static_cast<unsigned>(kJoySubHat)) {
    std::snprintf(nameBuffer, sizeof nameBuffer, "J:%u B:%02u", controller, sub - kJoySubButton);
  } else {
    // Sub codes 48-63 land on entries 16-31, so 48 gives "P0 Up".
    std::snprintf(nameBuffer, sizeof nameBuffer, "J:%u %s", controller,
                  kControllerSubNames[sub - 32]);
  }
  return nameBuffer;
}

std::string ShortcutKeyToText(uint16_t code) {
  if (code == 0) return "----";
  std::string text;
  if (code & 0x8000) text += "Alt+";
  if (code & 0x4000) text += "Ctrl+";
  if (code & 0x2000) text += "Shift+";
  // The mask also drops bit 0x1000, which adds no text. 0x603B gives "Ctrl+Shift+F1"; 0x4000 has
  // no key and gives just "Ctrl+".
  if (const char* name = InputCodeName(code & 0x0FFF)) text += name;
  return text;
}
