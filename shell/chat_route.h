// Which way chat goes, read from the program's state: the own netplay game,
// the chat bridge while offline, the chat log of a movie, or the direct
// link's own window. The main window asks these rules before it shows the
// chat window, starts on-screen typing or sends a typed line; they are pure
// so that every route is tested as a row of a table.
#pragma once
#include <cstdint>
#include <string>

// The program's state as the chat rules read it.
struct ChatRouteState {
  int netplayState = 0;          // 0 none, 1 own netplay game, 2 Kaillera game
  bool spectator = false;        // the own index is the spectator's (4)
  bool netActive = false;        // NetSocket::IsNetplayActive
  bool kailleraRunning = false;  // the Kaillera client runs
  bool bridgeActive = false;     // ChatBridge::IsActive(1)
  bool threadRuns = false;       // an emulation thread exists
  bool machine = false;          // a game is loaded
  bool moviePlays = false;
  bool movieRecords = false;
  bool recordChat = false;  // Movie "RecordChat"
};

// A chat window fed by the main window makes sense now.
bool IsChatRouteActive(const ChatRouteState& s);
// The user may type a chat line now (on screen or in the chat window).
bool CanTypeChat(const ChatRouteState& s);

// The chat window's caption for the route: "Spectator chat", "Netplay chat",
// "Matterbridge chat" or "Movie chat".
const char* ChatWindowCaption(const ChatRouteState& s);

// Where a typed line goes (CMainFrame::SendChatText).
enum class ChatSendRoute : uint8_t {
  kNothing,    // no text, or typing is not allowed now
  kNetplay,    // the session's outgoing chat
  kBridge,     // the chat bridge
  kFrameChat,  // the frame chat: into the recording movie and on screen
};
ChatSendRoute ChooseChatSendRoute(const ChatRouteState& s, const std::string& text);

// A line of the chat bridge: into the frame chat while a recording with
// "RecordChat" runs (so the movie keeps it), else only to the chat window.
bool RouteLineToFrameChat(const ChatRouteState& s);

// The chat command (menu 32978 and the T key).
enum class ChatCommandAction : uint8_t {
  kNothing,
  kShowWindow,         // the routed chat window, activated
  kStartTyping,        // the on-screen line
  kPlaceLinkWindow,    // the direct link's chat window, placed
};
ChatCommandAction ChooseChatCommand(const ChatRouteState& s, bool liveChat, bool chatWindow,
                                    bool menuAttached, bool typing);

// On-screen typing: what one WM_CHAR does to the line.
constexpr size_t kChatTypingMax = 160;
enum class ChatCharAction : uint8_t {
  kRedraw,  // the line may have changed: draw it again
  kSend,    // send the line, then end typing
  kCancel,  // end typing without sending
};
ChatCharAction ApplyChatChar(std::string& line, int character);

// The T key in the main window's message loop (CMainFrame::PreTranslateMessage).
struct TKeyInput {
  bool keyUp = false;
  bool repeat = false;        // the previous-state bit of a key-down
  bool tKeyFlag = false;      // the current press was taken as the chat key
  bool shortcutsOn = false;   // shortcut polling is on
  bool typing = false;        // ChatTypingFlag
  bool canType = false;       // CanTypeChat
  bool netActive = false;     // NetSocket::IsNetplayActive
  uint16_t primary = 0;       // the chat command's bindings
  uint16_t alternate = 0;
  bool modifierHeld = false;  // Ctrl, Shift or Alt
};
struct TKeyResult {
  bool swallow = false;       // the message goes no further
  bool tKeyFlag = false;      // the flag afterwards
  bool runChatCommand = false;
};
TKeyResult DecideTKey(const TKeyInput& in);
// The virtual-key code of the T key.
constexpr int kVirtualKeyT = 84;
