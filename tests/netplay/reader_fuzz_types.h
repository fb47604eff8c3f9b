// The expected types of netplay_reader_fuzz, chosen by the input's first
// byte; the seed writer picks the index of each seed's type from here.
#pragma once
#include "netplay/game_message.h"

namespace qxtest {

constexpr GameMessageType kReaderFuzzTypes[] = {
    GameMessageType::Hello,          GameMessageType::Result,       GameMessageType::Rom,
    GameMessageType::Battery,        GameMessageType::State,        GameMessageType::Input,
    GameMessageType::Frame,          GameMessageType::Ping,         GameMessageType::DelayInfo,
    GameMessageType::RomHashQuery,   GameMessageType::RomHashReply, GameMessageType::SpectatorWait,
    GameMessageType::WelcomeRunning, GameMessageType::Channel,
};

}  // namespace qxtest
