// The direct link's object as far as it is built: the program's one start of
// the sockets layer, its end, and closing a running netplay game.
#include "netplay/net_socket.h"

#include <gtest/gtest.h>

#include "netplay/netplay_session.h"

namespace {

// Runs NetSocket against a counting replacement for the two calls that start and end the sockets
// layer, so a test can tell how often each one happened. The replacements are plain functions with
// no context argument, which is why they share one global set of counters, reset before a link is
// used. The same struct holds the version the start reports, so a test picks an accepted or
// refused start by setting it before Init.
struct LayerCalls {
  int starts = 0;
  int ends = 0;
  int version = 0x0101;
};
LayerCalls calls;

int CountStart() {
  calls.starts++;
  return calls.version;
}
void CountEnd() { calls.ends++; }
const NetSocket::WinsockLayer kCounting = {&CountStart, &CountEnd};

TEST(NetSocket, StartsTheSocketsLayerOnceAndEndsItOnce) {
  calls = LayerCalls();
  NetplaySession session;
  // Only the addresses matter here: two distinct ones show which Init call the link took its
  // window from.
  int window1 = 0, window2 = 0;
  {
    NetSocket link(session);
    link.SetWinsockLayerForTesting(kCounting);
    EXPECT_FALSE(link.HasWindow());
    ASSERT_TRUE(link.Init(&window1));
    EXPECT_TRUE(link.HasWindow());
    EXPECT_EQ(link.NotifyWindow(), &window1);
    EXPECT_EQ(calls.starts, 1);
    EXPECT_EQ(calls.ends, 0);

    ASSERT_TRUE(link.Init(&window2)) << "a second start ends the first";
    EXPECT_EQ(link.NotifyWindow(), &window2);
    EXPECT_EQ(calls.starts, 2);
    EXPECT_EQ(calls.ends, 1);

    link.Shutdown();
    EXPECT_FALSE(link.HasWindow());
    EXPECT_EQ(calls.ends, 2);
    link.Shutdown();
    EXPECT_EQ(calls.ends, 2) << "ended once";

    // Left running on purpose, so the closing brace has to end it: the third start gets its third
    // end from the destructor.
    ASSERT_TRUE(link.Init(&window1));
  }
  EXPECT_EQ(calls.starts, 3);
  EXPECT_EQ(calls.ends, 3) << "the object's end ends a running start";
}

TEST(NetSocket, OnlyVersionOneOneCounts) {
  struct Case {
    int version;
    bool started;
    int ends;
  };
  // A refused version such as 0x0202 did start the layer and must be ended once, while -1 is a
  // failed start with nothing to end.
  const Case cases[] = {{0x0101, true, 0}, {0x0202, false, 1}, {0x0001, false, 1},
                        {0x0100, false, 1}, {-1, false, 0}};
  NetplaySession session;
  for (const Case& c : cases) {
    calls = LayerCalls();
    calls.version = c.version;
    NetSocket link(session);
    link.SetWinsockLayerForTesting(kCounting);
    int window = 0;
    EXPECT_EQ(link.Init(&window), c.started) << c.version;
    EXPECT_EQ(link.HasWindow(), c.started) << c.version;
    EXPECT_EQ(calls.ends, c.ends) << c.version << ": a start that is not used is ended";
    link.Shutdown();
    EXPECT_EQ(calls.ends, c.started ? 1 : c.ends) << c.version;
  }
}

TEST(NetSocket, CloseEndsARunningNetplayGame) {
  struct Case {
    int state;
    bool active;
  };
  const Case cases[] = {{kNetplayNone, false}, {kNetplayOwnGame, true}, {kNetplayKailleraGame, true}};
  for (const Case& c : cases) {
    calls = LayerCalls();
    NetplaySession session;
    NetSocket link(session);
    link.SetWinsockLayerForTesting(kCounting);
    int window = 0;
    ASSERT_TRUE(link.Init(&window));
    session.netplayState.store(c.state);
    // The waiting line shows whether Close stopped the session: it is gone after a running game
    // and still there when none ran.
    session.PushDisplayLine("line");
    EXPECT_EQ(link.IsNetplayActive(), c.active) << c.state;
    link.Close();
    EXPECT_EQ(session.netplayState.load(), 0);
    EXPECT_EQ(session.DisplayLinesWaiting(), c.active ? 0u : 1u) << "the session stopped";
    EXPECT_FALSE(link.IsNetplayActive());
    EXPECT_TRUE(link.HasWindow()) << "closing the link keeps the sockets layer";
  }
}

}  // namespace
