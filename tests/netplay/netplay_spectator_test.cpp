// A host's spectators in lockstep and in Back Buffer games, over fake sockets
// on a fake clock: a spectator that takes every frame as it comes stays in
// the game however many bytes it has taken in (more than a mebibyte passes
// here in a second, as it does in a long game), while one whose socket takes
// nothing is dropped once 120 messages or 1 MiB wait for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "netplay/game_io.h"
#include "netplay/netplay_session.h"
#include "tests/netplay/fake_net.h"
#include "tests/netplay/netplay_game.h"

namespace {

using namespace qxtest;

// A host whose one other player has left (its byte stays 0) and one
// spectator, linked by a fake socket pair.
struct Watched {
  Watched(bool backBuffer, size_t imageBytes) {
    GameShape shape;
    shape.backBuffer = backBuffer;
    shape.stateTransfer = imageBytes > 0;
    BeginGame(host, 0, shape);
    BeginGame(watcher, kSpectatorIndex, shape);
    const auto ends = scope.net.NewPair();
    PeerEntry entry;
    entry.spectator = true;
    entry.link.mainSocket = ends.first;
    host.spectators.push_back(std::move(entry));
    host.spectatorCount.exchange(1);
    watcher.links[0].mainSocket = ends.second;
    hostEnd = ends.first;
  }
  ~Watched() {
    host.Stop();
    watcher.Stop();
  }
  // One host frame in the game's own mode: true when it went out.
  bool HostFrame(uint8_t input, const NetBytes& image) {
    NetplayFrame out;
    if (!host.settings.backBuffer) return host.ExchangeFrame(input, out, image, nullptr);
    return host.QueueLocalInput(input) && host.PollFrame(out, image, nullptr) == 1;
  }

  FakeNetScope scope;
  NetplaySession host, watcher;
  SocketHandle hostEnd = kNoSocket;
};

uint8_t InputOf(int frame) { return uint8_t(frame * 7 + 1); }

NetBytes ImageOf(size_t bytes, int frame) { return NetBytes(bytes, uint8_t(frame)); }

// The FRAME message of a frame: header, frame number, word, image length,
// the image.
size_t MessageBytes(size_t imageBytes) { return kFrameHeaderSize + 12 + imageBytes; }

TEST(Spectator, OneThatKeepsUpIsNeverDroppedHoweverMuchItHasTakenIn) {
  struct Case {
    const char* what;
    bool backBuffer;
    int frames;
    size_t imageBytes;  // a state image in every frame (0: plain frames)
  };
  // Plain frames are 17 bytes: 62,000 of them (17 minutes at 60 Hz) pass
  // 1 MiB; so do 70 frames that each carry a 16,000-byte state image (one
  // send step each).
  const Case cases[] = {
      {"lockstep, plain frames", false, 62000, 0},
      {"Back Buffer, plain frames", true, 62000, 0},
      {"lockstep, frames with states", false, 70, 16000},
      {"Back Buffer, frames with states", true, 70, 16000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Watched game(c.backBuffer, c.imageBytes);
    size_t total = 0;
    for (int f = 0; f < c.frames; f++) {
      const NetBytes image = c.imageBytes ? ImageOf(c.imageBytes, f) : NetBytes();
      ASSERT_TRUE(game.HostFrame(InputOf(f), image)) << f;
      total += MessageBytes(c.imageBytes);
      ASSERT_EQ(game.host.spectators.size(), 1u) << "dropped at frame " << f << " after "
                                                 << total << " bytes";
      // Nothing waits: the frame went out whole.
      ASSERT_EQ(game.host.spectators[0].backlog, 0u) << f;
      ASSERT_TRUE(game.host.spectators[0].queue.empty()) << f;
      // The spectator reads it at once through ExchangeFrame, which a
      // watcher uses in either mode.
      NetplayFrame seen;
      ASSERT_TRUE(game.watcher.ExchangeFrame(0, seen, {}, nullptr)) << f;
      ASSERT_EQ(seen.padSyncWord, InputOf(f)) << f;
      ASSERT_EQ(seen.stateImage, image) << f;
    }
    EXPECT_GT(total, size_t(kSpectatorQueueBytes));
    EXPECT_EQ(game.host.spectatorCount.load(), 1);
    EXPECT_TRUE(game.host.spectators[0].link.IsOpen());
    EXPECT_EQ(game.watcher.frameNumber, c.frames);
  }
}

TEST(Spectator, OneWhoseSocketTakesNothingIsDroppedAtTheLimitAndTheGameGoesOn) {
  struct Case {
    const char* what;
    bool backBuffer;
    size_t imageBytes;
    int keptFrames;  // frames queued for it before the next one drops it
  };
  // 120 plain frames waiting; 66 frames of 16,017 bytes (1,057,122 bytes,
  // the first count at or past 1 MiB).
  const Case cases[] = {
      {"lockstep, 120 messages", false, 0, 120},
      {"Back Buffer, 120 messages", true, 0, 120},
      {"lockstep, 1 MiB", false, 16000, 66},
      {"Back Buffer, 1 MiB", true, 16000, 66},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Watched game(c.backBuffer, c.imageBytes);
    game.scope.net.End(game.hostEnd).sendStalls = true;
    for (int f = 0; f < c.keptFrames; f++) {
      ASSERT_TRUE(game.HostFrame(InputOf(f), c.imageBytes ? ImageOf(c.imageBytes, f) : NetBytes()));
      ASSERT_EQ(game.host.spectators.size(), 1u) << f;
    }
    EXPECT_EQ(game.host.spectators[0].queue.size(), size_t(c.keptFrames));
    EXPECT_EQ(game.host.spectators[0].backlog, size_t(c.keptFrames) * MessageBytes(c.imageBytes));
    // The next frame finds the limit: the spectator goes without a word and
    // the host's frame still counts.
    ASSERT_TRUE(game.HostFrame(0, c.imageBytes ? ImageOf(c.imageBytes, 0) : NetBytes()));
    EXPECT_TRUE(game.host.spectators.empty());
    EXPECT_EQ(game.host.spectatorCount.load(), 0);
    EXPECT_TRUE(game.scope.net.IsClosed(game.hostEnd));
    EXPECT_EQ(game.host.frameNumber, c.keptFrames + 1);
  }
}

}  // namespace
