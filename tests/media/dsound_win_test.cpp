// The sound object under wine: with a device (the harness's ALSA null sink)
// the stream starts, streams, pauses, resumes and stops, and the clips play;
// without one (a second run of this program with the audio drivers turned
// off) set-up reports its error and every later call does nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "media/dsound_win.h"
#include "media/wave_writer.h"
#include "tests/media/test_window_win.h"

namespace {

using media_test::FirstReport;
using media_test::reported;
using media_test::TestWindow;

bool IsNoDeviceRun() {
  return GetEnvironmentVariableA("QX_DSOUND_TEST_NO_DEVICE", nullptr, 0) != 0;
}

std::string TempFolder() {
  char buf[MAX_PATH];
  DWORD n = GetTempPathA(sizeof buf, buf);
  return std::string(buf, n);
}

// A mono 8-bit PCM file of `samples` samples: a square wave.
void WriteClip(const std::string& path, int samples, int rate = 11025) {
  std::vector<uint8_t> data(samples);
  for (int i = 0; i < samples; ++i) data[i] = (i / 25) % 2 ? 0xC0 : 0x40;
  WaveWriter writer;
  ASSERT_NE(writer.Open(path.c_str(), rate, 8, 0), 0);
  ASSERT_EQ(writer.Write(data.data(), static_cast<uint32_t>(data.size())), 1);
  ASSERT_EQ(writer.Close(), 1);
}

// Counts what the stream asked for and writes a ramp.
struct CountingSource {
  void RenderSamples(void* buffer, int bytes) {
    auto* p = static_cast<uint8_t*>(buffer);
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(i);
    ++blocks;
    lastBytes = bytes;
    total += bytes;
  }
  int blocks = 0;
  int lastBytes = 0;
  long total = 0;
};

class DirectSoundTest : public testing::Test {
 protected:
  void SetUp() override {
    reported.clear();
    CDirectSound::SetErrorReporter(media_test::CaptureReport);
    testWindow_ =
        std::make_unique<TestWindow>("QxDirectSoundTest", "QxDirectSoundTest", 0, 0, 200, 100);
    window_ = testWindow_->hwnd();
    ASSERT_NE(window_, nullptr) << "no window: is there an X display?";
  }
  void TearDown() override {
    CDirectSound::SetErrorReporter(nullptr);
    testWindow_.reset();
  }

  // Feeds the stream as the emulation thread would, one call every few
  // milliseconds, until `blocks` more blocks were filled (at most ~15 s).
  static bool StreamBlocks(CDirectSound& sound, CountingSource& source, WaveWriter* recorder,
                           int blocks) {
    int target = source.blocks + blocks;
    for (int i = 0; i < 3000 && source.blocks < target; ++i) {
      sound.StreamBlock(source, recorder);
      Sleep(5);
    }
    return source.blocks >= target;
  }

  std::unique_ptr<TestWindow> testWindow_;
  HWND window_ = nullptr;
};

TEST_F(DirectSoundTest, InstallsItselfAsClipPlayer) {
  if (IsNoDeviceRun()) GTEST_SKIP();
  ClipPlayer* before = &GetClipPlayer();
  {
    CDirectSound sound;
    EXPECT_EQ(&GetClipPlayer(), &sound);
    EXPECT_FALSE(sound.HasDevice());
    int rate = 0, bits = 0;
    sound.GetStreamFormat(rate, bits);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(sound.bufferFactor, 1);
    EXPECT_EQ(sound.SetStreamFormat(44100, 12), 0);
    sound.GetStreamFormat(rate, bits);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(sound.SetStreamFormat(96000, 8), 1);
    sound.GetStreamFormat(rate, bits);
    EXPECT_EQ(rate, 96000);
    EXPECT_EQ(bits, 8);
  }
  EXPECT_EQ(&GetClipPlayer(), before);
  EXPECT_EQ(GetClipPlayer().PlayClip(0), 0);
}

TEST_F(DirectSoundTest, StreamStartsStreamsPausesResumesAndStops) {
  if (IsNoDeviceRun()) GTEST_SKIP();
  CDirectSound sound;
  ASSERT_EQ(sound.Init(window_), 1) << "no sound device: " << FirstReport()
                                    << " (the harness provides an ALSA null sink)";
  ASSERT_EQ(sound.SetStreamFormat(22050, 16), 1);
  sound.bufferFactor = 0;
  ASSERT_EQ(sound.CreateStreamBuffer(), 1) << FirstReport();
  EXPECT_EQ(sound.bufferFactor, 2);
  EXPECT_TRUE(reported.empty());

  std::string path = TempFolder() + "qx_dsound_stream.wav";
  WaveWriter recorder;
  ASSERT_NE(recorder.Open(path.c_str(), 22050, 16, 0), 0);

  CountingSource source;
  EXPECT_EQ(sound.StreamBlock(source, &recorder), 0);  // not started: the cursor stays put
  ASSERT_EQ(sound.StartStream(), 1);
  EXPECT_TRUE(sound.IsStreamPlaying());
  EXPECT_EQ(sound.StartStream(), 0);
  ASSERT_TRUE(StreamBlocks(sound, source, &recorder, 4)) << "the write cursor never moved";
  EXPECT_EQ(source.lastBytes, 1470);  // 2 x 44100 / 60

  ASSERT_EQ(sound.PauseStream(), 1);
  EXPECT_TRUE(sound.IsStreamPaused());
  EXPECT_EQ(sound.PauseStream(), 0);
  int pausedAt = source.blocks;
  DWORD offset = 0, bytes = 0;
  sound.GetNextStreamBlock(offset, bytes);  // whatever block the cursor stopped in
  Sleep(200);  // several blocks' worth of playing time
  EXPECT_EQ(sound.GetNextStreamBlock(offset, bytes), 0) << "the cursor moved while paused";
  EXPECT_EQ(sound.StreamBlock(source, &recorder), 0);
  EXPECT_EQ(source.blocks, pausedAt);

  ASSERT_EQ(sound.ResumeStream(), 1);
  EXPECT_FALSE(sound.IsStreamPaused());
  EXPECT_EQ(sound.ResumeStream(), 0);
  ASSERT_TRUE(StreamBlocks(sound, source, &recorder, 3)) << "no blocks after the resume";

  ASSERT_EQ(sound.StopStream(), 1);
  EXPECT_FALSE(sound.IsStreamPlaying());
  EXPECT_EQ(sound.StopStream(), 0);
  EXPECT_EQ(sound.PauseStream(), 0);

  // The recording holds exactly the blocks that were streamed.
  ASSERT_EQ(recorder.Close(), 1);
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  std::fseek(fp, 0, SEEK_END);
  long length = std::ftell(fp);
  std::fclose(fp);
  std::remove(path.c_str());
  EXPECT_EQ(length, kWaveHeaderSize + source.total);
  EXPECT_EQ(source.total, 1470L * source.blocks);

  // A stopped stream starts again from silence; a new format needs a new
  // buffer.
  ASSERT_EQ(sound.StartStream(), 1);
  ASSERT_TRUE(StreamBlocks(sound, source, nullptr, 1));
  sound.ReleaseStreamBuffer();
  EXPECT_FALSE(sound.IsStreamPlaying());
  EXPECT_EQ(sound.StartStream(), 0);
  ASSERT_EQ(sound.SetStreamFormat(11025, 8), 1);
  sound.bufferFactor = 4;
  ASSERT_EQ(sound.CreateStreamBuffer(), 1);
  ASSERT_EQ(sound.StartStream(), 1);
  ASSERT_TRUE(StreamBlocks(sound, source, nullptr, 2));
  EXPECT_EQ(source.lastBytes, 735);
  // Released while it plays: stops first, and the wait is bounded.
  sound.Release();
  EXPECT_FALSE(sound.HasDevice());
  EXPECT_FALSE(sound.HasStreamBuffer());
  EXPECT_EQ(sound.StartStream(), 0);
  EXPECT_TRUE(reported.empty());
}

TEST_F(DirectSoundTest, ClipsPlayLoopAndStop) {
  if (IsNoDeviceRun()) GTEST_SKIP();
  CDirectSound sound;
  ASSERT_EQ(sound.Init(window_), 1) << FirstReport();
  std::string folder = TempFolder();
  std::string clip = folder + "qx_dsound_clip.wav";
  std::string bad = folder + "qx_dsound_bad.wav";
  WriteClip(clip, 2205);
  std::FILE* fp = std::fopen(bad.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  std::fputs("RIFF\x04\0\0\0WAVE", fp);
  std::fclose(fp);

  EXPECT_EQ(sound.LoadClip(clip.c_str(), 0), 1);
  EXPECT_EQ(sound.LoadClip(clip.c_str(), 37), 1);
  EXPECT_EQ(sound.LoadClip(clip.c_str(), 38), 0);
  EXPECT_EQ(sound.LoadClip(clip.c_str(), -1), 0);
  EXPECT_EQ(sound.LoadClip(bad.c_str(), 5), 0);
  EXPECT_EQ(sound.LoadClip((folder + "qx_dsound_missing.wav").c_str(), 6), 0);
  EXPECT_TRUE(sound.HasClip(0));
  EXPECT_TRUE(sound.HasClip(37));
  EXPECT_FALSE(sound.HasClip(5));
  EXPECT_FALSE(sound.HasClip(6));

  EXPECT_EQ(sound.PlayClip(0), 1);
  EXPECT_EQ(sound.PlayClip(5), 0);  // the slot stays silent
  EXPECT_EQ(sound.PlayClip(38), 0);
  EXPECT_EQ(sound.PlayClip(-1), 0);
  EXPECT_EQ(sound.LoopClip(37), 1);
  EXPECT_EQ(sound.LoopClip(37), 1);  // a looping clip starts over
  EXPECT_EQ(sound.LoopClip(0), 1);   // one playing once is left alone
  EXPECT_EQ(sound.LoopClip(6), 0);
  EXPECT_EQ(sound.StopClip(37), 1);
  EXPECT_EQ(sound.StopClip(6), 0);
  // The cartridge boards reach the same clips through the clip seam.
  EXPECT_EQ(GetClipPlayer().PlayClip(37), 1);
  EXPECT_EQ(GetClipPlayer().StopClip(37), 1);
  GetClipPlayer().StopAllClips();

  // Sample rates the device cannot play are refused before it sees them (a
  // rate field of 0xFFFFFFFF made wine's mixer divide by zero).
  for (int rate : {-1, 99, 200001}) {
    WriteClip(bad, 2205, rate);
    EXPECT_EQ(sound.LoadClip(bad.c_str(), 7), 0) << rate;
    EXPECT_FALSE(sound.HasClip(7)) << rate;
    EXPECT_EQ(sound.PlayClip(7), 0) << rate;
  }
  fp = std::fopen(bad.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  std::fputs("RIFF\x04\0\0\0WAVE", fp);
  std::fclose(fp);

  // A bad file in a slot that held a clip leaves it empty.
  EXPECT_EQ(sound.LoadClip(bad.c_str(), 0), 0);
  EXPECT_FALSE(sound.HasClip(0));
  EXPECT_EQ(sound.PlayClip(0), 0);

  // The "ExtraSound" paths, relative ones taken against the program folder.
  ConfigExtraSound paths = {};
  std::snprintf(paths.Moepro[3], sizeof paths.Moepro[3], "qx_dsound_clip.wav");
  std::snprintf(paths.Moetennis[18], sizeof paths.Moetennis[18], "%s", clip.c_str());
  std::snprintf(paths.DiskSound[1], sizeof paths.DiskSound[1], "qx_dsound_missing.wav");
  EXPECT_EQ(sound.LoadClips(paths, folder.c_str()), 2);
  EXPECT_TRUE(sound.HasClip(3));
  EXPECT_TRUE(sound.HasClip(34));
  EXPECT_FALSE(sound.HasClip(36));

  sound.Release();
  EXPECT_FALSE(sound.HasClip(3));
  EXPECT_EQ(sound.PlayClip(3), 0);
  EXPECT_EQ(sound.LoopClip(3), 0);
  EXPECT_EQ(sound.StopClip(3), 0);
  sound.StopAllClips();
  std::remove(clip.c_str());
  std::remove(bad.c_str());
}

// No device: Init reports its error and the object stays usable and silent.
// Runs as its own test (dsound_win_no_device_test), with wine's audio
// drivers turned off from outside: a wine process hands its Unix
// environment, where wine and ALSA read their settings, to its children
// unchanged, so this program cannot take its own sound card away.
TEST_F(DirectSoundTest, NoSoundCardGoesOnSilently) {
  if (!IsNoDeviceRun()) {
    GTEST_SKIP() << "runs as dsound_win_no_device_test, with the audio drivers turned off";
  }
  CDirectSound sound;
  EXPECT_EQ(sound.Init(window_), 0);
  ASSERT_EQ(reported.size(), 1u);
  const std::string text = reported[0];
  EXPECT_TRUE(text == "CDirectSound:CoCreateInstance failed." ||
              text == "CDirectSound:IDirectSound->Initialize failed." ||
              text == "CDirectSound:SetCooperativeLevel failed." ||
              text == "CDirectSound:CreateSoundBuffer failed.")
      << text;
  std::printf("no-device error text: %s\n", text.c_str());
  EXPECT_FALSE(sound.HasDevice());
  EXPECT_EQ(sound.SetStreamFormat(44100, 16), 1);
  reported.clear();
  EXPECT_EQ(sound.CreateStreamBuffer(), 0);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], "CDirectSound:DirectSound object uninitialized.");
  EXPECT_EQ(sound.StartStream(), 0);
  EXPECT_EQ(sound.PauseStream(), 0);
  EXPECT_EQ(sound.ResumeStream(), 0);
  EXPECT_EQ(sound.StopStream(), 0);
  CountingSource source;
  EXPECT_EQ(sound.StreamBlock(source, nullptr), 0);
  EXPECT_EQ(source.blocks, 0);
  std::string clip = TempFolder() + "qx_dsound_child_clip.wav";
  WriteClip(clip, 100);
  EXPECT_EQ(sound.LoadClip(clip.c_str(), 0), 0);
  EXPECT_EQ(sound.PlayClip(0), 0);
  EXPECT_EQ(GetClipPlayer().LoopClip(0), 0);
  sound.StopAllClips();
  sound.Release();
  std::remove(clip.c_str());
}

}  // namespace
