/*
 * Keeps the message texts in fixed-size slots and finds them by number. The position of a number
 * in MessageTable is its slot in the text buffer, and the built-in ids and texts, expanded from
 * one list, are checked at compile time to follow that order. Reloading rewrites the slots in
 * place, so pointers handed out earlier show the new text. Two further helpers use no table and
 * prepare long texts for display.
 */
#include "base/messages.h"

#include <cstring>
#include <vector>

#include "base/paths.h"

// The order is not numeric: 37 comes before 36 and has slot 18, so a slot must be searched for,
// not computed.
constexpr int MessageTable[kMessageCount + 1] = {
    1,  2,  3,  4,  5,  6,  7,  16, 17, 18, 19, 20, 21,
    22, 23, 32, 33, 34, 37, 36, 35, 40, 39, 38, 48, 49, 0};

namespace {

#define MESSAGE_TEXT(id, text) id,
constexpr int kBuiltInIds[] = {
#include "lang/english_messages.inc"
};
#undef MESSAGE_TEXT

#define MESSAGE_TEXT(id, text) text,
const char* const kBuiltInTexts[] = {
#include "lang/english_messages.inc"
};
#undef MESSAGE_TEXT

constexpr bool BuiltInRowsFollowTable() {
  for (int i = 0; i < kMessageCount; i++) {
    if (kBuiltInIds[i] != MessageTable[i]) return false;
  }
  return true;
}
static_assert(sizeof(kBuiltInIds) / sizeof(kBuiltInIds[0]) == kMessageCount,
              "one built-in text per message");
static_assert(BuiltInRowsFollowTable(), "built-in texts must follow the table order");

// Windows fills the slots from the string resources and they are empty until
// then; the native build has no resources and starts with the built-in English.
// Constant initialisation, so the texts are there before any static constructor.
#if defined(_WIN32)
char messageTexts[kMessageCount][kMessageTextSize];
#else
#define MESSAGE_TEXT(id, text) text,
char messageTexts[kMessageCount][kMessageTextSize] = {
#include "lang/english_messages.inc"
};
#undef MESSAGE_TEXT
#endif

}  // namespace

int MessageSlot(int number) {
  // The loop stops at the closing 0 before comparing it, so number 0 gives -1.
  for (int i = 0; MessageTable[i] != 0; i++) {
    if (MessageTable[i] == number) return i;
  }
  return -1;
}

const char* GetMessageText(int number) {
  static const char kEmpty[1] = "";
  int slot = MessageSlot(number);
  return slot < 0 ? kEmpty : messageTexts[slot];
}

char* MessageSlotBuffer(int index) {
  if (index < 0 || index >= kMessageCount) return nullptr;
  return messageTexts[index];
}

const char* BuiltInMessageText(int number) {
  for (int i = 0; i < kMessageCount; i++) {
    if (kBuiltInIds[i] == number) return kBuiltInTexts[i];
  }
  return "";
}

void LoadBuiltInMessageTexts() {
  for (int i = 0; i < kMessageCount; i++) {
    std::strncpy(messageTexts[i], kBuiltInTexts[i], kMessageTextSize - 1);
    // strncpy adds no null when the text has 255 characters or more, so the last byte is set here.
    messageTexts[i][kMessageTextSize - 1] = 0;
  }
}

std::string PathTooLongText(const std::string& path) {
  return "The path is too long: " + std::to_string(path.size()) + " characters, at most " +
         std::to_string(kMaxPathChars) + ".\n" + path;
}

namespace {

bool IsBreak(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string ShortenLongRuns(const std::string& text, size_t maxRun,
                            bool (*isLeadByte)(unsigned char)) {
  const char kEllipsis[] = "...";
  // Bytes kept besides the dots: maxRun 10 keeps 7, up to 4 at the start and 3 at the end. The
  // floor of 2 allows one on each side.
  const size_t kept = maxRun > 5 ? maxRun - 3 : 2;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (IsBreak(text[i])) {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && !IsBreak(text[end])) end++;
    if (end - i <= maxRun) {
      out.append(text, i, end - i);
      i = end;
      continue;
    }
    // Where the characters of the run start: a lead byte and its trail byte
    // are one character.
    std::vector<size_t> starts;
    for (size_t k = i; k < end;) {
      starts.push_back(k);
      // A lead byte that ends the run counts alone, so k never passes end.
      k += (isLeadByte != nullptr && k + 1 < end && isLeadByte(static_cast<unsigned char>(text[k])))
               ? 2
               : 1;
    }
    starts.push_back(end);
    const size_t headEnd = i + (kept + 1) / 2;
    const size_t tailStart = end - kept / 2;
    // The head cut falls back to a character start and the tail cut moves forward to one, so a
    // double-byte character on either border is dropped whole.
    size_t cut = i, resume = end;
    for (size_t at : starts) {
      if (at <= headEnd) cut = at;
      if (at >= tailStart && at < resume) resume = at;
    }
    out.append(text, i, cut - i);
    out += kEllipsis;
    out.append(text, resume, end - resume);
    i = end;
  }
  return out;
}
