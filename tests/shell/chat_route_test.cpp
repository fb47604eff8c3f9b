// The chat rules: which route is active, who may type, the window's caption,
// where a typed line goes, the chat command, the on-screen line's keys and
// the T key. Each route is a row; the netplay, direct-link, Kaillera and
// bridge routes add theirs as they are built.
#include "shell/chat_route.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/shortcut_keys.h"

namespace {

// States by name: "offline" is a running game without a movie.
ChatRouteState Offline() {
  // The base of the game states below, which copy it and add their own flags. The rows without a
  // thread or a machine clear one of these two flags again.
  ChatRouteState s;
  s.threadRuns = true;
  s.machine = true;
  return s;
}
// recordChat is a parameter because recording alone opens no route: with false, the table expects
// the same answers as for a game without a movie.
ChatRouteState Recording(bool recordChat) {
  ChatRouteState s = Offline();
  s.movieRecords = true;
  s.recordChat = recordChat;
  return s;
}
ChatRouteState Playing() {
  ChatRouteState s = Offline();
  s.moviePlays = true;
  return s;
}
// The spectator flag leaves the route active but takes typing away and changes the caption, so
// both values have a row.
ChatRouteState OwnGame(bool spectator) {
  ChatRouteState s = Offline();
  s.netplayState = 1;
  s.spectator = spectator;
  s.netActive = true;
  return s;
}
// This state and OwnGame differ in netplayState, 2 against 1, and in kailleraRunning. The table
// expects typing to be allowed here although IsChatRouteActive answers false.
ChatRouteState Kaillera() {
  ChatRouteState s = Offline();
  s.netplayState = 2;
  s.netActive = true;
  s.kailleraRunning = true;
  return s;
}
// netplayState keeps its default here. That separates a bare link from the two netplay games,
// which set netActive as well.
ChatRouteState DirectLink() {
  ChatRouteState s = Offline();
  s.netActive = true;
  return s;
}
// Starts from a default state instead of Offline(), so the plain bridge row shows that neither the
// thread nor the machine is required.
ChatRouteState Bridge() {
  ChatRouteState s;  // no game needed
  s.bridgeActive = true;
  return s;
}

// Turns the route into text, so that a failed row prints words instead of a number.
const char* RouteName(ChatSendRoute r) {
  switch (r) {
    case ChatSendRoute::kNothing: return "nothing";
    case ChatSendRoute::kNetplay: return "netplay";
    case ChatSendRoute::kBridge: return "bridge";
    case ChatSendRoute::kFrameChat: return "frame chat";
  }
  // Reached for a value outside the four cases. No row expects "?", so such a value fails the
  // comparison.
  return "?";
}

// One state with the expected answer of each rule. The rows fill it by position, so a change in
// the order of the fields must be made in the rows too. sendRoute is the answer for a line that is
// not empty.
struct RouteRow {
  const char* name;
  ChatRouteState state;
  bool routeActive;
  bool canType;
  const char* caption;
  const char* sendRoute;
  bool bridgeLineToFrameChat;
};

TEST(ChatRoute, RoutingTable) {
  ChatRouteState noGame;
  // Each variant takes a state that allows typing and clears one condition, so a wrong answer
  // points at that condition.
  ChatRouteState recordingWithoutThread = Recording(true);
  recordingWithoutThread.threadRuns = false;
  ChatRouteState recordingWithoutMachine = Recording(true);
  recordingWithoutMachine.machine = false;
  // Two destinations at once: a typed line goes to the bridge, while RouteLineToFrameChat also
  // answers true because the movie records chat.
  ChatRouteState bridgeWhileRecording = Bridge();
  bridgeWhileRecording.threadRuns = bridgeWhileRecording.machine = true;
  bridgeWhileRecording.movieRecords = bridgeWhileRecording.recordChat = true;
  // An active link closes the bridge's route, yet the caption stays the bridge's.
  ChatRouteState bridgeBesideDirectLink = Bridge();
  bridgeBesideDirectLink.netActive = true;
  // Sets kailleraRunning alone, without netActive. The route then stays active and just the typing
  // is refused, unlike beside the direct link.
  ChatRouteState bridgeBesideKaillera = Bridge();
  bridgeBesideKaillera.kailleraRunning = true;
  // Recording does not open typing over a direct link, but RouteLineToFrameChat still answers
  // true.
  ChatRouteState recordingOverDirectLink = DirectLink();
  recordingOverDirectLink.movieRecords = recordingOverDirectLink.recordChat = true;
  ChatRouteState ownGameWithoutThread = OwnGame(false);
  ownGameWithoutThread.threadRuns = false;

  const RouteRow rows[] = {
      {"no game", noGame, false, false, "Movie chat", "nothing", false},
      {"offline, no movie", Offline(), false, false, "Movie chat", "nothing", false},
      {"recording, RecordChat on", Recording(true), true, true, "Movie chat", "frame chat", true},
      {"recording, RecordChat off", Recording(false), false, false, "Movie chat", "nothing", false},
      {"recording, no thread", recordingWithoutThread, false, false, "Movie chat", "nothing", false},
      {"recording, no machine", recordingWithoutMachine, false, false, "Movie chat", "nothing",
       false},
      {"playing a movie", Playing(), true, false, "Movie chat", "nothing", false},
      {"own game, player", OwnGame(false), true, true, "Netplay chat", "netplay", false},
      {"own game, spectator", OwnGame(true), true, false, "Spectator chat", "nothing", false},
      {"own game, no thread", ownGameWithoutThread, true, false, "Netplay chat", "nothing", false},
      {"Kaillera game", Kaillera(), false, true, "Netplay chat", "netplay", false},
      {"direct link", DirectLink(), false, false, "Movie chat", "nothing", false},
      {"direct link while recording", recordingOverDirectLink, false, false, "Movie chat",
       "nothing", true},
      {"bridge offline", Bridge(), true, true, "Matterbridge chat", "bridge", false},
      {"bridge while recording", bridgeWhileRecording, true, true, "Matterbridge chat", "bridge",
       true},
      {"bridge beside the direct link", bridgeBesideDirectLink, false, false, "Matterbridge chat",
       "nothing", false},
      {"bridge beside Kaillera", bridgeBesideKaillera, true, false, "Matterbridge chat", "nothing",
       false},
  };
  // Activity and typing are checked apart because neither implies the other: playing a movie is
  // active without typing, a Kaillera game allows typing without being active.
  for (const RouteRow& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(IsChatRouteActive(r.state), r.routeActive);
    EXPECT_EQ(CanTypeChat(r.state), r.canType);
    EXPECT_STREQ(ChatWindowCaption(r.state), r.caption);
    EXPECT_STREQ(RouteName(ChooseChatSendRoute(r.state, "hello")), r.sendRoute);
    // Checked in every row, so an empty line must go nowhere even where "hello" is sent.
    EXPECT_EQ(ChooseChatSendRoute(r.state, ""), ChatSendRoute::kNothing) << "an empty line";
    EXPECT_EQ(RouteLineToFrameChat(r.state), r.bridgeLineToFrameChat);
  }
}

TEST(ChatRoute, ChatCommand) {
  struct Row {
    const char* name;
    ChatRouteState state;
    // The flags go to ChooseChatCommand in this order. In an own game, false, true, true, false
    // shows the window; turning liveChat on or chatWindow off gives typing on screen instead.
    bool liveChat, chatWindow, menuAttached, typing;
    ChatCommandAction action;
  };
  using A = ChatCommandAction;
  const Row rows[] = {
      {"recording: type on screen", Recording(true), true, true, true, false, A::kStartTyping},
      {"already typing", Recording(true), true, true, true, true, A::kNothing},
      {"recording, window wanted: still on screen", Recording(true), false, true, true, false,
       A::kStartTyping},
      {"no route", Offline(), true, true, true, false, A::kNothing},
      {"playing: nothing to type", Playing(), true, true, true, false, A::kNothing},
      {"bridge, menu attached: window", Bridge(), true, true, true, false, A::kShowWindow},
      {"bridge, menu detached: on screen", Bridge(), true, true, false, false, A::kStartTyping},
      {"own game, no live chat, window on", OwnGame(false), false, true, true, false,
       A::kShowWindow},
      {"own game, live chat", OwnGame(false), true, true, true, false, A::kStartTyping},
      {"own game, no window", OwnGame(false), false, false, true, false, A::kStartTyping},
      {"spectator over the session", OwnGame(true), true, true, true, false, A::kPlaceLinkWindow},
      {"Kaillera: on screen", Kaillera(), false, true, true, false, A::kStartTyping},
      {"direct link: its window", DirectLink(), true, true, true, false, A::kPlaceLinkWindow},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ChooseChatCommand(r.state, r.liveChat, r.chatWindow, r.menuAttached, r.typing),
              r.action)
        << r.name;
}

// Keys typed into the on-screen line, one after another, from a start line.
TEST(ChatRoute, OnScreenLineKeys) {
  struct Row {
    const char* name;
    std::string start;
    // An int, so that a row can pass a negative value as a signed char would: -23 is the byte 256
    // - 23 = 233, or 0xE9.
    int character;
    ChatCharAction action;
    std::string after;
  };
  // Parentheses pick the constructor that repeats a character; braces would be read as a list of
  // characters.
  const std::string full(kChatTypingMax, 'a');
  const std::string almost(kChatTypingMax - 1, 'a');
  using A = ChatCharAction;
  // Ignored characters still answer kRedraw, so the text has to be compared too. Enter and Escape
  // leave the line as it was, which keeps it readable for the caller after kSend.
  const Row rows[] = {
      {"letter", "hi", 'x', A::kRedraw, "hix"},
      {"blank", "", ' ', A::kRedraw, " "},
      {"tilde", "", '~', A::kRedraw, "~"},
      {"160th character", almost, 'b', A::kRedraw, almost + "b"},
      {"161st character ignored", full, 'b', A::kRedraw, full},
      {"upper half", "", 0xE9, A::kRedraw, "\xE9"},
      {"upper half as a signed char", "", -23, A::kRedraw, "\xE9"},
      {"DEL is no character", "a", 127, A::kRedraw, "a"},
      {"control character", "a", 1, A::kRedraw, "a"},
      {"tab", "a", 9, A::kRedraw, "a"},
      {"backspace", "ab", 8, A::kRedraw, "a"},
      {"backspace on empty", "", 8, A::kRedraw, ""},
      {"Enter sends", "hello", 13, A::kSend, "hello"},
      {"Enter on empty", "", 13, A::kSend, ""},
      {"Escape", "hello", 27, A::kCancel, "hello"},
  };
  for (const Row& r : rows) {
    // ApplyChatChar edits its argument, and the row is const, so each row works on a copy.
    std::string line = r.start;
    EXPECT_EQ(ApplyChatChar(line, r.character), r.action) << r.name;
    EXPECT_EQ(line, r.after) << r.name;
  }
}

TEST(ChatRoute, TKey) {
  // A press that is taken. The other rows change one or two fields of it.
  TKeyInput ready;
  ready.shortcutsOn = true;
  ready.canType = true;
  ready.primary = kChatBareKey;
  struct Row {
    const char* name;
    TKeyInput in;
    // Expected results: whether the key is kept from becoming a character, the flag to carry into
    // the next key event, and whether the chat command runs.
    bool swallow, flag, run;
  };
  // Changes a copy, so no row's change reaches another row.
  auto with = [&](auto change) {
    TKeyInput in = ready;
    change(in);
    return in;
  };
  const uint16_t ctrlT = kChatBareKey | 0x1000;  // any modifier bit makes it no bare T
  const Row rows[] = {
      {"first press starts", ready, true, true, true},
      {"bound as the alternate", with([](TKeyInput& i) {
         // With the primary key cleared, the match can come from the alternate alone.
         i.primary = 0;
         i.alternate = kChatBareKey;
       }),
       true, true, true},
      {"bound to Ctrl+T", with([&](TKeyInput& i) { i.primary = ctrlT; }), false, false, false},
      {"not bound", with([](TKeyInput& i) { i.primary = 0; }), false, false, false},
      {"a modifier held", with([](TKeyInput& i) { i.modifierHeld = true; }), false, false, false},
      {"shortcut polling off", with([](TKeyInput& i) { i.shortcutsOn = false; }), false, false,
       false},
      {"already typing: a letter", with([](TKeyInput& i) { i.typing = true; }), false, false,
       false},
      {"no route", with([](TKeyInput& i) { i.canType = false; }), false, false, false},
      {"no route but the direct link", with([](TKeyInput& i) {
         // Typing is refused, but the key still runs the chat command, which for a direct link
         // answers kPlaceLinkWindow.
         i.canType = false;
         i.netActive = true;
       }),
       true, true, true},
      {"repeat of a taken press", with([](TKeyInput& i) {
         // The flag left by the first press marks this repeat as belonging to a taken press: it is
         // swallowed without running the command again.
         i.repeat = true;
         i.tKeyFlag = true;
       }),
       true, true, false},
      {"repeat of a press not taken", with([](TKeyInput& i) { i.repeat = true; }), false, false,
       false},
      {"release", with([](TKeyInput& i) {
         // The release clears the flag and is passed on.
         i.keyUp = true;
         i.tKeyFlag = true;
       }),
       false, false, false},
      {"first press after an old flag, not allowed", with([](TKeyInput& i) {
         // repeat is false, so this is a new press and the old flag must not swallow it. The
         // letter reaches the line and the flag is cleared.
         i.tKeyFlag = true;
         i.typing = true;
       }),
       false, false, false},
  };
  for (const Row& r : rows) {
    const TKeyResult out = DecideTKey(r.in);
    EXPECT_EQ(out.swallow, r.swallow) << r.name;
    EXPECT_EQ(out.tKeyFlag, r.flag) << r.name;
    EXPECT_EQ(out.runChatCommand, r.run) << r.name;
  }
}

// A held T key starts typing once; its repeats add nothing.
TEST(ChatRoute, HeldTKeyStartsOnce) {
  TKeyInput in;
  in.shortcutsOn = true;
  in.canType = true;
  in.primary = kChatBareKey;
  int runs = 0, swallowed = 0;
  bool typing = false;
  // The first pass is the press, the other four are its repeats.
  for (int i = 0; i < 5; i++) {
    in.repeat = i > 0;
    // From the second pass on typing is true, which would let a new press through as a letter; the
    // carried flag has to win over it.
    in.typing = typing;
    const TKeyResult r = DecideTKey(in);
    // Carries the state from one event to the next. Without it the repeats would look like those
    // of a press not taken and would not be swallowed.
    in.tKeyFlag = r.tKeyFlag;
    if (r.runChatCommand) {
      runs++;
      // Stands in for the effect of the chat command, which is not called here.
      typing = true;
    }
    if (r.swallow) swallowed++;
  }
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(swallowed, 5) << "no repeat becomes a character";
}

}  // namespace
