// What one netplay frame hands the emulation thread, and the chat bridge as
// the frame exchange uses it. Kept apart from the session so that the
// emulation thread's link port can name it without the session.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the session hands the emulation thread for one frame; the caller
// passes it empty.
struct NetplayFrame {
  uint32_t padSyncWord = 0;  // player i's input byte in bits 8i..8i+7
  std::vector<uint8_t> stateImage;
  std::vector<std::string> chatLines;  // at most 4 from the network
};

// The chat bridge's side of a game's chat: every line said in the game goes
// out to it, and the host relays at most one line from it per frame.
class FrameChatBridge {
 public:
  virtual ~FrameChatBridge() = default;
  // mode 2 is an own netplay game; guest: the speaker is not the host.
  virtual void QueueOutgoing(int mode, const std::string& nickname, const std::string& text,
                             bool guest) = 0;
  // One waiting line (already "nick: text"), or false when none waits.
  virtual bool PopIncoming(int mode, std::string* line) = 0;
};

// The bridge mode of an own netplay game.
constexpr int kBridgeNetplayMode = 2;
