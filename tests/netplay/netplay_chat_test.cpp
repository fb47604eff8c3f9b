// The session's three chat queues, the display notice and the peer table's
// exact text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netplay/netplay_session.h"
#include "tests/netplay/fake_net.h"

namespace {

// Checks how NetplaySession queues chat in its outgoing, frame and display queues, when it posts
// the display notice, and what text it builds for the connected peers. The queue tests push
// numbered lines and drain them again, so the first and last numbers left show which end was
// dropped. The peer table tests install a fake socket layer before they open a link and take it
// out after their sessions are destroyed, so closing a link still reaches the fake.
std::string Line(int n) { return "line " + std::to_string(n); }

// CountNotice is a plain function that gets only a window and a number, so what it sees has to go
// into a global. The starting -1 differs from the 0 that the tests expect, so an untouched record
// cannot pass for a notice.
struct Notices {
  int count = 0;
  int lastWParam = -1;
  void* lastWindow = nullptr;
  NetplaySession* session = nullptr;
  size_t waitingSeen = 0;
};
Notices notices;

// Asks the session for its queue while being notified, which deadlocks
// when the notice is posted under the lock.
void CountNotice(void* window, int wParam) {
  notices.count++;
  notices.lastWParam = wParam;
  notices.lastWindow = window;
  if (notices.session) notices.waitingSeen = notices.session->DisplayLinesWaiting();
}

TEST(NetplayChat, EachQueueKeepsItsLimit) {
  struct Case {
    const char* queue;
    int pushed;
    size_t kept;
    int first, last;  // line numbers kept first and last
  };
  // Outgoing and frame chat refuse new lines when full, while the display drops its oldest. So 17
  // outgoing lines leave 1 to 16, but 300 display lines leave the last 128, from 300 - 128 + 1 =
  // 173 to 300.
  const Case cases[] = {
      {"outgoing", 16, 16, 1, 16},  {"outgoing", 17, 16, 1, 16},
      {"frame", 32, 32, 1, 32},     {"frame", 33, 32, 1, 32},
      {"display", 128, 128, 1, 128}, {"display", 129, 128, 2, 129},
      {"display", 300, 128, 173, 300},
  };
  for (const Case& c : cases) {
    NetplaySession session;
    session.netplayState.store(kNetplayOwnGame);
    const std::string q = c.queue;
    for (int i = 1; i <= c.pushed; i++) {
      if (q == "outgoing") session.QueueChat(Line(i));
      if (q == "frame") session.QueueFrameChat(Line(i));
      if (q == "display") session.PushDisplayLine(Line(i));
    }
    std::vector<std::string> lines;
    if (q == "outgoing") {
      // Outgoing chat is taken one line at a time and an empty string means there is no more.
      // Lines pushed here are never empty, so the loop cannot stop early.
      for (std::string l; !(l = session.TakeOutgoingChat()).empty();) lines.push_back(l);
    } else if (q == "frame") {
      session.TakeFrameChat(lines);
    } else {
      session.TakeDisplayLines(lines);
    }
    SCOPED_TRACE(q + " " + std::to_string(c.pushed));
    // Has to be an ASSERT, since front() and back() below are undefined on an empty vector.
    ASSERT_EQ(lines.size(), c.kept);
    EXPECT_EQ(lines.front(), Line(c.first));
    EXPECT_EQ(lines.back(), Line(c.last));
    if (q == "outgoing") {
      EXPECT_EQ(session.TakeOutgoingChat(), "") << "oldest first, then nothing";
    } else {
      std::vector<std::string> again;
      if (q == "frame") session.TakeFrameChat(again); else session.TakeDisplayLines(again);
      EXPECT_TRUE(again.empty()) << "a take empties the queue";
    }
  }
}

TEST(NetplayChat, LinesAreCleanedAndCutToTheirLength) {
  struct Case {
    std::string text;
    bool outgoingQueued;
    std::string outgoing, frame;
  };
  const std::string long250(250, 'a');
  // Control characters are removed, 0x7f included. Outgoing lines stop at 160 characters and frame
  // lines at 200, so 250 letters come out at two different lengths.
  const Case cases[] = {
      {"\x01\x02\t\n\x7f", false, "", ""},
      {"a\tb\nc", true, "abc", "abc"},
      {long250, true, std::string(160, 'a'), std::string(200, 'a')},
      // Only the first 160 characters are looked at, control characters among them too.
      {std::string(159, 'b') + "\n" + "cc", true, std::string(159, 'b'), std::string(159, 'b') + "cc"},
  };
  for (const Case& c : cases) {
    NetplaySession session;
    session.netplayState.store(kNetplayOwnGame);
    session.QueueChat(c.text);
    session.QueueFrameChat(c.text);
    const std::string out = session.TakeOutgoingChat();
    EXPECT_EQ(out, c.outgoing);
    std::vector<std::string> frame;
    session.TakeFrameChat(frame);
    ASSERT_EQ(frame.size(), 1u) << "frame chat is queued even when nothing is left";
    EXPECT_EQ(frame[0], c.frame);
    // An empty outgoing line takes no place in the queue.
    for (int i = 0; i < 16; i++) session.QueueChat(c.text);
    // If the text was queued, its 16 copies fill the queue and this seventeenth line is refused.
    // If it was cleaned to nothing, this is the only line in the queue and comes out last.
    session.QueueChat("last");
    std::string taken, lastTaken;
    while (!(taken = session.TakeOutgoingChat()).empty()) lastTaken = taken;
    EXPECT_EQ(lastTaken == "last", !c.outgoingQueued);
  }
}

TEST(NetplayChat, WhoMayQueueOutgoingChat) {
  struct Case {
    int state, ownIndex;
    bool queued;
  };
  // Without a game nobody may queue, whatever the index. In an own game the spectator index is
  // refused, but in a Kaillera game the same index is allowed.
  const Case cases[] = {
      {kNetplayNone, 0, false},           {kNetplayNone, 4, false},
      {kNetplayOwnGame, 0, true},         {kNetplayOwnGame, 3, true},
      {kNetplayOwnGame, kSpectatorIndex, false},
      {kNetplayKailleraGame, kSpectatorIndex, true}, {kNetplayKailleraGame, 1, true},
  };
  for (const Case& c : cases) {
    NetplaySession session;
    session.netplayState.store(c.state);
    session.ownIndex.store(c.ownIndex);
    session.QueueChat("hi");
    EXPECT_EQ(session.TakeOutgoingChat() == "hi", c.queued) << c.state << " " << c.ownIndex;
    session.netplayState.store(kNetplayNone);
  }
}

TEST(NetplayChat, DisplayChangesNotifyAfterTheLockAndReportAClear) {
  NetplaySession session;
  int window = 0;
  notices = Notices();
  notices.session = &session;
  session.SetChatNotice(&CountNotice, &window);

  session.PushDisplayLine("one");
  EXPECT_EQ(notices.count, 1);
  EXPECT_EQ(notices.lastWParam, 0);
  EXPECT_EQ(notices.lastWindow, &window);
  EXPECT_EQ(notices.waitingSeen, 1u) << "posted once the line is in";

  std::vector<std::string> lines;
  // The result tells whether the display was cleared since the previous take, not whether there
  // were lines: here one line arrives and the result is still false.
  EXPECT_FALSE(session.TakeDisplayLines(lines));
  EXPECT_EQ(lines, std::vector<std::string>{"one"});

  session.PushDisplayLine("two");
  session.ClearDisplay();
  // Two pushes and one clear make three notices, so a clear counts as a change of its own. It is
  // posted with the queue already empty.
  EXPECT_EQ(notices.count, 3);
  EXPECT_EQ(notices.lastWParam, 0);
  EXPECT_EQ(notices.waitingSeen, 0u);
  lines.clear();
  EXPECT_TRUE(session.TakeDisplayLines(lines)) << "the chat window empties its log";
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(session.TakeDisplayLines(lines)) << "once";

  // Clear and new line are picked up by one take. The reader must therefore empty its log first
  // and add the lines after that, or it would lose "three".
  session.ClearDisplay();
  session.PushDisplayLine("three");
  lines.clear();
  EXPECT_TRUE(session.TakeDisplayLines(lines));
  EXPECT_EQ(lines, std::vector<std::string>{"three"}) << "lines after the clear stay";

  session.SetChatNotice(nullptr, nullptr);
  session.PushDisplayLine("four");
  // The fifth notice came from "three"; "four" was pushed after the callback was removed and adds
  // none.
  EXPECT_EQ(notices.count, 5) << "no notice without a window";
  // The record is global and outlives the local session, so the pointer must not stay behind.
  notices.session = nullptr;
}

// On a host, links[i] is shown as Player i + 2 and spectator entries count from 1. A closed entry
// is left out but keeps its number: with only the third link open the text says Player 4. Lines
// are separated by CR LF, with none after the last.
TEST(NetplayChat, PeerTableTextIsExact) {
  struct Case {
    const char* what;
    bool host, udp;
    bool links[3];
    std::vector<bool> spectators;
    int givenLink;  // joiner: -1 none, else a link of its own (1 open, 0 closed)
    const char* text;
    bool lateJoiners[3] = {};  // host: a late player still taking its hand-over
  };
  const Case cases[] = {
      {"two joiners and a spectator", true, false, {true, true, false}, {true}, -1,
       "Player 2  TCP  Plaintext\r\nPlayer 3  TCP  Plaintext\r\nSpectator 1  TCP  Plaintext"},
      {"over UDP, gaps in both lists", true, true, {false, false, true}, {false, true, true}, -1,
       "Player 4  UDP  Plaintext\r\nSpectator 2  UDP  Plaintext\r\nSpectator 3  UDP  Plaintext"},
      {"one joiner", true, false, {true, false, false}, {}, -1, "Player 2  TCP  Plaintext"},
      {"nobody yet", true, false, {false, false, false}, {}, -1, ""},
      {"spectators only", true, false, {false, false, false}, {true, true}, -1,
       "Spectator 1  TCP  Plaintext\r\nSpectator 2  TCP  Plaintext"},
      {"late players taking their hand-over", true, false, {true, false, false}, {true}, -1,
       "Player 2  TCP  Plaintext\r\nPlayer 3  TCP  Plaintext\r\nPlayer 4  TCP  Plaintext\r\n"
       "Spectator 1  TCP  Plaintext",
       {false, true, true}},
      {"joiner", false, false, {true, false, false}, {}, -1, "Host  TCP  Plaintext"},
      {"joiner over UDP", false, true, {true, false, false}, {}, -1, "Host  UDP  Plaintext"},
      {"joiner, given link", false, false, {false, false, false}, {}, 1, "Host  TCP  Plaintext"},
      {"joiner, given link closed", false, false, {true, false, false}, {}, 0, ""},
      {"joiner without a link", false, false, {false, true, true}, {}, -1, ""},
  };
  qxtest::FakeClock clock;
  qxtest::FakeNet net(clock);
  SetSocketLayer(&net);
  for (const Case& c : cases) {
    NetplaySession session;
    session.settings.isHost = c.host;
    session.settings.udp = c.udp;
    for (int i = 0; i < 3; i++) {
      if (c.links[i]) session.links[i].mainSocket = net.NewEnd();
      // A late player sits in joiners rather than links but is numbered by the same slot, so slots
      // 1 and 2 appear as Player 3 and Player 4, ahead of the spectators.
      if (c.lateJoiners[i]) session.joiners[size_t(i)].link.mainSocket = net.NewEnd();
    }
    for (bool open : c.spectators) {
      PeerEntry entry;
      if (open) entry.link.mainSocket = net.NewEnd();
      session.spectators.push_back(entry);
    }
    PeerLink given;
    if (c.givenLink == 1) given.mainSocket = net.NewEnd();
    // A joiner's given link replaces links[0] even when it is closed: the row with 0 has links[0]
    // open and still expects empty text. Only a null pointer makes links[0] count.
    session.UpdatePeerTable(c.givenLink >= 0 ? &given : nullptr);
    EXPECT_EQ(session.GetPeerTableText(), c.text) << c.what;
    given.Close();
  }
  SetSocketLayer(nullptr);
}

TEST(NetplayChat, PeerTableIsReplacedWhole) {
  qxtest::FakeClock clock;
  qxtest::FakeNet net(clock);
  SetSocketLayer(&net);
  {
    // The inner scope destroys the session, and with it the open links, before the fake layer is
    // taken out below.
    NetplaySession session;
    session.settings.isHost = true;
    session.links[0].mainSocket = net.NewEnd();
    session.links[1].mainSocket = net.NewEnd();
    session.UpdatePeerTable(nullptr);
    session.links[0].Close();
    session.UpdatePeerTable(nullptr);
    // The closed Player 2 is gone from the new text, and the remaining link stays Player 3 instead
    // of moving up.
    EXPECT_EQ(session.GetPeerTableText(), "Player 3  TCP  Plaintext");
  }
  SetSocketLayer(nullptr);
}

}  // namespace
