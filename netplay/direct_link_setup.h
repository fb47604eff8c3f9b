// What the direct link's dialog decides before and after a link opens: the
// port and host texts the user typed, the recent ports and hosts, and the
// game key both sides compare.
#pragma once
#include <cstdint>
#include <string>

#include "base/config.h"


// The lowest and highest port the dialog takes.
constexpr uint32_t kLinkPortMin = 1024;
constexpr uint32_t kLinkPortMax = 65535;

// The decimal value of the whole text, within the dialog's range.
bool ParseLinkPort(const std::string& text, uint16_t* port);
// "host:port", cut at the first colon; false without one or with a port out
// of range.
bool SplitLinkHost(const std::string& text, std::string* host, uint16_t* port);

// Puts the text in front of a recent list of `*count` leading entries (at
// most 16): an equal entry moves to the front, else the
// others move down one place and the count grows while below 16. A text that
// does not fit an entry is not added.
constexpr int kRecentLinkCount = 16;
void PushRecentLinkText(char (*entries)[kConfigLongTextSize], int32_t* count,
                        const std::string& text);

// The disk game id of a disk-system game, else the CRC-32 of its PRG with
// the trainer.
uint32_t DirectLinkGameKey(int mapperNumber, uint32_t diskGameId, uint32_t gameCrc);
