/*
 * Holds the process-wide options record and formats section names as zero-padded upper-case hex:
 * CRC 0x1A2B gives "00001A2B".
 */
#include "base/game_options.h"

#include <cstdio>

#include "base/game_options_section.h"

GameOptions gameOptions;

std::string GameOptionsSection(uint32_t gameCrc) {
  // Eight digits and the terminating null.
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(gameCrc));
  return text;
}

std::string GameOptionsDiskSection(uint32_t gameId, uint32_t makerId) {
  char text[17];
  std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned>(gameId),
                static_cast<unsigned>(makerId));
  return text;
}
