// Section names of "GameOption.ini".
#pragma once
#include <cstdint>
#include <string>

// "%08X" of the game CRC (cartridges and NSF).
std::string GameOptionsSection(uint32_t gameCrc);
// "%08X%08X" of the disk's game id, then its maker id.
std::string GameOptionsDiskSection(uint32_t gameId, uint32_t makerId);
