// The per-frame netplay log: its lines, a confirmed frame written once the
// machine has run it, the state checksum every 600th frame, and files that
// cannot be written.
#include "netplay/netplay_frame_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/memory_map.h"
#include "tests/core/machine_fixture.h"
#include "tests/netplay/log_lines.h"

namespace {

class FrameLogTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Build("qx_frame_log.nes", LoopingInes(1, 1));
    path = TestTempDir() + "qx_frame_log_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
  }
  void TearDown() override {
    std::remove(path.c_str());
    MachineTest::TearDown();
  }
  std::string path;
};

TEST_F(FrameLogTest, LinesOfAGame) {
  NetplayFrameLog log;
  ASSERT_TRUE(log.Open(path, false));
  log.Start(1, 0);
  EXPECT_EQ(log.WriteConfirmed(*nes), -1) << "nothing confirmed yet";

  // The line shows the machine as it is when written, after the frame ran.
  log.Confirmed(0, 0x0201, {});
  MemoryMap::ram[5] = 0x77;
  const std::string ran = FrameLogLine(0, 0x0201, *nes, false);
  EXPECT_EQ(log.WriteConfirmed(*nes), 0);
  EXPECT_EQ(log.WriteConfirmed(*nes), -1) << "a frame is written once";
  MemoryMap::ram[5] = 0x78;
  log.Confirmed(1, 0xA5, {"Ann: hello there", "Bob: hi"});
  const std::string second = FrameLogLine(1, 0xA5, *nes, false);
  EXPECT_EQ(log.WriteConfirmed(*nes), 1);
  log.Confirmed(2, 0, {});
  log.ForgetConfirmed();
  EXPECT_EQ(log.WriteConfirmed(*nes), -1);
  log.WriteLine("ahead 1 3");
  log.End("frames 2");
  EXPECT_FALSE(log.IsOpen());

  EXPECT_NE(ran, second) << "the RAM checksum follows the machine";
  EXPECT_TRUE(std::regex_match(ran, std::regex("frame 0 word 00000201 ram [0-9a-f]{8} cart "
                                               "[0-9a-f]{8} nt [0-9a-f]{8} pal [0-9a-f]{8}")))
      << ran;
  const std::vector<std::string> expected = {
      "start: index 1 frame 0", ran, second + " chat=[Ann: hello there] chat=[Bob: hi]",
      "ahead 1 3", "end: frames 2"};
  EXPECT_EQ(qxtest::ReadLogLines(path), expected);
}

TEST_F(FrameLogTest, EverySixHundredthFrameChecksTheWholeState) {
  NetplayFrameLog log;
  ASSERT_TRUE(log.Open(path, false));
  const struct {
    int frame;
    bool state;
  } cases[] = {{0, false}, {598, false}, {599, true}, {600, false}, {1199, true}};
  for (const auto& c : cases) log.Write(c.frame, 0, *nes, {});
  log.End("x");
  const std::vector<std::string> lines = qxtest::ReadLogLines(path);
  ASSERT_EQ(lines.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); i++)
    EXPECT_EQ(lines[i].find(" state ") != std::string::npos, cases[i].state) << lines[i];
}

// A reader that follows the file sees each line at once when asked for,
// otherwise once the log ends.
TEST_F(FrameLogTest, LinesReachTheFileAtOnceOrAtTheEnd) {
  for (bool eachLine : {true, false}) {
    NetplayFrameLog log;
    ASSERT_TRUE(log.Open(path, eachLine));
    log.Start(0, 0);
    log.Write(0, 0, *nes, {});
    EXPECT_EQ(qxtest::ReadLogLines(path).size(), eachLine ? 2u : 0u);
    log.End("x");
    EXPECT_EQ(qxtest::ReadLogLines(path).size(), 3u);
  }
}

TEST_F(FrameLogTest, AFileThatCannotBeWrittenIsNoFault) {
  NetplayFrameLog missing;
  EXPECT_FALSE(missing.Open(TestTempDir() + "no-such-folder/x/frames.log", false));
  EXPECT_FALSE(missing.IsOpen());
  missing.Start(0, 0);
  missing.Confirmed(0, 0, {});
  EXPECT_EQ(missing.WriteConfirmed(*nes), 0);
  missing.End("x");
#ifndef _WIN32
  // A full disk: the first failed line silences the log.
  NetplayFrameLog full;
  ASSERT_TRUE(full.Open("/dev/full", true));
  EXPECT_FALSE(full.Failed());
  full.Start(0, 0);
  EXPECT_TRUE(full.Failed());
  full.Write(0, 0, *nes, {});
  full.End("x");
  EXPECT_FALSE(full.IsOpen());
#endif
}

}  // namespace
