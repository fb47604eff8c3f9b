/*
 * Checks the typed port and host texts, keeps the recent lists and picks the game key. The
 * functions share no state and work on what the caller passes in.
 */
#include "netplay/direct_link_setup.h"

#include <cstring>

bool ParseLinkPort(const std::string& text, uint16_t* port) {
  // Five digits at most keep the value below 100000, so the sum cannot overflow; "70000" then
  // fails the range test.
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint32_t(c - '0');
  }
  if (value < kLinkPortMin || value > kLinkPortMax) return false;
  *port = uint16_t(value);
  return true;
}

bool SplitLinkHost(const std::string& text, std::string* host, uint16_t* port) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  // The port is checked first, so host stays untouched on failure. "a:1:2" fails, because "1:2" is
  // not a number.
  if (!ParseLinkPort(text.substr(colon + 1), port)) return false;
  *host = text.substr(0, colon);
  return true;
}

void PushRecentLinkText(char (*entries)[kConfigLongTextSize], int32_t* count,
                        const std::string& text) {
  if (text.empty() || text.size() >= size_t(kConfigLongTextSize)) return;
  int n = *count < 0 ? 0 : (*count > kRecentLinkCount ? kRecentLinkCount : *count);
  // Only the leading non-empty entries count.
  for (int i = 0; i < n; i++) {
    if (entries[i][0] == 0) {
      n = i;
      break;
    }
  }
  int from = n < kRecentLinkCount ? n : kRecentLinkCount - 1;
  for (int i = 0; i < n; i++) {
    if (text == entries[i]) {
      from = i;
      break;
    }
  }
  // Settled before the shift, which overwrites entries[from]. With A, B, C and the text C, from is
  // 2 and the list becomes C, A, B with the count still 3; a new D gives D, A, B, C and 4.
  const bool found = from < n && text == entries[from];
  for (int i = from; i > 0; i--) std::memcpy(entries[i], entries[i - 1], kConfigLongTextSize);
  std::memset(entries[0], 0, kConfigLongTextSize);
  std::memcpy(entries[0], text.data(), text.size());
  if (!found && n < kRecentLinkCount) n++;
  *count = n;
}

uint32_t DirectLinkGameKey(int mapperNumber, uint32_t diskGameId, uint32_t gameCrc) {
  return mapperNumber == 20 ? diskGameId : gameCrc;
}
