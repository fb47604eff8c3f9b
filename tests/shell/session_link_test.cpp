// The session link's side of the direct link: the frame log of a direct-link
// game (each exchanged pair written once the machine has run its frame, the
// merged pads as its word, made anew by each game and ended with the link),
// over fake sockets with a scripted host.
#include "shell/session_link.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/memory_map.h"
#include "netplay/net_socket.h"
#include "netplay/netplay_frame_log.h"
#include "netplay/netplay_session.h"
#include "tests/core/machine_fixture.h"
#include "tests/netplay/log_lines.h"
#include "tests/netplay/fake_net.h"
#include "tests/netplay/link_events.h"

namespace {

std::vector<uint8_t> Block(uint32_t pads) {
  DirectLinkBlock b;
  b.pads = pads;
  std::vector<uint8_t> out(8);
  EncodeDirectLinkBlock(b, out.data());
  return out;
}

// This side joins a scripted host with latency 0.
class DirectLinkLogTest : public MachineTest {
 protected:
  qxtest::FakeNetScope fake;
  NetplaySession session;
  NetSocket socket{session};
  SessionLink link{session, &socket};
  qxtest::RecordingLinkEvents events;
  int mainWindow = 0, statusWindow = 0;
  SocketHandle hostTcp = kNoSocket;
  uint16_t port = 6000;
  std::string path;

  void SetUp() override {
    MachineTest::SetUp();
    Build("qx_link_log.nes", LoopingInes(1, 1));
    path = TestTempDir() + "qx_link_log_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    ASSERT_TRUE(socket.Init(&mainWindow));
    socket.SetEvents(&events);
    socket.SetStatusWindow(&statusWindow);
  }
  void TearDown() override {
    socket.Close();
    std::remove(path.c_str());
    MachineTest::TearDown();
  }

  void JoinHost() {
    port++;
    const SocketHandle listener = fake.net.OpenTcp();
    fake.net.BindListen(listener, 0, port, 1);
    const SocketHandle udp = fake.net.OpenUdp();
    fake.net.BindUdp(udp, 0, port);
    ASSERT_TRUE(socket.Open(false, "127.0.0.1", port));
    socket.OnSocketEvent(events.WatchedFor(kLinkWatchConnect), kLinkWatchConnect, 0);
    ASSERT_TRUE(socket.IsConnected());
    hostTcp = fake.net.Accept(listener);
    ASSERT_NE(hostTcp, kNoSocket);
    socket.SetLatency(0);
  }
  void HostSends(const std::vector<uint8_t>& bytes) {
    fake.net.Send(hostTcp, bytes.data(), uint32_t(bytes.size()));
  }
  // One frame: the host's block, the exchange, then the machine "runs" it
  // (the first RAM byte tells the frames apart).
  void Frame(int frame, uint32_t ownPads, uint32_t hostPads) {
    HostSends(Block(hostPads));
    std::vector<uint8_t> mine = Block(ownPads), theirs(8);
    ASSERT_EQ(link.DirectLinkExchange(mine.data(), theirs.data(), nes.get()), 0) << frame;
    MemoryMap::ram[0] = uint8_t(frame);
  }
};

TEST_F(DirectLinkLogTest, EveryExchangedFrameOnceTheMachineHasRunIt) {
  link.SetFrameLogPath(path);
  JoinHost();
  HostSends(Block(0));
  ASSERT_EQ(link.DirectLinkSynchronize(), 0);
  // Each side sends its own two pads; the joiner's are players 2 and 4, the
  // host's 1 and 3. Each pair comes back one frame later (latency 0), after
  // the zero blocks of the start.
  std::vector<std::string> want;
  for (int f = 0; f < 5; f++) {
    Frame(f, 0x5510u + f, 0x3344u);
    const uint32_t word = f == 0 ? 0 : 0x55330044u | uint32_t(0x10 + f - 1) << 8;
    want.push_back(FrameLogLine(f, word, *nes, false));
  }
  // The last frame is written at the next exchange, which never comes.
  want.pop_back();
  link.CloseDirectLink();

  const std::vector<std::string> lines = qxtest::ReadLogLines(path);
  ASSERT_EQ(lines.size(), want.size() + 2) << "start, four frames, end";
  EXPECT_EQ(lines.front(), "start: index 1 frame 0");
  for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(lines[i + 1], want[i]);
  EXPECT_EQ(lines.back(), "end: link closed");
}

TEST_F(DirectLinkLogTest, ANewGameStartsItsLogAnewFromFrameZero) {
  link.SetFrameLogPath(path);
  JoinHost();
  HostSends(Block(0));
  ASSERT_EQ(link.DirectLinkSynchronize(), 0);
  for (int f = 0; f < 3; f++) Frame(f, 0, 0);
  // The main window closed the link itself; the next game ends the log and
  // makes it again.
  socket.Close();
  JoinHost();
  HostSends(Block(0));
  ASSERT_EQ(link.DirectLinkSynchronize(), 0);
  for (int f = 0; f < 3; f++) Frame(f, 0, 0);
  link.CloseDirectLink();
  const std::vector<std::string> lines = qxtest::ReadLogLines(path);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "start: index 1 frame 0");
  EXPECT_EQ(lines[1].rfind("frame 0 ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[3], "end: link closed");
}

// The main window closed the game's link and opened a new one before the
// game's end reached the link: that end closes the game's log, and nothing
// of the new link.
TEST_F(DirectLinkLogTest, AGameThatEndsLateLeavesTheNextLinkOpen) {
  link.SetFrameLogPath(path);
  JoinHost();
  HostSends(Block(0));
  ASSERT_EQ(link.DirectLinkSynchronize(), 0);
  for (int f = 0; f < 3; f++) Frame(f, 0, 0);
  socket.Close();
  JoinHost();
  link.CloseDirectLink();
  EXPECT_TRUE(socket.IsConnected());
  EXPECT_TRUE(link.IsLinkBusy());
  const std::vector<std::string> lines = qxtest::ReadLogLines(path);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "end: link closed");
}

TEST_F(DirectLinkLogTest, WithoutAPathOrAFileTheLinkPlaysOn) {
  for (const std::string& where : {std::string(), TestTempDir() + "no-such-folder/link.log"}) {
    SCOPED_TRACE(where);
    link.SetFrameLogPath(where);
    JoinHost();
    HostSends(Block(0));
    ASSERT_EQ(link.DirectLinkSynchronize(), 0);
    for (int f = 0; f < 3; f++) Frame(f, 0, 0);
    link.CloseDirectLink();
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f) std::fclose(f);
}

}  // namespace
