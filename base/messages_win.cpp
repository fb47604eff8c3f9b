#include "base/messages_win.h"

#include <cstring>
#include <string>

#include "base/messages.h"

HINSTANCE ProgramModule = nullptr;
HMODULE PluginModule = nullptr;

int LoadResString(UINT id, char* buffer, int size) {
  // A size of 0 would make LoadStringA hand out a pointer instead of a copy.
  if (buffer == nullptr || size <= 0) return 0;
  int n = LoadStringA(ProgramModule, id, buffer, size);
  if (n == 0) n = LoadStringA(PluginModule, id, buffer, size);
  return n;
}

void LoadMessageTable() {
  if (PluginModule == nullptr) return;
  for (int i = 0; i < kMessageCount; i++) {
    // LoadStringA may clear the buffer when it finds nothing, so load into a
    // scratch buffer and keep the slot's old text in that case.
    char text[kMessageTextSize];
    int n = LoadStringA(ProgramModule, MessageTable[i], text, sizeof text);
    if (n == 0) n = LoadStringA(PluginModule, MessageTable[i], text, sizeof text);
    if (n > 0) std::memcpy(MessageSlotBuffer(i), text, static_cast<size_t>(n) + 1);
  }
}

namespace {

bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != 0; }

}  // namespace

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
  const std::string shown = ShortenLongRuns(text != nullptr ? text : "", kLongestBoxRun, IsLeadByte);
  return MessageBoxA(owner, shown.c_str(), caption, flags);
}
