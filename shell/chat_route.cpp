/*
 * Decides where chat goes and what a typed key does, from the caller's snapshot alone and with
 * nothing kept between calls. CanTypeChat is the shared gate: ChooseChatSendRoute and
 * ChooseChatCommand ask it before they pick an outcome. ApplyChatChar edits the caller's line, and
 * DecideTKey returns a flag that the caller must pass in with the next T message.
 */
#include "shell/chat_route.h"

#include "shell/shortcut_keys.h"

namespace {
constexpr int kKailleraGame = 2;
}  // namespace

bool IsChatRouteActive(const ChatRouteState& s) {
  // A Kaillera game chats through the client's own window.
  if (s.netplayState != 0) return s.netplayState != kKailleraGame;
  // The direct link's window sends by itself.
  if (s.netActive) return false;
  if (s.bridgeActive) return true;
  // Playback alone opens the route, but CanTypeChat wants a recording, so a played movie's chat
  // can only be read.
  return s.threadRuns && s.machine && (s.moviePlays || (s.movieRecords && s.recordChat));
}

bool CanTypeChat(const ChatRouteState& s) {
  if (s.netplayState == 1 && s.spectator) return false;
  if (s.netplayState == 0 && !s.netActive && !s.kailleraRunning && s.bridgeActive) return true;
  if (!s.threadRuns || !s.machine) return false;
  if (s.netplayState != 0) return true;
  return !s.netActive && s.recordChat && s.movieRecords;
}

const char* ChatWindowCaption(const ChatRouteState& s) {
  if (s.netplayState != 0) return s.spectator ? "Spectator chat" : "Netplay chat";
  if (s.bridgeActive) return "Matterbridge chat";
  return "Movie chat";
}

ChatSendRoute ChooseChatSendRoute(const ChatRouteState& s, const std::string& text) {
  if (text.empty() || !CanTypeChat(s)) return ChatSendRoute::kNothing;
  if (s.netplayState != 0) return ChatSendRoute::kNetplay;
  if (s.bridgeActive) return ChatSendRoute::kBridge;
  // Past the gate with no netplay and no bridge, only a recording with RecordChat is left.
  return ChatSendRoute::kFrameChat;
}

bool RouteLineToFrameChat(const ChatRouteState& s) {
  return s.machine && s.threadRuns && s.recordChat && s.movieRecords;
}

ChatCommandAction ChooseChatCommand(const ChatRouteState& s, bool liveChat, bool chatWindow,
                                    bool menuAttached, bool typing) {
  if (CanTypeChat(s)) {
    if (s.netplayState == 0 && s.bridgeActive && menuAttached) return ChatCommandAction::kShowWindow;
    if (s.netplayState == 1 && !liveChat && chatWindow) return ChatCommandAction::kShowWindow;
    // A second command while typing keeps the line begun.
    return typing ? ChatCommandAction::kNothing : ChatCommandAction::kStartTyping;
  }
  return s.netActive ? ChatCommandAction::kPlaceLinkWindow : ChatCommandAction::kNothing;
}

ChatCharAction ApplyChatChar(std::string& line, int character) {
  // Undoes the sign extension of a char: -28 becomes 228.
  const int c = character & 0xFF;
  switch (c) {
    case 8:
      if (!line.empty()) line.pop_back();
      return ChatCharAction::kRedraw;
    case 13:
      return ChatCharAction::kSend;
    case 27:
      return ChatCharAction::kCancel;
  }
  // Leaves out control codes and 127. At 160 bytes further characters are dropped, though the line
  // is still redrawn.
  const bool printable = (c >= 32 && c <= 126) || c >= 128;
  if (printable && line.size() < kChatTypingMax) line += static_cast<char>(c);
  return ChatCharAction::kRedraw;
}

TKeyResult DecideTKey(const TKeyInput& in) {
  TKeyResult r;
  if (in.keyUp) return r;  // the flag clears, the key goes on
  if (in.repeat) {
    // The repeats of a press taken as the chat key never become characters.
    r.tKeyFlag = in.tKeyFlag;
    r.swallow = in.tKeyFlag;
    return r;
  }
  const bool bareT = in.primary == kChatBareKey || in.alternate == kChatBareKey;
  // A press that fails any test goes on as an ordinary key with the flag cleared.
  if (in.shortcutsOn && !in.typing && (in.canType || in.netActive) && bareT && !in.modifierHeld) {
    r.tKeyFlag = true;
    r.runChatCommand = true;
    r.swallow = true;
  }
  return r;
}
