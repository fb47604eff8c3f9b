#include "media/sound_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/wave_writer.h"

namespace {

// A looping buffer that remembers what was done to it. The test moves the
// cursors by hand.
class FakeBuffer : public StreamBufferPort {
 public:
  explicit FakeBuffer(uint32_t bytes) : data(bytes, 0x5A) {}

  bool Lock(uint32_t offset, uint32_t bytes, bool wholeBuffer, LockedRegion regions[2]) override {
    ++locks;
    if (failLock) return false;
    if (wholeBuffer) {
      offset = 0;
      bytes = static_cast<uint32_t>(data.size());
    }
    lastLockOffset = offset;
    lastLockBytes = bytes;
    uint32_t first = std::min<uint32_t>(bytes, static_cast<uint32_t>(data.size()) - offset);
    regions[0] = {data.data() + offset, first};
    regions[1] = bytes > first ? LockedRegion{data.data(), bytes - first} : LockedRegion{};
    locked = true;
    return true;
  }
  bool Unlock(const LockedRegion[2]) override {
    EXPECT_TRUE(locked);
    locked = false;
    ++unlocks;
    return true;
  }
  bool PlayLooped() override {
    playing = true;
    ++plays;
    return true;
  }
  bool Stop() override {
    playing = stuckPlaying;
    ++stops;
    return true;
  }
  bool Rewind() override {
    position = 0;
    ++rewinds;
    return true;
  }
  bool IsPlaying() override {
    ++statusReads;
    return playing;
  }
  bool GetCursors(uint32_t* play, uint32_t* write) override {
    if (failCursors) return false;
    *play = position;
    *write = writeCursor;
    return true;
  }

  std::vector<uint8_t> data;
  bool failLock = false;
  bool failCursors = false;
  bool stuckPlaying = false;
  bool playing = false;
  bool locked = false;
  uint32_t position = 1234;
  uint32_t writeCursor = 0;
  uint32_t lastLockOffset = 0;
  uint32_t lastLockBytes = 0;
  int locks = 0;
  int unlocks = 0;
  int plays = 0;
  int stops = 0;
  int rewinds = 0;
  int statusReads = 0;
};

// Writes a counting pattern and counts the calls.
struct PatternSource {
  void RenderSamples(void* buffer, int bytes) {
    auto* p = static_cast<uint8_t*>(buffer);
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(next++);
    ++calls;
    lastBytes = bytes;
  }
  int next = 1;
  int calls = 0;
  int lastBytes = 0;
};

StreamGeometry Geometry(int rate, int bits, int factor) {
  StreamGeometry g;
  EXPECT_TRUE(ComputeStreamGeometry(rate, bits, factor, &g));
  return g;
}

TEST(SoundStream, FormatTable) {
  EXPECT_TRUE(IsStreamFormat(96000, 8));
  EXPECT_TRUE(IsStreamFormat(22050, 16));
  EXPECT_TRUE(IsStreamFormat(192000, 16));
  EXPECT_FALSE(IsStreamFormat(44100, 12));
  EXPECT_FALSE(IsStreamFormat(44000, 16));
  EXPECT_FALSE(IsStreamFormat(0, 0));
  int pairs = 0;
  for (int rate : {11025, 22050, 32000, 44100, 48000, 96000, 192000}) {
    for (int bits : {8, 16}) pairs += IsStreamFormat(rate, bits);
  }
  EXPECT_EQ(pairs, kStreamFormatCount);
  EXPECT_EQ(SilenceByte(8), 0x80);
  EXPECT_EQ(SilenceByte(16), 0x00);
}

TEST(SoundStream, Geometry) {
  struct Case {
    int rate, bits, factor;
    int expectedFactor;
    uint32_t blockBytes, blockCount, streamBytes;
  };
  const Case cases[] = {
      {22050, 16, 0, 2, 1470, 20, 29400},     // "BufferSize" 0 and 1 give 2
      {22050, 16, 1, 2, 1470, 20, 29400},
      {22050, 16, -5, 2, 1470, 20, 29400},
      {11025, 8, 4, 4, 735, 40, 29400},
      {11025, 16, 2, 2, 734, 20, 14680},      // 735 rounded down to whole samples
      {44100, 16, 3, 3, 4410, 30, 132300},
      {192000, 16, 10, 10, 64000, 100, 6400000},
  };
  for (const Case& c : cases) {
    StreamGeometry g;
    ASSERT_TRUE(ComputeStreamGeometry(c.rate, c.bits, c.factor, &g)) << c.rate << " " << c.factor;
    EXPECT_EQ(g.factor, c.expectedFactor);
    EXPECT_EQ(g.blockAlign, static_cast<uint32_t>(c.bits / 8));
    EXPECT_EQ(g.bytesPerSecond, static_cast<uint32_t>(c.rate * c.bits / 8));
    EXPECT_EQ(g.blockBytes, c.blockBytes) << c.rate << " " << c.bits << " " << c.factor;
    EXPECT_EQ(g.blockCount, c.blockCount);
    EXPECT_EQ(g.streamBytes, c.streamBytes);
  }
  // An absurd factor from a hand-edited ini file gives no buffer instead of
  // sizes that wrapped around.
  StreamGeometry g;
  EXPECT_FALSE(ComputeStreamGeometry(192000, 16, 1000000, &g));
  EXPECT_FALSE(ComputeStreamGeometry(192000, 16, 0x7FFFFFFF, &g));
  EXPECT_EQ(g.blockBytes, 0u);
}

TEST(SoundStream, StartFillsSilenceAndPlaysFromTheStart) {
  for (int bits : {8, 16}) {
    StreamGeometry g = Geometry(22050, bits, 2);
    FakeBuffer buffer(g.streamBytes);
    SoundStream stream;
    stream.Attach(&buffer, g);
    EXPECT_EQ(stream.LastBlock(), 0);
    EXPECT_EQ(stream.Start(), 1);
    EXPECT_TRUE(stream.IsPlaying());
    EXPECT_FALSE(stream.IsPaused());
    EXPECT_EQ(stream.LastBlock(), -1);
    EXPECT_EQ(buffer.data, std::vector<uint8_t>(g.streamBytes, SilenceByte(bits)));
    EXPECT_EQ(buffer.position, 0u);
    EXPECT_TRUE(buffer.playing);
    EXPECT_EQ(buffer.unlocks, 1);
    // Already playing: nothing.
    EXPECT_EQ(stream.Start(), 0);
    EXPECT_EQ(buffer.plays, 1);
  }
}

TEST(SoundStream, NothingWithoutABuffer) {
  SoundStream stream;
  uint32_t offset = 7, bytes = 7;
  PatternSource source;
  EXPECT_EQ(stream.Start(), 0);
  EXPECT_EQ(stream.Pause(), 0);
  EXPECT_EQ(stream.Resume(), 0);
  EXPECT_EQ(stream.Stop(), 0);
  EXPECT_EQ(stream.GetNextBlock(&offset, &bytes), 0);
  EXPECT_EQ(stream.FillNextBlock(source, nullptr), 0);
  EXPECT_EQ(source.calls, 0);
  EXPECT_EQ(offset, 7u);
  stream.Detach();
}

TEST(SoundStream, LockFailureOnStartThrows) {
  StreamGeometry g = Geometry(22050, 16, 2);
  FakeBuffer buffer(g.streamBytes);
  buffer.failLock = true;
  SoundStream stream;
  stream.Attach(&buffer, g);
  try {
    stream.Start();
    FAIL() << "no throw";
  } catch (const char* text) {
    EXPECT_STREQ(text, "CDirectSound:Lock failed.");
  }
  EXPECT_FALSE(stream.IsPlaying());
  EXPECT_EQ(buffer.plays, 0);
}

// The block after the write cursor's block, once per block, wrapping at the
// end of the buffer.
TEST(SoundStream, NextBlockFollowsTheWriteCursor) {
  StreamGeometry g = Geometry(22050, 16, 2);  // 20 blocks of 1470 bytes
  FakeBuffer buffer(g.streamBytes);
  SoundStream stream;
  stream.Attach(&buffer, g);
  ASSERT_EQ(stream.Start(), 1);

  struct Step {
    uint32_t writeCursor;
    int result;
    uint32_t offset;
  };
  const Step steps[] = {
      {0, 1, 1470},            // block 0 is new after a start: fill block 1
      {0, 0, 0},               // same block: nothing
      {1469, 0, 0},            // still block 0
      {1470, 1, 2 * 1470},     // block 1
      {5 * 1470 + 3, 1, 6 * 1470},  // cursors can skip blocks
      {19 * 1470, 1, 0},       // the last block: fill the first (wrap)
      {19 * 1470 + 1469, 0, 0},
      {10, 1, 1470},           // round again
  };
  for (const Step& s : steps) {
    buffer.writeCursor = s.writeCursor;
    uint32_t offset = 0xDEAD, bytes = 0xDEAD;
    EXPECT_EQ(stream.GetNextBlock(&offset, &bytes), s.result) << s.writeCursor;
    if (s.result) {
      EXPECT_EQ(offset, s.offset) << s.writeCursor;
      EXPECT_EQ(bytes, 1470u);
      EXPECT_EQ(stream.LastBlock(), static_cast<int>(s.writeCursor / 1470));
    }
  }
  // Unreadable cursors: nothing new, and the last block stays.
  buffer.failCursors = true;
  buffer.writeCursor = 3 * 1470;
  uint32_t offset = 0, bytes = 0;
  EXPECT_EQ(stream.GetNextBlock(&offset, &bytes), 0);
  EXPECT_EQ(stream.LastBlock(), 0);
}

TEST(SoundStream, FillsEachBlockOnceAndRecordsIt) {
  StreamGeometry g = Geometry(11025, 8, 4);  // 40 blocks of 735 bytes
  FakeBuffer buffer(g.streamBytes);
  SoundStream stream;
  stream.Attach(&buffer, g);
  ASSERT_EQ(stream.Start(), 1);

  std::string path = testing::TempDir() + "qx_stream_record.wav";
  WaveWriter recorder;
  ASSERT_NE(recorder.Open(path.c_str(), 11025, 8, 0), 0);

  PatternSource source;
  std::vector<uint8_t> expectedRecording;
  for (uint32_t block : {0u, 0u, 1u, 39u, 39u}) {
    buffer.writeCursor = block * 735 + 100;
    int before = source.calls;
    int filled = stream.FillNextBlock(source, &recorder);
    EXPECT_EQ(filled, source.calls - before);
    if (!filled) continue;
    uint32_t target = (block + 1) % 40;
    EXPECT_EQ(buffer.lastLockOffset, target * 735);
    EXPECT_EQ(buffer.lastLockBytes, 735u);
    EXPECT_EQ(source.lastBytes, 735);
    EXPECT_FALSE(buffer.locked);
    expectedRecording.insert(expectedRecording.end(), buffer.data.begin() + target * 735,
                             buffer.data.begin() + (target + 1) * 735);
  }
  EXPECT_EQ(source.calls, 3);
  // Blocks that were never due keep their silence.
  EXPECT_EQ(buffer.data[5 * 735], 0x80);
  ASSERT_EQ(recorder.Close(), 1);

  std::FILE* fp = std::fopen(path.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  std::vector<uint8_t> file(kWaveHeaderSize + expectedRecording.size() + 1);
  size_t got = std::fread(file.data(), 1, file.size(), fp);
  std::fclose(fp);
  std::remove(path.c_str());
  ASSERT_EQ(got, kWaveHeaderSize + expectedRecording.size());
  EXPECT_TRUE(std::equal(expectedRecording.begin(), expectedRecording.end(),
                         file.begin() + kWaveHeaderSize));
}

TEST(SoundStream, FailedLockSkipsTheBlock) {
  StreamGeometry g = Geometry(22050, 16, 2);
  FakeBuffer buffer(g.streamBytes);
  SoundStream stream;
  stream.Attach(&buffer, g);
  ASSERT_EQ(stream.Start(), 1);
  PatternSource source;
  buffer.failLock = true;
  buffer.writeCursor = 0;
  EXPECT_EQ(stream.FillNextBlock(source, nullptr), 0);
  buffer.failLock = false;
  EXPECT_EQ(stream.FillNextBlock(source, nullptr), 0);  // that block is gone
  EXPECT_EQ(source.calls, 0);
  buffer.writeCursor = 1470;
  EXPECT_EQ(stream.FillNextBlock(source, nullptr), 1);
}

TEST(SoundStream, PauseAndResume) {
  StreamGeometry g = Geometry(22050, 16, 2);
  FakeBuffer buffer(g.streamBytes);
  SoundStream stream;
  stream.Attach(&buffer, g);
  EXPECT_EQ(stream.Pause(), 0);   // not started
  EXPECT_EQ(stream.Resume(), 0);
  ASSERT_EQ(stream.Start(), 1);
  EXPECT_EQ(stream.Resume(), 0);  // not paused

  PatternSource source;
  buffer.writeCursor = 0;
  EXPECT_EQ(stream.FillNextBlock(source, nullptr), 1);

  buffer.position = 2000;
  EXPECT_EQ(stream.Pause(), 1);
  EXPECT_TRUE(stream.IsPaused());
  EXPECT_TRUE(stream.IsPlaying());
  EXPECT_FALSE(buffer.playing);
  EXPECT_EQ(buffer.position, 2000u);  // stays where it was
  EXPECT_EQ(stream.Pause(), 0);

  // Nothing is rendered while paused, even when a new block is due.
  buffer.writeCursor = 1470;
  EXPECT_EQ(stream.FillNextBlock(source, nullptr), 0);
  EXPECT_EQ(source.calls, 1);

  EXPECT_EQ(stream.Resume(), 1);
  EXPECT_FALSE(stream.IsPaused());
  EXPECT_TRUE(buffer.playing);
  EXPECT_EQ(buffer.position, 2000u);  // plays on, no rewind
  EXPECT_EQ(stream.FillNextBlock(source, nullptr), 1);
  EXPECT_EQ(buffer.lastLockOffset, 2 * 1470u);
}

TEST(SoundStream, StopRewindsAndAllowsAStart) {
  StreamGeometry g = Geometry(22050, 16, 2);
  FakeBuffer buffer(g.streamBytes);
  SoundStream stream;
  stream.Attach(&buffer, g);
  ASSERT_EQ(stream.Start(), 1);
  ASSERT_EQ(stream.Pause(), 1);
  buffer.position = 999;
  EXPECT_EQ(stream.Stop(), 1);
  EXPECT_FALSE(stream.IsPlaying());
  EXPECT_FALSE(stream.IsPaused());
  EXPECT_EQ(buffer.position, 0u);
  EXPECT_EQ(stream.Stop(), 0);
  EXPECT_EQ(stream.Pause(), 0);
  EXPECT_EQ(stream.Start(), 1);
  EXPECT_EQ(stream.LastBlock(), -1);
}

// A buffer that never reports that it stopped must not hang the caller.
TEST(SoundStream, StopWaitIsBounded) {
  StreamGeometry g = Geometry(22050, 16, 2);
  FakeBuffer buffer(g.streamBytes);
  buffer.stuckPlaying = true;
  SoundStream stream;
  stream.Attach(&buffer, g);
  ASSERT_EQ(stream.Start(), 1);
  EXPECT_EQ(stream.Stop(), 1);
  EXPECT_FALSE(stream.IsPlaying());
  EXPECT_LE(buffer.statusReads, kStopWaitPolls + 1);
  EXPECT_EQ(buffer.position, 0u);

  // The same wait when the buffer is detached while it plays.
  ASSERT_EQ(stream.Start(), 1);
  buffer.statusReads = 0;
  stream.Detach();
  EXPECT_LE(buffer.statusReads, kStopWaitPolls + 1);
  EXPECT_FALSE(stream.HasBuffer());
}

TEST(SoundStream, DetachStopsAPlayingStream) {
  StreamGeometry g = Geometry(22050, 16, 2);
  FakeBuffer buffer(g.streamBytes);
  SoundStream stream;
  stream.Attach(&buffer, g);
  ASSERT_EQ(stream.Start(), 1);
  stream.Detach();
  EXPECT_FALSE(buffer.playing);
  EXPECT_EQ(buffer.stops, 1);
  EXPECT_EQ(buffer.position, 0u);
  EXPECT_FALSE(stream.IsPlaying());
  EXPECT_EQ(stream.Start(), 0);
}

}  // namespace
