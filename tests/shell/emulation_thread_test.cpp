// The emulation thread with a real machine and fake renderer, input, sound,
// clock, main window and link. The fake clock advances by what the thread
// sleeps, so passes follow the pacing exactly but run as fast as the host.

#include "shell/emulation_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/app_paths.h"
#include "base/config.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "base/paths.h"
#include "core/apu.h"
#include "core/expad.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "mappers/mapper.h"
#include "media/frame_sound.h"
#include "media/screen_text.h"
#include "media/wave_writer.h"
#include "tests/base/replace_refused.h"
#include "tests/core/test_images.h"
#include "tests/shell/emulation_fakes.h"

#include <dirent.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using namespace qxtest;

class FakeLink : public LinkPort {
 public:
  explicit FakeLink(EventLog* log) : log_(log) {}
  int NetplayState() override { return netplayState; }
  bool IsLinkBusy() override { return busy; }
  void RaiseStopRequest() override { log_->Add("stop request"); }
  void CloseDirectLink() override {
    log_->Add("link closed");
    busy = false;
  }
  void PushDisplayLine(const char* text) override {
    std::lock_guard<std::mutex> hold(lock_);
    displayLines.push_back(text);
  }
  void TakeFrameChat(std::vector<std::string>& lines) override {
    std::lock_guard<std::mutex> hold(lock_);
    lines.swap(frameChat);
  }
  void QueueFrameChat(const std::string& line) {
    std::lock_guard<std::mutex> hold(lock_);
    frameChat.push_back(line);
  }
  size_t FrameChatWaiting() {
    std::lock_guard<std::mutex> hold(lock_);
    return frameChat.size();
  }
  std::vector<std::string> DisplayLines() {
    std::lock_guard<std::mutex> hold(lock_);
    return displayLines;
  }
  // The direct link's other side, scripted: the blocks it answers with (zero
  // blocks once they run out), where it stands, whether it fails.
  int DirectLinkSynchronize() override {
    log_->Add("synchronize");
    return 0;
  }
  int DirectLinkExchange(uint8_t local[8], uint8_t peer[8], NES*) override {
    std::lock_guard<std::mutex> hold(lock);
    if (exchangeFails) return -1;
    sent.emplace_back(local, local + 8);
    std::memset(peer, 0, 8);
    if (!peerBlocks.empty()) {
      std::memcpy(peer, peerBlocks.front().data(), 8);
      peerBlocks.erase(peerBlocks.begin());
    }
    return 0;
  }
  bool DirectLinkReceive() override { return !receiveFails; }
  int DirectLinkSyncState() override { return syncState; }
  bool DirectLinkHost() override { return true; }
  std::string NetStateFile(NES&) override { return stateFile; }
  std::atomic<int> netplayState{0};
  std::atomic<bool> busy{false};
  std::atomic<int> syncState{0};
  std::atomic<bool> exchangeFails{false};
  std::atomic<bool> receiveFails{false};
  std::mutex lock;
  std::vector<std::vector<uint8_t>> sent, peerBlocks;
  std::string stateFile;

 private:
  EventLog* log_;
  std::mutex lock_;
  std::vector<std::string> frameChat;
  std::vector<std::string> displayLines;
};

// An endless loop at $8000; the machine runs frames touching nothing.
std::vector<uint8_t> LoopImage() { return LoopingInes(1, 1); }

// A jam opcode at the reset address: the first frame throws.
std::vector<uint8_t> JamImage() {
  std::vector<uint8_t> img = LoopImage();
  img[16] = 0x02;
  return img;
}

// The files of a folder whose names begin with `prefix`.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class EmulationThreadTest : public ::testing::Test {
 protected:
  EmulationThreadTest() : sound(&log), link(&log) {}

  void SetUp() override {
    saved = std::make_unique<Config>(config);
    config.emulation.IllegalOp = 0;
    config.emulation.AutoFrameSkip = 1;
    config.graphics.FPSDisp = 0;
    EmulationHost host;
    host.video = &video;
    host.input = &input;
    host.sound = &sound;
    host.recorder = &recorder;
    host.clock = &clock;
    host.window = &window;
    host.link = &link;
    host.shortcuts = &shortcuts;
    thread.SetHost(host);
  }
  void TearDown() override {
    thread.Stop();
    nes.reset();
    if (!imagePath.empty()) std::remove(imagePath.c_str());
    config = *saved;
  }

  NES* Machine(const std::string& name, const std::vector<uint8_t>& image) {
    imagePath = WriteTempFile(name, image);
    nes = std::make_unique<NES>(imagePath.c_str(), true);
    video.machine = nes.get();
    return nes.get();
  }
  // CTest runs the cases in parallel processes: each writes its own image.
  std::string ImageName(const char* kind) {
    return std::string("qx_thread_") + kind + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".nes";
  }
  void StartLoop() {
    ASSERT_EQ(thread.Start(&windowToken, Machine(ImageName("loop"), LoopImage())), 1);
  }
  // Starts a direct-link game whose state file is `file`.
  void StartLinkGame(const std::string& file) {
    thread.Pause();
    link.stateFile = file;
    link.busy = true;
    thread.SendCode(kEmuDirectLinkStart);
    thread.Resume();
  }
  // Lets the thread run a few more passes.
  void Passes(int n) {
    const int target = video.renders + n;
    ASSERT_TRUE(WaitFor([&] { return video.renders >= target; }));
  }

  EventLog log;
  FakeVideo video;
  FakeInput input;
  FakeSound sound;
  WaveWriter recorder;
  FastClock clock;
  FakeWindow window;
  FakeLink link;
  FakeShortcuts shortcuts;
  EmulationThread thread;
  std::unique_ptr<NES> nes;
  std::unique_ptr<Config> saved;
  std::string imagePath;
  int windowToken = 0;
};

TEST_F(EmulationThreadTest, StartRunsFramesAndStopEndsTheThread) {
  EXPECT_EQ(thread.State(), kEmuStateNone);
  StartLoop();
  EXPECT_EQ(thread.State(), kEmuStateRunning);
  EXPECT_TRUE(thread.Exists());
  EXPECT_EQ(thread.Machine(), nes.get());
  EXPECT_EQ(thread.Window(), &windowToken);
  ASSERT_EQ(video.MessageCount(), 1u);
  EXPECT_EQ(video.LastMessage(), "Emulation start.");
  EXPECT_EQ(sound.starts, 1);

  Passes(5);
  EXPECT_GT(video.cycles, 0u) << "frames ran";
  EXPECT_GT(sound.blocks, 0) << "sound streamed";
  EXPECT_GT(input.polls, 0);
  EXPECT_EQ(video.Info(), "(none)") << "FPSDisp off clears the text";

  thread.Pause();
  EXPECT_EQ(nes->ppu->screenBuffer, video.screen) << "the PPU draws into the renderer";
  EXPECT_EQ(nes->ppu->lineAttributes, video.attributes);
  thread.Resume();

  thread.Stop();
  EXPECT_EQ(thread.State(), kEmuStateNone);
  EXPECT_FALSE(thread.Exists());
  EXPECT_EQ(sound.stops, 1);
  EXPECT_EQ(window.count, 0);
  const int renders = video.renders;
  thread.SendCode(kEmuShowMessage);  // nothing without a thread
  thread.Stop();                     // a second stop does nothing
  EXPECT_EQ(video.renders, renders);

  // A new thread after the old one ended.
  ASSERT_EQ(thread.Start(nullptr, nes.get()), 1);
  Passes(2);
  EXPECT_EQ(sound.starts, 2);
}

TEST_F(EmulationThreadTest, CommandsReachTheMachineAndAreAcknowledged) {
  StartLoop();
  struct Case {
    int code;
    int value;
    const char* message;  // null: nothing shown
  } cases[] = {
      {kEmuThrottle, 0, "Throttle ON."},
      {kEmuThrottle, 0, "Throttle OFF."},
      {kEmuFrameSkipUp, 0, "FrameSkip 1"},
      {kEmuFrameSkipUp, 0, "FrameSkip 2"},
      {kEmuFrameSkipDown, 0, "FrameSkip 1"},
      {kEmuFrameSkipDown, 0, "FrameSkip Auto."},
      {kEmuFrameSkipDown, 0, "FrameSkip Auto."},
      {kEmuFrameSkipUp, 0, "FrameSkip 1"},
      {kEmuFrameSkipAuto, 0, "FrameSkip Auto."},
      {kEmuSoundChannel, 3, "Triangle  Mute."},
      {kEmuSoundChannel, 3, "Triangle  Enable."},
      {kEmuSoundChannel, 1, "Rectangle 1 Mute."},
      {kEmuSoundChannel, 1, "Rectangle 1 Enable."},
      {kEmuSoundChannel, 0, "Master  Mute."},
      {kEmuSoundChannel, 0, "Master  Enable."},
      {kEmuSoundChannel, 99, nullptr},  // no such channel
      {kEmuDisk, 0, nullptr},           // a cartridge has no disk
      {kEmuDisk, 2, nullptr},
      {kEmuStopAutoMovie, 0, nullptr},
      {kEmuMovieStop, 0, nullptr},
      {kEmuSoftReset, 0, "Software reset."},
      {kEmuHardReset, 0, "Hardware reset."},
      {kEmuNetplayStarted, 0, "P2P. Delay: 0 fr."},
      {kEmuNetplayEnd, 0, nullptr},
      {99, 0, nullptr},  // unknown codes are acknowledged and ignored
      {-7, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const size_t before = video.MessageCount();
    thread.SendCodeValue(c.code, c.value);
    if (c.message) {
      ASSERT_EQ(video.MessageCount(), before + 1);
      EXPECT_EQ(video.LastMessage(), c.message);
    } else {
      EXPECT_EQ(video.MessageCount(), before);
    }
  }

  thread.SendCommand(kEmuShowMessage, "Hello there.", -1);
  EXPECT_EQ(video.LastMessage(), "Hello there.");
  thread.SendCodeValue(kEmuDialogMode, 1);
  EXPECT_EQ(video.dialogMode, 1);
  thread.SendCodeValue(kEmuDialogMode, 0);
  EXPECT_EQ(video.dialogMode, 0);

  thread.SendCodeValue(kEmuExpansion, kExpPaddle);
  thread.SendCodeValue(kEmuTurboFileBank, 2);
  thread.Pause();
  EXPECT_EQ(nes->pad->expansionType, kExpPaddle);
  EXPECT_EQ(nes->turboFileBank, 2);
  EXPECT_EQ(thread.State(), kEmuStatePaused);

  // A hard reset clears the console's RAM, a soft one keeps it.
  nes->WriteBus(0x0010, 0x5A);
  thread.Resume();
  thread.SendCode(kEmuSoftReset);
  thread.Pause();
  EXPECT_EQ(nes->ReadBus(0x0010), 0x5A);
  thread.Resume();
  thread.SendCode(kEmuHardReset);
  thread.Pause();
  EXPECT_EQ(nes->ReadBus(0x0010), 0x00);
  EXPECT_EQ(window.count, 0);
}

// A two-sided disk whose BIOS turns the drive's transfers on and waits: the
// lamp and the disk-access pacing follow the drive, and the disk commands
// change sides with their messages.
TEST_F(EmulationThreadTest, DiskCommandsChangeSidesAndTheDriveLightsTheLamp) {
  std::vector<uint8_t> bios(8192, 0xEA);
  const uint8_t code[] = {0xA9, 0x80, 0x8D, 0x25, 0x40,  // lda #$80, sta $4025
                          0x4C, 0x05, 0xE0,              // jmp $E005
                          0x40};                         // rti
  std::memcpy(bios.data(), code, sizeof code);
  const uint8_t vectors[] = {0x08, 0xE0, 0x00, 0xE0, 0x08, 0xE0};
  std::memcpy(&bios[0x1FFA], vectors, sizeof vectors);
  const std::string folder = TestTempDir();
  const std::string biosPath = WriteTempFile("DISKSYS.ROM", bios);
  const std::string previousFolder = GetProgramFolder();
  SetProgramFolder(folder.c_str());
  std::vector<uint8_t> disk = {'F', 'D', 'S', 0x1A, 2};
  disk.resize(16 + 2 * 65500, 0);
  config.graphics.DiskAccessLamp = 1;
  config.emulation.DiskThrottle = 1;
  NES* machine = Machine(ImageName("disk"), disk);
  SetProgramFolder(previousFolder.c_str());
  std::remove(biosPath.c_str());
  ASSERT_EQ(thread.Start(&windowToken, machine), 1);
  Passes(6);
  EXPECT_TRUE(video.lamp);
  auto side = [&] {
    thread.Pause();
    MapperStateBlock block;
    SaveMapperState(*machine->mapper, block);
    const int access = machine->diskAccess;
    thread.Resume();
    EXPECT_EQ(access, 1);
    return block.bytes[41];
  };
  EXPECT_EQ(side(), 0);

  const struct {
    int value;
    const char* message;
    int side;
  } cases[] = {
      {2, "Change Disk1 SideB.", 1}, {0, "Disk Eject.", 0xFF},  {3, nullptr, 0xFF},
      {9, nullptr, 0xFF},            {0x101, "Change Disk1 SideA.", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const size_t before = video.MessageCount();
    thread.SendCodeValue(kEmuDisk, c.value);
    if (c.message) {
      ASSERT_EQ(video.MessageCount(), before + 1);
      EXPECT_EQ(video.LastMessage(), c.message);
    } else {
      EXPECT_EQ(video.MessageCount(), before);
    }
    EXPECT_EQ(side(), c.side);
  }
  thread.Stop();
  std::remove(imagePath.c_str());
  config.graphics.DiskAccessLamp = 0;
  StartLoop();
  Passes(3);
  EXPECT_FALSE(video.lamp);
}

TEST_F(EmulationThreadTest, FrameSkipStopsAtTwenty) {
  StartLoop();
  for (int i = 0; i < 25; i++) thread.SendCode(kEmuFrameSkipUp);
  EXPECT_EQ(video.LastMessage(), "FrameSkip 20");
  Passes(3);  // 21 frames per pass
  thread.SendCode(kEmuFrameSkipDown);
  EXPECT_EQ(video.LastMessage(), "FrameSkip 19");
}

TEST_F(EmulationThreadTest, ResetIsRefusedDuringMoviePlayback) {
  StartLoop();
  thread.Pause();
  nes->moviePlay = 1;
  nes->WriteBus(0x0010, 0x77);
  thread.Resume();
  const size_t before = video.MessageCount();
  thread.SendCode(kEmuHardReset);
  thread.SendCode(kEmuSoftReset);
  EXPECT_EQ(video.MessageCount(), before);
  thread.Pause();
  EXPECT_EQ(nes->ReadBus(0x0010), 0x77);
  nes->moviePlay = 0;
}

// Save and load through the mailbox: the file appears, the machine goes
// back to it, and a refused file says why.
TEST_F(EmulationThreadTest, StateCommandsSaveAndLoad) {
  LoadBuiltInMessageTexts();
  StartLoop();
  const std::string path = TestTempDir() + "qx_thread_state.st3";
  std::remove(path.c_str());
  thread.SendCommand(kEmuStateLoad, path.c_str(), 3);  // never saved: nothing
  EXPECT_EQ(video.LastMessage(), "Emulation start.");

  thread.SendCommand(kEmuStateSave, path.c_str(), 3);
  EXPECT_EQ(video.LastMessage(), "State Save #3");
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  thread.Pause();
  nes->WriteBus(0x0010, 0x5A);
  thread.Resume();
  thread.SendCommand(kEmuStateLoad, path.c_str(), 3);
  EXPECT_EQ(video.LastMessage(), "State Load #3");
  thread.Pause();
  EXPECT_EQ(nes->ReadBus(0x0010), 0x00);
  nes->WriteBus(0x0010, 0x5A);
  thread.Resume();

  thread.SendCommand(kEmuStateSave, path.c_str(), -1);
  EXPECT_EQ(video.LastMessage(), "State Save.");
  thread.SendCommand(kEmuStateLoad, path.c_str(), -1);
  EXPECT_EQ(video.LastMessage(), "State Load.");

  const std::string damaged = WriteTempFile("qx_thread_state.st4", {'Q', 'u', 'e', 'n', 'a', 't', 'r', 'i',
                                                                      'x', ' ', 'S', 'X', 0, 0, 0, 2});
  thread.Pause();
  nes->WriteBus(0x0010, 0x66);
  thread.Resume();
  thread.SendCommand(kEmuStateLoad, damaged.c_str(), 4);
  EXPECT_EQ(video.LastMessage(), BuiltInMessageText(kMsgUnsupportedFormat));
  thread.Pause();
  EXPECT_EQ(nes->ReadBus(0x0010), 0x66);
  thread.Resume();

  // A slot that is there but cannot be opened is no empty slot: it says so.
  // (Windows opens no folder as a file; a link to itself opens nowhere.)
  const std::string loop = TestTempDir() + "qx_thread_state_loop.st6";
  std::filesystem::remove_all(loop);
#ifdef _WIN32
  ASSERT_TRUE(CreateFolder(loop));
#else
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
#endif
  thread.SendCommand(kEmuStateLoad, loop.c_str(), 6);
  EXPECT_NE(video.LastMessage().find(BuiltInMessageText(kMsgReadFailed)), std::string::npos)
      << video.LastMessage();
  // The file's own name, or as much of its end as the picture's line holds.
  EXPECT_NE(video.LastMessage().find(" ..._state_loop.st6"), std::string::npos)
      << video.LastMessage();
  std::filesystem::remove_all(loop);

  // A state that cannot be written is said on the screen, naming the file
  // in a line that fits the picture; the old slot stays whole and the game
  // goes on. (The native build takes a backslash for a separator too.)
  std::string before;
  ASSERT_TRUE(ReadWholeFile(path, before, 1 << 20));
  const std::string deep = "qx_thread_a_folder_with_a_long_name\\and_one_more_level_below_it";
  std::filesystem::create_directories(PlatformPath(TestTempDir() + deep));
  const std::string written = std::string(BuiltInMessageText(kMsgWriteFailed)) + " ";
  struct Case {
    std::string file;
    int failingWrite;
    std::string says;
  };
  const Case cases[] = {
      {TestTempDir() + "no_such_folder/qx.st5", 0, "Cannot open the file: qx.st5"},
      {path, 1, written + "...read_state.st3"},
      {TestTempDir() + deep + "\\quick.st5", 1, written + "quick.st5"},
  };
  for (const Case& c : cases) {
    FailNthFileWrite(c.failingWrite);
    thread.SendCommand(kEmuStateSave, c.file.c_str(), 5);
    FailNthFileWrite(0);
    EXPECT_EQ(video.LastMessage(), c.says);
    EXPECT_EQ(window.count, 0) << "the game was stopped";
    EXPECT_EQ(thread.State(), kEmuStateRunning);
    Passes(2);
    std::string after;
    ASSERT_TRUE(ReadWholeFile(path, after, 1 << 20));
    EXPECT_EQ(after, before) << c.file;
  }
  std::remove(path.c_str());
  std::filesystem::remove_all(TestTempDir() + "qx_thread_a_folder_with_a_long_name");
  std::remove(damaged.c_str());
}

// Record, stop, play and append through the mailbox: the file appears and
// grows, the machine plays it, and the main window hears of the chat lines.
TEST_F(EmulationThreadTest, MovieCommandsRecordPlayAndAppend) {
  LoadBuiltInMessageTexts();
  config.movie.ResetRec = 0;
  config.movie.AutoOffline = 0;
  StartLoop();
  const std::string path = TestTempDir() + "qx_thread_movie.qmv";
  std::remove(path.c_str());
  thread.SendCommand(kEmuMovieRecord, path.c_str(), -1);
  EXPECT_EQ(video.LastMessage(), "Movie record.");
  Passes(3);
  thread.SendCode(kEmuMovieStop);
  EXPECT_EQ(video.LastMessage(), "Movie stop.");
  thread.Pause();
  EXPECT_EQ(nes->movieRecord, 0);
  const uint32_t frames = [&] {
    uint32_t n = 0;
    nes->QueryMovieHeader(nullptr, nullptr, &n, nullptr);
    return n;
  }();
  EXPECT_GT(frames, 2u);
  thread.Resume();

  thread.SendCommand(kEmuMoviePlay, path.c_str(), -1);
  EXPECT_EQ(video.LastMessage(), "Movie replay.");
  thread.Pause();
  EXPECT_EQ(nes->moviePlay, 1);
  thread.Resume();
  thread.SendCommand(kEmuMovieAppend, path.c_str(), -1);
  EXPECT_EQ(video.LastMessage(), "Movie append record.");
  thread.Pause();
  EXPECT_EQ(nes->movieRecord, 1);
  EXPECT_GE(nes->movieFrame, int(frames));  // frames may have run since
  thread.Resume();
  Passes(2);
  thread.SendCode(kEmuMovieStop);
  thread.Pause();
  uint32_t more = 0;
  nes->QueryMovieHeader(nullptr, nullptr, &more, nullptr);
  EXPECT_GT(more, frames);
  // Record, stop, play (not read-only), append, stop.
  EXPECT_EQ(window.ChatLinesReady(), (std::vector<int>{0, 0, 0, 0, 0}));
  thread.Resume();

  // A file the player chose that is no movie says why on the screen.
  thread.SendCommand(kEmuMoviePlay, (path + ".none").c_str(), -1);  // nothing there
  EXPECT_EQ(video.LastMessage(), "Cannot open the file: ..._movie.qmv.none");
  const std::string empty =
      WriteTempFile("qx_thread_movie_empty.qmv", std::vector<uint8_t>(64, 'x'));
  thread.SendCommand(kEmuMoviePlay, empty.c_str(), -1);
  EXPECT_EQ(video.LastMessage(), "This file is not a movie.");
  thread.SendCommand(kEmuMovieAppend, empty.c_str(), -1);
  EXPECT_EQ(video.LastMessage(), "This file is not a movie.");
  std::remove(empty.c_str());

  // A recording that cannot be put in place is said; the old movie stays
  // whole and the game goes on.
  std::string before;
  ASSERT_TRUE(ReadWholeFile(path, before, 1 << 22));
  thread.SendCommand(kEmuMovieRecord, path.c_str(), -1);
  Passes(2);
  FailNthFileWrite(1);
  thread.SendCode(kEmuMovieStop);
  FailNthFileWrite(0);
  EXPECT_EQ(video.LastMessage(), std::string(BuiltInMessageText(kMsgWriteFailed)) + " ...read_movie.qmv");
  EXPECT_EQ(window.count, 0);
  Passes(2);
  std::string after;
  ASSERT_TRUE(ReadWholeFile(path, after, 1 << 22));
  EXPECT_EQ(after, before);
  EXPECT_FALSE(ReadWholeFile(path + ".tmp", after, 1 << 22)) << "the recording is dropped";
  std::remove(path.c_str());
}

// Movie > Record or Append where the movie cannot be written (no folder, a
// full disk, a name that is no plain file) says so with the file's name; the
// old movie stays whole, nothing is left beside it and the game goes on. So
// does a recording whose frames can no longer be written.
TEST_F(EmulationThreadTest, AMovieThatCannotBeWrittenIsSaidAndTheGameGoesOn) {
  LoadBuiltInMessageTexts();
  config.movie.ResetRec = 0;  // the start state is written at once
  StartLoop();
  const std::string folder = TestTempDir();
  const std::string path = folder + "qx_thread_unwritable.qmv";
  const std::string written = std::string(BuiltInMessageText(kMsgWriteFailed)) + " ";
  std::remove(path.c_str());
  thread.SendCommand(kEmuMovieRecord, path.c_str(), -1);
  Passes(2);
  thread.SendCode(kEmuMovieStop);
  std::string old;
  ASSERT_TRUE(ReadWholeFile(path, old, 1 << 22));
  ASSERT_FALSE(old.empty());
  const std::string missing = folder + "qx_no_such_folder_movie/m.qmv";
  const std::string link = folder + "qx_thread_unwritable_link.qmv";
  std::filesystem::remove(link);
#ifndef _WIN32
  // A link is written through to its file: one that leads nowhere is no file.
  ASSERT_EQ(symlink((folder + "qx_no_such_movie.qmv").c_str(), link.c_str()), 0);
#endif

  enum Fault { kNone, kFailingWrite, kFileSizeLimit };
  struct Case {
    const char* name;
    int code;
    std::string file;
    Fault fault;
    std::string says;
  };
  std::vector<Case> cases = {
      {"record, no folder", kEmuMovieRecord, missing, kNone, "Cannot open the file: m.qmv"},
      {"append, no folder", kEmuMovieAppend, missing, kNone, "Cannot open the file: m.qmv"},
      {"append, full disk", kEmuMovieAppend, path, kFailingWrite, written + "...unwritable.qmv"},
  };
#ifndef _WIN32
  cases.push_back({"record, full disk", kEmuMovieRecord, path, kFileSizeLimit,
                   written + "...unwritable.qmv"});
  cases.push_back({"record, a link", kEmuMovieRecord, link, kNone, written + "...table_link.qmv"});
  cases.push_back({"append, a link", kEmuMovieAppend, link, kNone, written + "...table_link.qmv"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifndef _WIN32
    // Writes past 1 KB fail as on a full disk.
    std::optional<FileSizeLimit> limit;
    if (c.fault == kFileSizeLimit) {
      limit.emplace(1024);
      ASSERT_TRUE(limit->ok());
    }
#endif
    if (c.fault == kFailingWrite) FailNthFileWrite(1);
    thread.SendCommand(c.code, c.file.c_str(), -1);
    FailNthFileWrite(0);
#ifndef _WIN32
    limit.reset();
#endif
    EXPECT_EQ(video.LastMessage(), c.says);
    EXPECT_EQ(window.count, 0) << "the game was stopped";
    EXPECT_EQ(thread.State(), kEmuStateRunning);
    Passes(2);
    thread.Pause();
    EXPECT_EQ(nes->movieRecord, 0);
    thread.Resume();
    std::string after;
    ASSERT_TRUE(ReadWholeFile(path, after, 1 << 22));
    EXPECT_EQ(after, old);
    EXPECT_EQ(FilesStartingWith(folder, "qx_thread_unwritable"),
              (std::vector<std::string>{"qx_thread_unwritable.qmv"
#ifndef _WIN32
                                        ,
                                        "qx_thread_unwritable_link.qmv"
#endif
              }));
  }

  // A recording whose frames cannot be written any more (its file now only
  // takes reads) stops, says so, and the game goes on.
  thread.SendCommand(kEmuMovieRecord, path.c_str(), -1);
  ASSERT_EQ(video.LastMessage(), "Movie record.");
  Passes(2);
  thread.Pause();
  ASSERT_EQ(nes->movieRecord, 1);
  std::fclose(nes->movieFile);
  nes->movieFile = std::fopen(nes->movieTemp.c_str(), "rb");
  ASSERT_NE(nes->movieFile, nullptr);
  thread.Resume();
  ASSERT_TRUE(WaitFor([&] { return video.LastMessage() == written + "...unwritable.qmv"; }))
      << video.LastMessage();
  EXPECT_EQ(window.count, 0) << "the game was stopped";
  Passes(2);
  thread.Pause();
  EXPECT_EQ(nes->movieRecord, 0);
  thread.Resume();
  std::string after;
  ASSERT_TRUE(ReadWholeFile(path, after, 1 << 22));
  EXPECT_EQ(after, old);
  std::remove(path.c_str());
  std::filesystem::remove(link);
}

// Automatic movies: the frame step starts one, command 17 stops it, and a
// player who stops one (command 27) is not given another.
TEST_F(EmulationThreadTest, AutomaticMovieFollowsTheFrameSteps) {
  const std::string program = TestTempDir() + "qx_thread_auto/";
  ASSERT_TRUE(CreateFolder(program));
  const std::string oldProgram = GetProgramFolder();
  ASSERT_TRUE(SetProgramFolder(program.c_str()));
  config.path.MoviePathUse = 0;
  config.movie.AutoOffline = 1;
  StartLoop();
  Passes(2);
  thread.Pause();
  EXPECT_EQ(nes->movieRecord, 1);
  EXPECT_EQ(nes->autoMovie, 1);
  thread.Resume();
  thread.SendCode(kEmuStopAutoMovie);
  Passes(2);  // a new one starts at the next frame
  thread.Pause();
  EXPECT_EQ(nes->autoMovie, 1);
  thread.Resume();
  thread.SendCode(kEmuMovieStop);
  Passes(3);
  thread.Pause();
  EXPECT_EQ(nes->movieRecord, 0);
  thread.Resume();
  thread.Stop();
  SetProgramFolder(oldProgram.c_str());
}

// Offline, each frame takes the frame chat: every line goes to the movie's
// chat log (which keeps it only while recording with RecordChat), over the
// picture with LiveChat on unless a line is being typed, and to the chat
// window while a recording with RecordChat runs.
TEST_F(EmulationThreadTest, FrameChatReachesMovieScreenAndWindow) {
  config.movie.ResetRec = 0;
  config.movie.AutoOffline = 0;
  StartLoop();
  const std::string path = TestTempDir() + "qx_thread_frame_chat.qmv";
  struct Row {
    const char* name;
    bool record, recordChat, liveChat, typing;
    bool screen, window, movie;
  };
  const Row rows[] = {
      {"recording with chat, live chat", true, true, true, false, true, true, true},
      {"live chat off", true, true, false, false, false, true, true},
      {"a line being typed", true, true, true, true, false, true, true},
      {"recording without chat", true, false, true, false, true, false, false},
      {"no movie", false, true, true, false, true, false, false},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    thread.Pause();
    if (r.record)
      thread.SendCommand(kEmuMovieRecord, path.c_str(), -1);
    else
      thread.SendCode(kEmuMovieStop);
    config.movie.RecordChat = r.recordChat;
    config.movie.LiveChat = r.liveChat;
    ChatTypingFlag = r.typing ? 1 : 0;
    const std::string line = "line " + std::to_string(++n);
    link.QueueFrameChat(line);
    thread.Resume();
    ASSERT_TRUE(WaitFor([&] { return link.FrameChatWaiting() == 0; }));
    Passes(2);
    thread.Pause();
    auto has = [&](const std::vector<std::string>& v) {
      return std::find(v.begin(), v.end(), line) != v.end();
    };
    EXPECT_EQ(has(video.ChatTexts()), r.screen) << "over the picture";
    EXPECT_EQ(has(link.DisplayLines()), r.window) << "in the chat window";
    bool kept = false;
    for (const ChatLog::Line& l : nes->chatLog.lines) kept = kept || l.text == line;
    EXPECT_EQ(kept, r.movie) << "in the movie's chat log";
    if (r.typing) {
      EXPECT_EQ(nes->pad->GetSyncWord(), 0u) << "the pads read nothing while typing";
    }
    ChatTypingFlag = 0;
    thread.Resume();
  }
  thread.SendCode(kEmuMovieStop);
  std::remove(path.c_str());
  std::remove((path + ".chat").c_str());
}

// Tape and barcode commands reach the machine: the recorded file appears,
// the tape plays and stops, the barcode reader starts.
// The checks after the recording run with the thread paused: commands are
// carried out while it idles, and nothing it plays can run out between a
// command and the check of what the command set, however slow the machine.
TEST_F(EmulationThreadTest, TapeAndBarcodeCommandsAct) {
  LoadBuiltInMessageTexts();
  StartLoop();
  const std::string path = TestTempDir() + "qx_thread_tape.qtp";
  std::remove(path.c_str());
  thread.SendCommand(kEmuTapeRecord, path.c_str(), -1);
  EXPECT_EQ(video.LastMessage(), "Tape record.");
  Passes(2);
  thread.SendCode(kEmuTapeStop);
  EXPECT_EQ(video.LastMessage(), "Tape stop.");
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(std::fgetc(f), EOF);
  std::fclose(f);

  thread.Pause();
  thread.SendCommand(kEmuTapePlay, path.c_str(), -1);
  EXPECT_EQ(video.LastMessage(), "Tape play.");
  EXPECT_EQ(nes->tapePlay, 1);
  thread.SendCode(kEmuTapeStop);
  EXPECT_EQ(nes->tapePlay, 0);
  const size_t shown = video.MessageCount();
  thread.SendCommand(kEmuTapePlay, (path + ".missing").c_str(), -1);
  EXPECT_EQ(video.MessageCount(), shown);
  EXPECT_EQ(nes->tapePlay, 0);

  thread.SendCommand(kEmuBarcode, "4901234567894", 13);
  EXPECT_EQ(nes->barcodeActive, 1);
  EXPECT_EQ(nes->barcodeStream[159], 0xFF);
  nes->barcodeActive = 0;
  // A count past the text reads no further than the text.
  thread.SendCommand(kEmuBarcode, "96385074", 13);
  EXPECT_EQ(nes->barcodeActive, 1);
  EXPECT_EQ(nes->barcodeStream[131], 0xFF);
  thread.Resume();
  std::remove(path.c_str());
}

// The snapshot command saves the picture the renderer shows into the
// snapshot folder; a folder that cannot be made stops the game with the
// message instead of announcing a picture.
TEST_F(EmulationThreadTest, ScreenshotCommandWritesThePicture) {
  LoadBuiltInMessageTexts();
  const std::string folder = TestTempDir() + "qx_thread_shots";
  std::filesystem::remove_all(folder);  // a Windows run keeps its folder
  config.path.SnapshotPathUse = 1;
  std::snprintf(config.path.SnapshotPath, sizeof config.path.SnapshotPath, "%s", folder.c_str());
  config.emulation.PNGsnapshot = 0;
  StartLoop();
  thread.SendCode(kEmuScreenshot);
  EXPECT_EQ(video.LastMessage(), "Snap shot.");
  std::string name;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') name = e->d_name;
    closedir(d);
  }
  ASSERT_FALSE(name.empty()) << "no picture in " << folder;
  std::string data;
  ASSERT_TRUE(ReadWholeFile(folder + "/" + name, data, 1 << 20));
  EXPECT_EQ(data.size(), 62518u);
  EXPECT_EQ(name.compare(0, ImageName("loop").size() - 4, ImageName("loop"), 0,
                         ImageName("loop").size() - 4),
            0)
      << name << ": named after the game";

  const std::string blocker = WriteTempFile("qx_thread_shot_blocker", {1});
  std::snprintf(config.path.SnapshotPath, sizeof config.path.SnapshotPath, "%s/sub",
                blocker.c_str());
  thread.SendCode(kEmuScreenshot);
  EXPECT_NE(video.LastMessage(), "Snap shot.");
  // The picture's file is named by its own name, its end kept in the line;
  // the game goes on.
  const std::string opened = video.LastMessage();
  EXPECT_EQ(opened.rfind("Cannot open the file: ...", 0), 0u) << opened;
  EXPECT_EQ(opened.size(), size_t(kMessageLineColumns)) << opened;
  EXPECT_EQ(opened.substr(opened.size() - 4), ".bmp") << opened;
  EXPECT_EQ(window.count, 0);
  Passes(2);

  // A write that fails is said the same way, with the end of the picture's
  // name on the line.
  std::snprintf(config.path.SnapshotPath, sizeof config.path.SnapshotPath, "%s", folder.c_str());
  FailNthFileWrite(1);
  thread.SendCode(kEmuScreenshot);
  FailNthFileWrite(0);
  const std::string said = video.LastMessage();
  EXPECT_EQ(said.rfind(std::string(BuiltInMessageText(kMsgWriteFailed)) + " ", 0), 0u) << said;
  EXPECT_GT(said.size(), std::strlen(BuiltInMessageText(kMsgWriteFailed)) + 5) << said;
  EXPECT_EQ(said.substr(said.size() - 4), ".bmp") << said;
  EXPECT_LE(said.size(), size_t(kMessageLineColumns)) << said;
  EXPECT_EQ(window.count, 0);
  Passes(2);
}

// A recording whose file cannot be created is not announced as started.
TEST_F(EmulationThreadTest, WaveRecordingThatCannotStartSaysSo) {
  LoadBuiltInMessageTexts();  // a test program has no plug-in to fill the table
  StartLoop();
  // Its line names the file by its own name: a folder's separators are no
  // characters of the picture's font.
  const std::string path = TestTempDir() + "no_such_folder\\qx_thread_rec.wav";
  thread.SendCommand(kEmuWaveStart, path.c_str(), -1);
  EXPECT_EQ(video.LastMessage(), "Cannot open the file: qx_thread_rec.wav");
  EXPECT_FALSE(recorder.IsRecording());
}

// The recording holds the sound of the frames that ran, to the byte, though
// the fake stream's cursor asks for a block of two frames' sound every pass
// (as a sound driver without a device does).
TEST_F(EmulationThreadTest, WaveRecordingTakesTheStreamFormat) {
  StartLoop();
  Passes(2);
  const std::string path = TestTempDir() + "qx_thread_rec.wav";
  std::remove(path.c_str());
  // Paused, no frame runs while the machine's clock is read.
  thread.Pause();
  const uint64_t startCycles = nes->masterCycles;
  thread.SendCommand(kEmuWaveStart, path.c_str(), -1);
  EXPECT_EQ(video.LastMessage(), "Wave recording start.");
  EXPECT_TRUE(recorder.IsRecording());
  thread.Resume();
  const int blocks = sound.blocks;
  ASSERT_TRUE(WaitFor([&] { return sound.blocks >= blocks + 8; }));
  thread.Pause();
  const uint64_t frameCycles = uint64_t(nes->timing->masterPerFrame);
  const uint64_t frames = (nes->masterCycles - startCycles + frameCycles / 2) / frameCycles;
  thread.SendCode(kEmuWaveStop);
  thread.Resume();
  EXPECT_EQ(video.LastMessage(), "Wave recording stop.");
  EXPECT_FALSE(recorder.IsRecording());

  FILE* fp = std::fopen(path.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  uint8_t header[44];
  ASSERT_EQ(std::fread(header, 1, 44, fp), 44u);
  std::fseek(fp, 0, SEEK_END);
  const long size = std::ftell(fp);
  std::fclose(fp);
  auto u32 = [&](int at) {
    return uint32_t(header[at] | header[at + 1] << 8 | header[at + 2] << 16 | header[at + 3] << 24);
  };
  EXPECT_EQ(u32(24), 22050u);
  EXPECT_EQ(header[34], 16);
  EXPECT_EQ(header[22], 1) << "mono";
  EXPECT_EQ(u32(40), uint32_t(size - 44));
  AudioFrameSizer sizer(22050, 16, 60);
  long expected = 0;
  for (uint64_t f = 0; f < frames; f++) expected += sizer.Next();
  EXPECT_GE(frames, 8u);
  EXPECT_EQ(size - 44, expected) << frames << " frames";
  std::remove(path.c_str());
}

// A recording that meets a failing write ends, and the picture says which
// file it was; the game goes on.
TEST_F(EmulationThreadTest, WaveRecordingThatFailsNamesTheFile) {
  LoadBuiltInMessageTexts();
  StartLoop();
  const std::string path = TestTempDir() + "qx_rec_fail.wav";
  std::remove(path.c_str());
  thread.SendCommand(kEmuWaveStart, path.c_str(), -1);
  ASSERT_EQ(video.LastMessage(), "Wave recording start.");
  FailNthFileWrite(1);
  const std::string said = std::string(BuiltInMessageText(kMsgWriteFailed)) + " qx_rec_fail.wav";
  EXPECT_TRUE(WaitFor([&] { return video.LastMessage() == said; })) << video.LastMessage();
  FailNthFileWrite(0);
  EXPECT_FALSE(recorder.IsRecording());
  EXPECT_EQ(window.count, 0) << "the game was stopped";
  Passes(2);
  std::remove(path.c_str());
}

// A movie and a WAV recorded whole whose old files another program holds are
// kept beside them; the picture says where, and the game goes on.
TEST_F(EmulationThreadTest, RecordingsThatCannotReplaceTheirFilesAreKeptAndSaid) {
  LoadBuiltInMessageTexts();
  StartLoop();
  const std::string movie = TestTempDir() + "hm.qmv", wave = TestTempDir() + "hw.wav";
  const std::string keptMovie = TestTempDir() + "hm (1).qmv", keptWave = TestTempDir() + "hw (1).wav";
  for (const std::string& p : {movie, wave}) ASSERT_TRUE(WriteFileBytes(p, {'o', 'l', 'd'}));
  for (const std::string& p : {keptMovie, keptMovie + ".chat", keptWave}) std::remove(p.c_str());
  thread.SendCommand(kEmuMovieRecord, movie.c_str(), -1);
  ASSERT_EQ(video.LastMessage(), "Movie record.");
  thread.SendCommand(kEmuWaveStart, wave.c_str(), -1);
  ASSERT_EQ(video.LastMessage(), "Wave recording start.");
  Passes(2);
  {
    ReplaceRefused heldMovie(movie), heldWave(wave);
    if (!heldMovie.ok() || !heldWave.ok()) GTEST_SKIP() << ReplaceRefused::kCannot;
    thread.SendCode(kEmuMovieStop);
    EXPECT_EQ(video.LastMessage(), "Not replaced, saved as hm (1).qmv");
    thread.SendCode(kEmuWaveStop);
    EXPECT_EQ(video.LastMessage(), "Not replaced, saved as hw (1).wav");
  }
  EXPECT_EQ(window.count, 0) << "the game was stopped";
  EXPECT_EQ(thread.State(), kEmuStateRunning);
  EXPECT_FALSE(recorder.IsRecording());
  std::string text;
  for (const std::string& p : {movie, wave}) {
    ASSERT_TRUE(ReadWholeFile(p, text, 1 << 22));
    EXPECT_EQ(text, "old") << p;
  }
  ASSERT_TRUE(ReadWholeFile(keptMovie, text, 1 << 22));
  EXPECT_EQ(text.compare(0, 12, "Quenatrix MV"), 0);
  ASSERT_TRUE(ReadWholeFile(keptWave, text, 1 << 22));
  EXPECT_EQ(text.compare(0, 4, "RIFF"), 0);
  Passes(2);
  for (const std::string& p : {movie, wave, keptMovie, keptWave}) std::remove(p.c_str());
}

TEST_F(EmulationThreadTest, PauseNests) {
  thread.Pause();  // no thread: the count is left alone
  EXPECT_EQ(thread.PauseCount(), 0);
  thread.Resume();
  EXPECT_EQ(thread.State(), kEmuStateNone);

  StartLoop();
  Passes(2);
  thread.Pause();
  thread.Pause();
  EXPECT_EQ(thread.State(), kEmuStatePaused);
  EXPECT_EQ(thread.PauseCount(), 2);
  EXPECT_EQ(sound.pauses, 1);
  thread.Resume();
  EXPECT_EQ(thread.State(), kEmuStatePaused) << "one resume for each pause";
  EXPECT_EQ(thread.PauseCount(), 1);

  // Paused: commands are carried out at once, and no frame runs.
  const int renders = video.renders;
  thread.SendCommand(kEmuShowMessage, "while paused", -1);
  EXPECT_EQ(video.LastMessage(), "while paused");
  thread.SendCode(kEmuThrottle);
  EXPECT_EQ(video.LastMessage(), "Throttle ON.");
  const int polls = input.polls;
  ASSERT_TRUE(WaitFor([&] { return input.polls >= polls + 3; })) << "input is still polled";
  EXPECT_EQ(video.renders, renders);

  thread.Resume();
  EXPECT_EQ(thread.State(), kEmuStateRunning);
  EXPECT_EQ(thread.PauseCount(), 0);
  EXPECT_EQ(sound.resumes, 1);
  Passes(2);
  thread.Resume();  // not paused: nothing
  EXPECT_EQ(thread.PauseCount(), 0);
}

// Shortcut keys are polled every pass and while paused; a running game with
// the keyboard as its expansion controller keeps its plain keys.
TEST_F(EmulationThreadTest, ShortcutPollsKnowTheKeyboardController) {
  StartLoop();
  Passes(3);
  EXPECT_GT(shortcuts.plain, 0);
  EXPECT_EQ(shortcuts.keyboard, 0);
  for (int type : {kExpKeyboard, kExpSuporKeyboard}) {
    thread.Pause();
    nes->pad->expansionType = type;
    const int plain = shortcuts.plain;
    ASSERT_TRUE(WaitFor([&] { return shortcuts.plain >= plain + 2; })) << "polled while paused";
    const int keyboard = shortcuts.keyboard;
    thread.Resume();
    ASSERT_TRUE(WaitFor([&] { return shortcuts.keyboard >= keyboard + 3; })) << type;
  }
}

// While paused with another window of the program holding the keyboard (a
// dialog, a message box), nothing typed there is a shortcut key.
TEST_F(EmulationThreadTest, PausedShortcutsWaitWhileAnotherWindowHasTheKeyboard) {
  StartLoop();
  thread.Pause();
  input.keyboardAway = true;
  int asked = input.pausedPolls;
  ASSERT_TRUE(WaitFor([&] { return input.pausedPolls >= asked + 2; }));
  const int plain = shortcuts.plain;
  asked = input.pausedPolls;
  ASSERT_TRUE(WaitFor([&] { return input.pausedPolls >= asked + 3; }));
  EXPECT_EQ(shortcuts.plain, plain);
  input.keyboardAway = false;
  ASSERT_TRUE(WaitFor([&] { return shortcuts.plain >= plain + 2; })) << "back with the keyboard";
  thread.Resume();
}

TEST_F(EmulationThreadTest, ExitWhilePaused) {
  StartLoop();
  const std::string path = TestTempDir() + "qx_thread_exit.wav";
  thread.SendCommand(kEmuWaveStart, path.c_str(), -1);
  thread.Pause();
  thread.Pause();
  ChatTypingFlag = 1;
  thread.Stop();
  EXPECT_EQ(thread.State(), kEmuStateNone);
  EXPECT_EQ(sound.stops, 1);
  EXPECT_FALSE(recorder.IsRecording()) << "the exit closes the recording";
  EXPECT_EQ(ChatTypingFlag.load(), 0);
  std::remove(path.c_str());
}

TEST_F(EmulationThreadTest, UserPauseStopsFramesButNotThePicture) {
  StartLoop();
  thread.SendCode(kEmuUserPause);
  EXPECT_EQ(video.LastMessage(), "Pause.");
  EXPECT_EQ(sound.pauses, 1);
  Passes(2);
  const uint64_t held = video.cycles;
  const int blocks = sound.blocks;
  Passes(5);
  EXPECT_EQ(video.cycles, held) << "nothing is emulated";
  EXPECT_EQ(sound.blocks, blocks) << "no sound is streamed";

  thread.SendCode(kEmuOneFrame);
  EXPECT_EQ(video.LastMessage(), "One Frame.");
  Passes(3);
  const uint64_t stepped = video.cycles;
  EXPECT_GT(stepped, held);
  EXPECT_LE(stepped - held, uint64_t(nes->timing->masterPerFrame) * 3 / 2) << "one frame";
  Passes(3);
  EXPECT_EQ(video.cycles, stepped);

  // A thread pause and resume does not lift the user pause or its silence.
  thread.Pause();
  thread.Resume();
  EXPECT_EQ(sound.resumes, 0);
  Passes(3);
  EXPECT_EQ(video.cycles, stepped);

  thread.SendCode(kEmuUserPause);
  EXPECT_EQ(sound.resumes, 1);
  Passes(3);
  EXPECT_GT(video.cycles, stepped);
}

TEST_F(EmulationThreadTest, ErrorInAFrameStopsTheGameAndReportsTheText) {
  ASSERT_EQ(thread.Start(&windowToken, Machine(ImageName("jam"), JamImage())), 1);
  ASSERT_TRUE(WaitFor([&] { return window.count >= 1; }));
  const std::string text = GetMessageText(kMsgIllegalOpcode);
  EXPECT_EQ(window.Error(0), text);
  EXPECT_EQ(window.WindowOf(0), &windowToken);
  EXPECT_STREQ(thread.FatalErrorText(), text.c_str());

  // The thread idles until resumed: commands still work, frames do not run.
  const int renders = video.renders;
  thread.SendCommand(kEmuShowMessage, "idle", -1);
  EXPECT_EQ(video.LastMessage(), "idle");
  const int polls = input.polls;
  ASSERT_TRUE(WaitFor([&] { return input.polls >= polls + 2; }));
  EXPECT_EQ(video.renders, renders);
  EXPECT_EQ(window.count, 1);
  EXPECT_EQ(thread.State(), kEmuStateRunning) << "the mailbox state is the sender's";

  // Pause and resume restarts it; the jam throws again.
  thread.Pause();
  thread.Resume();
  ASSERT_TRUE(WaitFor([&] { return window.count >= 2; }));
  thread.Stop();
  EXPECT_EQ(thread.State(), kEmuStateNone);
}

TEST_F(EmulationThreadTest, ErrorInACommandIsReportedAndAcknowledged) {
  StartLoop();
  video.throwText = "Surface lost.";
  thread.SendCodeValue(kEmuDialogMode, 1);  // returns: the error acknowledges
  ASSERT_EQ(window.count, 1);
  EXPECT_EQ(window.Error(0), "Surface lost.");
  video.throwText = nullptr;
  video.throwOther = true;
  thread.SendCodeValue(kEmuDialogMode, 1);
  ASSERT_EQ(window.count, 2);
  EXPECT_EQ(window.Error(1), GetMessageText(kMsgUnexpectedError));
  video.throwOther = false;

  // Long texts are cut to the buffer.
  std::string longText(2000, 'x');
  video.throwText = longText.c_str();
  thread.SendCodeValue(kEmuDialogMode, 1);
  video.throwText = nullptr;
  ASSERT_EQ(window.count, 3);
  EXPECT_EQ(std::strlen(thread.FatalErrorText()), size_t(kFatalErrorTextSize - 1));

  // The direct link's start sets the machine up; a link that failed to come
  // up ends the game at the next pass.
  thread.SendCode(kEmuDirectLinkStart);
  EXPECT_EQ(video.LastMessage(), "Netplay start!");

  const int renders = video.renders;
  thread.SendCode(kEmuThrottle);
  EXPECT_EQ(video.renders, renders) << "paused after the error";
  thread.Pause();
  thread.Resume();
  Passes(2);
}

TEST_F(EmulationThreadTest, DirectLinkQueuesCommandsForBothSides) {
  link.busy = true;  // connected direct link: no netplay game
  link.syncState = -1;  // the peer sends nothing: no frame runs, the queue stays
  StartLoop();
  const size_t before = video.MessageCount();
  const int refused[] = {kEmuUserPause,   kEmuOneFrame,    kEmuThrottle,   kEmuFrameSkipAuto,
                         kEmuFrameSkipUp, kEmuFrameSkipDown, kEmuExpansion, kEmuMoviePlay,
                         kEmuMovieRecord, kEmuMovieAppend, kEmuTapePlay,   kEmuTapeRecord,
                         kEmuTapeStop,    kEmuBarcode,     kEmuTurboFileBank};
  for (int code : refused) thread.SendCodeValue(code, 1);
  EXPECT_EQ(video.MessageCount(), before);
  EXPECT_EQ(sound.pauses, 0);

  thread.SendCode(kEmuHardReset);
  thread.SendCode(kEmuSoftReset);
  thread.SendCommand(kEmuStateLoad, "x.qst", 2);
  thread.SendCommand(kEmuStateSave, "x.qst", 2);
  thread.SendCodeValue(kEmuDisk, 0x103);
  EXPECT_EQ(video.MessageCount(), before);
  thread.Pause();
  EXPECT_EQ(nes->turboFileBank, 0);
  EXPECT_EQ(nes->pad->expansionType, kExpNone);
  auto& queue = thread.DirectLinkCommandQueue();
  ASSERT_EQ(queue.size(), 5u);
  const DirectLinkCommand want[] = {{12, 0}, {13, 0}, {18, 0}, {19, 0}, {20, 0x103}};
  for (size_t i = 0; i < 5; i++) {
    EXPECT_EQ(queue[i].command, want[i].command);
    EXPECT_EQ(queue[i].argument, want[i].argument);
  }
  queue.clear();

  // In a netplay game resets are neither run nor queued.
  link.netplayState = 1;
  thread.SendCode(kEmuHardReset);
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(video.MessageCount(), before);
}

// The direct link's game: the start, the blocks each frame sends, the pair's
// command run on this side and the pads of both; a failed exchange ends it.
TEST_F(EmulationThreadTest, DirectLinkRunsThePairOfBlocksEachFrame) {
  StartLoop();
  link.stateFile = TestTempDir() + ImageName("link") + ".stn";
  // Paused, so that no frame is exchanged before the game starts.
  thread.Pause();
  link.busy = true;
  thread.SendCode(kEmuDirectLinkStart);
  EXPECT_GE(log.IndexOf("synchronize"), 0);
  EXPECT_EQ(video.LastMessage(), "Netplay start!");
  thread.Resume();
  Passes(3);
  {
    std::lock_guard<std::mutex> hold(link.lock);
    ASSERT_FALSE(link.sent.empty());
    EXPECT_EQ(link.sent.back()[0], 0) << "no command";
    // The peer resets both sides; then asks for a state save of slot 10,
    // which is refused; then plays pad 2 and 4.
    link.peerBlocks = {{0x80, 0, 0, 0, 0, 0, 0, 0},
                       {0xF1, 10, 0, 0, 0, 0, 0, 0},
                       {0, 0, 0, 0, 0x12, 0x34, 0, 0}};
  }
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> hold(link.lock);
    return link.peerBlocks.empty();
  }));
  thread.Pause();
  {
    // Every exchanged frame counts, from the start of the game.
    std::lock_guard<std::mutex> hold(link.lock);
    EXPECT_EQ(thread.DirectLinkFrames(), int(link.sent.size()));
  }
  EXPECT_TRUE(video.HasMessage("Hardware reset."));
  EXPECT_FALSE(video.HasMessage("Net State Save."));
  std::FILE* f = std::fopen(link.stateFile.c_str(), "rb");
  EXPECT_EQ(f, nullptr) << "no state written";
  if (f) std::fclose(f);
  thread.Resume();

  // A local reset travels in this side's block.
  thread.SendCode(kEmuHardReset);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> hold(link.lock);
    for (const auto& b : link.sent)
      if (b[0] == 0x80) return true;
    return false;
  }));

  link.exchangeFails = true;
  ASSERT_TRUE(WaitFor([&] { return log.IndexOf("link closed") >= 0; }));
  EXPECT_FALSE(link.busy);
  thread.Pause();
  {
    // A failed exchange is no frame.
    std::lock_guard<std::mutex> hold(link.lock);
    EXPECT_GT(thread.DirectLinkFrames(), 3);
    EXPECT_EQ(thread.DirectLinkFrames(), int(link.sent.size()));
  }
  // A new game counts from zero.
  link.exchangeFails = false;
  link.busy = true;
  thread.SendCode(kEmuDirectLinkStart);
  EXPECT_EQ(thread.DirectLinkFrames(), 0);
  thread.Resume();
}

// Both sides run a state save or load of the direct link. One that fails on
// this side, whether the peer or this side asked for it, ends the link: a
// save this side cannot write leaves the next load with different states on
// the two sides, and a state it cannot load (none saved, a damaged file)
// leaves it on another machine than its peer's. The failure is said, and the
// link's end once the failure has had its time on the picture; the game goes
// on offline from where it was, and the state files stay as they were.
TEST_F(EmulationThreadTest, DirectLinkStateThatCannotBeSavedOrLoadedEndsTheLink) {
  LoadBuiltInMessageTexts();
  video.clock = &clock;
  StartLoop();
  const std::string saved = TestTempDir() + ImageName("link_state") + ".stn";
  const std::string missing = TestTempDir() + "qx_no_such_folder_link/" + ImageName("link") + ".stn";
  const std::string absent = TestTempDir() + ImageName("link_absent") + ".stn";
  const std::string damaged = TestTempDir() + ImageName("link_damaged") + ".stn";
  const std::string closedText = BuiltInMessageText(kMsgLinkClosed);
  const std::string readFailed = BuiltInMessageText(kMsgReadFailed);
  std::remove(saved.c_str());
  std::remove(absent.c_str());
  auto lastShows = [&](const std::string& text) {
    return WaitFor([&] { return video.LastMessage().find(text) != std::string::npos; });
  };
  auto closes = [&] {
    const std::vector<std::string> events = log.All();
    return std::count(events.begin(), events.end(), std::string("link closed"));
  };
  auto peerAsks = [&](uint8_t command) {
    std::lock_guard<std::mutex> hold(link.lock);
    link.peerBlocks = {{command, 0, 0, 0, 0, 0, 0, 0}};
  };
  StartLinkGame(saved);
  peerAsks(0xF1);
  ASSERT_TRUE(lastShows("Net State Save."));
  EXPECT_TRUE(link.busy) << "a state written keeps the link";
  peerAsks(0xF0);
  ASSERT_TRUE(lastShows("Net State Load."));
  EXPECT_TRUE(link.busy) << "a state loaded keeps the link";
  std::string before;
  ASSERT_TRUE(ReadWholeFile(saved, before, 1 << 20));
  // Cut inside its blocks.
  ASSERT_GT(before.size(), 100u);
  WriteTempFile(ImageName("link_damaged") + ".stn",
                std::vector<uint8_t>(before.begin(), before.begin() + 100));

  struct Case {
    const char* name;
    uint8_t command;
    bool peerAsks;
    std::string file;
    int failingWrite;
    std::string says;
    bool namesFile;  // the file's name follows the text
  };
  const Case cases[] = {
      {"save, the peer asks, no folder", 0xF1, true, missing, 0, "Cannot open the file: ", true},
      {"save, this side asks, no folder", 0xF1, false, missing, 0, "Cannot open the file: ", true},
      {"save, the peer asks, full disk", 0xF1, true, saved, 1, BuiltInMessageText(kMsgWriteFailed), true},
      {"save, this side asks, full disk", 0xF1, false, saved, 1, BuiltInMessageText(kMsgWriteFailed), true},
      {"load, the peer asks, none saved", 0xF0, true, absent, 0, readFailed, true},
      {"load, this side asks, none saved", 0xF0, false, absent, 0, readFailed, true},
      {"load, the peer asks, damaged file", 0xF0, true, damaged, 0, readFailed, false},
      {"load, this side asks, damaged file", 0xF0, false, damaged, 0, readFailed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartLinkGame(c.file);
    ASSERT_TRUE(lastShows("Netplay start!"));
    std::string fileBefore;
    const bool fileExisted = ReadWholeFile(c.file, fileBefore, 1 << 20);
    // A mark in the machine's memory, which a load would overwrite.
    thread.Pause();
    const uint8_t mark = uint8_t(MemoryMap::ram[0x123] ^ 0x5A);
    MemoryMap::ram[0x123] = mark;
    thread.Resume();
    const size_t shown = video.MessageCount();
    const auto closedBefore = closes();
    FailNthFileWrite(c.failingWrite);
    if (c.peerAsks)
      peerAsks(c.command);
    else
      thread.SendCommand(c.command == 0xF1 ? kEmuStateSave : kEmuStateLoad, "ignored.qst", 1);
    ASSERT_TRUE(WaitFor([&] { return video.LastMessage() == closedText; })) << video.LastMessage();
    FailNthFileWrite(0);
    // The failure, then the end, once the failure has had its time.
    const std::vector<std::string> messages = video.Messages();
    const std::vector<uint32_t> times = video.MessageTimes();
    size_t failure = shown;
    while (failure < messages.size() && messages[failure].find(c.says) != 0) failure++;
    ASSERT_LT(failure, messages.size()) << "the failure is said";
    EXPECT_EQ(messages.size(), failure + 2) << "nothing else said after the failure";
    EXPECT_GE(times.back() - times[failure], kMessageShowMs);
    const std::string name = GetFileName(c.file);
    const std::string named = messages[failure].substr(c.says.size());
    if (c.namesFile)
      EXPECT_EQ(named.substr(named.size() < 8 ? 0 : named.size() - 8), name.substr(name.size() - 8))
          << messages[failure];
    else
      EXPECT_EQ(named, "") << messages[failure];
    if (!c.peerAsks) {
      // The request went to the peer in this side's block.
      std::lock_guard<std::mutex> hold(link.lock);
      EXPECT_TRUE(std::any_of(link.sent.begin(), link.sent.end(),
                              [&](const std::vector<uint8_t>& b) { return b[0] == c.command; }));
      link.sent.clear();
    }
    EXPECT_GT(closes(), closedBefore) << "the link was closed";
    EXPECT_FALSE(link.busy);
    // The game goes on offline, from where it was.
    const uint64_t cycles = video.cycles;
    Passes(5);
    EXPECT_GT(video.cycles, cycles) << "the game stopped with the link";
    thread.Pause();
    EXPECT_EQ(nes->netplayMode, 0);
    EXPECT_EQ(MemoryMap::ram[0x123], mark) << "the machine was changed";
    thread.Resume();
    EXPECT_EQ(window.count, 0) << "the game was stopped";
    std::string after;
    ASSERT_TRUE(ReadWholeFile(saved, after, 1 << 20));
    EXPECT_EQ(after, before);
    std::string fileAfter;
    EXPECT_EQ(ReadWholeFile(c.file, fileAfter, 1 << 20), fileExisted);
    EXPECT_EQ(fileAfter, fileBefore);
  }

  // Without a state file's name (no game to name it by) a save or a load
  // does nothing on either side, and the link goes on.
  StartLinkGame("");
  ASSERT_TRUE(lastShows("Netplay start!"));
  for (const uint8_t command : {0xF1, 0xF0}) {
    for (const bool peer : {true, false}) {
      SCOPED_TRACE(std::string(command == 0xF1 ? "save, " : "load, ") +
                   (peer ? "the peer asks" : "this side asks"));
      const size_t shown = video.MessageCount();
      if (peer)
        peerAsks(command);
      else
        thread.SendCommand(command == 0xF1 ? kEmuStateSave : kEmuStateLoad, "ignored.qst", 1);
      ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> hold(link.lock);
        return peer ? link.peerBlocks.empty()
                    : std::any_of(link.sent.begin(), link.sent.end(),
                                  [&](const std::vector<uint8_t>& b) { return b[0] == command; });
      })) << "the request was exchanged";
      Passes(3);
      EXPECT_EQ(video.MessageCount(), shown) << video.LastMessage();
      EXPECT_TRUE(link.busy);
      std::lock_guard<std::mutex> hold(link.lock);
      link.sent.clear();
    }
  }
  std::remove(saved.c_str());
  std::remove(damaged.c_str());
}

// A failure ended the link and the window links again at once, before the
// failure has had its time on the picture: the end of the old link is not
// said over the new game.
TEST_F(EmulationThreadTest, ALinkStartedAtOnceAfterAFailureIsNotSaidToBeClosed) {
  LoadBuiltInMessageTexts();
  video.clock = &clock;
  StartLoop();
  StartLinkGame(TestTempDir() + "qx_no_such_folder_relink/" + ImageName("link") + ".stn");
  ASSERT_TRUE(WaitFor([&] { return video.LastMessage() == "Netplay start!"; }));
  clock.held = true;
  {
    std::lock_guard<std::mutex> hold(link.lock);
    link.peerBlocks = {{0xF1, 0, 0, 0, 0, 0, 0, 0}};
  }
  ASSERT_TRUE(WaitFor([&] { return video.LastMessage().find("Cannot open the file: ") == 0; }))
      << video.LastMessage();
  EXPECT_FALSE(link.busy);
  const std::string relinked = TestTempDir() + ImageName("relink") + ".stn";
  StartLinkGame(relinked);
  const size_t started = video.MessageCount();
  ASSERT_EQ(video.LastMessage(), "Netplay start!");
  clock.held = false;
  const uint32_t from = clock.now;
  ASSERT_TRUE(WaitFor([&] { return clock.now - from > 2 * kMessageShowMs; }));
  Passes(2);
  const std::vector<std::string> messages = video.Messages();
  for (size_t i = started; i < messages.size(); i++)
    EXPECT_NE(messages[i], BuiltInMessageText(kMsgLinkClosed)) << "said over the new game";
  EXPECT_TRUE(link.busy);
  std::remove(relinked.c_str());
}

// However the direct link ends under its game (the exchange fails, the
// receive fails, the peer stays silent past the stall limit, the main window
// closes the link), the link is closed, the machine runs on offline and the
// picture says so; nothing reaches the main window as an error.
TEST_F(EmulationThreadTest, AnEndedDirectLinkLeavesTheGameRunningOffline) {
  struct Case {
    const char* name;
    void (*end)(FakeLink& link);
  } cases[] = {
      {"the exchange fails", [](FakeLink& l) { l.exchangeFails = true; }},
      {"the receive fails", [](FakeLink& l) { l.receiveFails = true; }},
      {"the peer goes silent", [](FakeLink& l) { l.syncState = -1; }},
      {"the main window closes the link", [](FakeLink& l) { l.busy = false; }},
  };
  StartLoop();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    thread.Pause();
    link.exchangeFails = false;
    link.receiveFails = false;
    link.syncState = 0;
    link.busy = true;
    thread.SendCode(kEmuDirectLinkStart);
    EXPECT_EQ(nes->netplayMode, 1);
    thread.Resume();
    ASSERT_TRUE(WaitFor([&] { return thread.DirectLinkFrames() > 3; }));
    auto closes = [&] {
      const std::vector<std::string> events = log.All();
      return std::count(events.begin(), events.end(), std::string("link closed"));
    };
    const auto closedBefore = closes();
    c.end(link);
    ASSERT_TRUE(WaitFor([&] { return video.LastMessage() == "The direct link was closed."; }))
        << video.LastMessage();
    EXPECT_FALSE(link.busy);
    EXPECT_GT(closes(), closedBefore) << "the link was closed";
    // Frames go on after the link's end.
    const uint64_t cycles = video.cycles;
    Passes(5);
    EXPECT_GT(video.cycles, cycles) << "the game stopped with the link";
    thread.Pause();
    EXPECT_EQ(nes->netplayMode, 0);
    EXPECT_EQ(thread.State(), kEmuStatePaused);
    thread.Resume();
    EXPECT_EQ(window.count, 0) << "no error";
  }
}

TEST_F(EmulationThreadTest, StopRaisesTheNetplayStopRequestFirst) {
  StartLoop();
  link.netplayState = 1;
  thread.Stop();
  const int request = log.IndexOf("stop request");
  const int stream = log.IndexOf("stream stopped");
  const int closed = log.IndexOf("link closed");
  ASSERT_GE(request, 0);
  ASSERT_GE(stream, 0);
  ASSERT_GE(closed, 0);
  EXPECT_LT(request, stream) << "a blocked exchange must return before the thread can exit";
  EXPECT_LT(stream, closed);

  link.netplayState = 0;
  StartLoop();
  thread.Stop();
  EXPECT_EQ(log.All().size(), 5u) << "no stop request without a netplay game";

  // A direct-link frame waiting for the peer is ended the same way.
  link.busy = true;
  link.syncState = -1;
  StartLoop();
  thread.Stop();
  EXPECT_EQ(log.All().size(), 8u);
  EXPECT_EQ(log.All()[5], "stop request");
}

TEST_F(EmulationThreadTest, PriorityIndexes) {
  EXPECT_EQ(thread.PriorityIndex(), kDefaultPriorityIndex);
  thread.SetPriority(5);
  StartLoop();
  EXPECT_EQ(thread.AppliedPriority(), kThreadPriorityTable[5]);
  struct Case {
    int index, stored;
  } cases[] = {{0, 0}, {3, 3}, {6, 6}, {9, 6}, {-2, 0}, {2, 2}};
  for (const Case& c : cases) {
    thread.SetPriority(c.index);
    EXPECT_EQ(thread.PriorityIndex(), c.stored);
    EXPECT_EQ(thread.AppliedPriority(), kThreadPriorityTable[c.stored]);
  }
  thread.Stop();
  thread.SetPriority(1);
  EXPECT_EQ(thread.PriorityIndex(), 1);
}

TEST_F(EmulationThreadTest, FrameRateText) {
  config.graphics.FPSDisp = 1;
  StartLoop();
  Passes(70);  // the ring wraps after 32 passes
  thread.Pause();
  const std::string info = video.Info();
  ASSERT_EQ(info.compare(0, 4, "FPS:"), 0) << info;
  const double fps = std::atof(info.c_str() + 4);
  EXPECT_NEAR(fps, 60.0, 1.0) << "the fake clock runs at the machine's rate";
  thread.Resume();
}

TEST_F(EmulationThreadTest, NoMachine) {
  ASSERT_EQ(thread.Start(nullptr, nullptr), 1);
  Passes(3);  // passes render and present without frames
  for (int code = kEmuHardReset; code <= kEmuTurboFileBank; code++) thread.SendCodeValue(code, 1);
  thread.Stop();
  EXPECT_EQ(window.count, 0);
}

}  // namespace
