/*
 * Records through WaveWriter into temporary files and compares the whole result with a header
 * built here independently, followed by the samples. A recording runs from Open through Write to
 * Close, and its file appears under the requested name only when it is finished, be it by Close,
 * by a second Open or by the writer's destruction. The later tests make a write or the final
 * replacement fail and check what is left on disk and what TakeFailure and Kept report. CWaveData
 * and, where installed, soxi read the files back as a second opinion.
 */
#include "media/wave_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "media/wave_data.h"
#include "tests/base/replace_refused.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened reads as empty, just like one with no bytes, so absence is checked
// with FileExists instead.
Bytes ReadFile(const std::string& path) {
  Bytes b;
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return b;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) b.insert(b.end(), buf, buf + n);
  std::fclose(fp);
  return b;
}

bool FileExists(const std::string& path) {
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  if (fp) std::fclose(fp);
  return fp != nullptr;
}

std::string TempPath(const char* name) { return testing::TempDir() + name; }

// The header written out by hand, field by field.
Bytes ExpectedHeader(uint32_t dataBytes, uint16_t channels, uint32_t rate, uint16_t bits) {
  // Bytes in one sample of all channels: 16 bits in stereo give 16 / 8 * 2 = 4.
  uint16_t align = static_cast<uint16_t>(bits / 8 * channels);
  Bytes h;
  auto id = [&](const char* s) {
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(s[i]));
  };
  // Takes 32 bits so that u32 can be built from two calls, low half first.
  auto u16 = [&](uint32_t v) {
    h.push_back(static_cast<uint8_t>(v));
    h.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  id("RIFF");
  // The header has 44 bytes and the RIFF size leaves out the first 8, hence 36 plus the samples:
  // 44136 for 44100 bytes of data.
  u32(36 + dataBytes);
  id("WAVE");
  id("fmt ");
  u32(16);
  u16(1);
  u16(channels);
  u32(rate);
  u32(rate * align);
  u16(align);
  u16(bits);
  id("data");
  u32(dataBytes);
  return h;
}

// One second of a 16-bit ramp, written in stream blocks of 1/60 s.
Bytes RecordOneSecond(WaveWriter& writer) {
  Bytes samples;
  for (int i = 0; i < 22050; ++i) {
    // The ramp climbs by 3 from -30000 and wraps once near its end: sample 20922 is 32766 and the
    // next is -32767. Both signs and many byte values are therefore covered.
    int16_t s = static_cast<int16_t>(i * 3 - 30000);
    samples.push_back(static_cast<uint8_t>(s));
    samples.push_back(static_cast<uint8_t>(s >> 8));
  }
  // The 44100 bytes divide into exactly 30 blocks of 1470, so the last one does not read past the
  // end. The blocks must join up in the file without a gap.
  for (size_t pos = 0; pos < samples.size(); pos += 1470) {
    EXPECT_EQ(writer.Write(samples.data() + pos, 1470), 1);
  }
  return samples;
}

TEST(WaveWriter, OneSecondIsByteExact) {
  std::string path = TempPath("qx_wave_one_second.wav");
  WaveWriter writer;
  ASSERT_NE(writer.Open(path.c_str(), 22050, 16, 0), 0);
  EXPECT_TRUE(writer.IsRecording());
  Bytes samples = RecordOneSecond(writer);
  ASSERT_EQ(writer.Close(), 1);
  EXPECT_FALSE(writer.IsRecording());
  EXPECT_FALSE(writer.TakeFailure());

  Bytes expected = ExpectedHeader(44100, 1, 22050, 16);
  // The header stays readable after Close and then holds the final sizes, the same as those in the
  // file.
  EXPECT_EQ(Bytes(writer.Header(), writer.Header() + kWaveHeaderSize), expected);
  expected.insert(expected.end(), samples.begin(), samples.end());
  EXPECT_EQ(ReadFile(path), expected);

  // Our own clip parser reads it back.
  CWaveData wave;
  // 22050 samples of 2 bytes make both the byte rate and the data size 44100.
  ASSERT_EQ(wave.Load(path.c_str()), 1);
  EXPECT_EQ(wave.Format().avgBytesPerSec, 44100u);
  EXPECT_EQ(wave.Format().blockAlign, 2);
  EXPECT_EQ(wave.SampleBytes(), 44100u);
  std::remove(path.c_str());
}

#ifndef _WIN32
// Returns what the command prints, without the line end, so that it can be compared as a plain
// string. A command that fails to start or prints nothing gives "", which equals none of the
// expected answers.
std::string RunCommand(const std::string& command) {
  std::string out;
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}
#endif

TEST(WaveWriter, SoxReadsTheFile) {
#ifdef _WIN32
  GTEST_SKIP() << "soxi is a host tool; checked in the native build";
#else
  // The shell's own lookup answers with a non-zero status when the tool is missing; its output is
  // thrown away to keep the test log short.
  if (std::system("command -v soxi >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "soxi (package sox) is not installed: the sox check is skipped";
  }
  struct Case {
    int rate, bits, stereo;
    // Has to be a whole number of sample blocks, because the expected sample count is divided out
    // of it.
    uint32_t bytes;
  };
  const Case cases[] = {
      {22050, 16, 0, 44100},
      {11025, 8, 0, 735 * 4},
      {48000, 16, 1, 4 * 4800},
  };
  for (const Case& c : cases) {
    std::string path = TempPath("qx_wave_sox.wav");
    WaveWriter writer;
    ASSERT_NE(writer.Open(path.c_str(), c.rate, c.bits, c.stereo), 0);
    Bytes samples(c.bytes);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 13);
    ASSERT_EQ(writer.Write(samples.data(), c.bytes), 1);
    ASSERT_EQ(writer.Close(), 1);
    int channels = c.stereo ? 2 : 1;
    EXPECT_EQ(RunCommand("soxi -r " + path), std::to_string(c.rate));
    EXPECT_EQ(RunCommand("soxi -c " + path), std::to_string(channels));
    EXPECT_EQ(RunCommand("soxi -b " + path), std::to_string(c.bits));
    // soxi counts samples per channel: 19200 bytes at 16 bits in stereo are 19200 / 2 / 2 = 4800.
    EXPECT_EQ(RunCommand("soxi -s " + path), std::to_string(c.bytes / (c.bits / 8) / channels));
    // PCM in a WAVE file is unsigned at 8 bits and signed at 16, so the name depends on the depth
    // alone.
    EXPECT_EQ(RunCommand("soxi -e " + path), c.bits == 8 ? "Unsigned Integer PCM" : "Signed Integer PCM");
    std::remove(path.c_str());
  }
#endif
}

TEST(WaveWriter, HeaderBeforeOpen) {
  WaveWriter writer;
  Bytes h(writer.Header(), writer.Header() + kWaveHeaderSize);
  // Starts from zeros, so rate, channels, depth and both sizes are expected to be 0 until a file
  // is opened; only the ids and the two constants below are set.
  Bytes expected(kWaveHeaderSize, 0);
  auto put = [&](size_t at, const char* s) { std::copy(s, s + 4, expected.begin() + at); };
  put(0, "RIFF");
  put(8, "WAVE");
  put(12, "fmt ");
  // The length of the fmt body at offset 16 and the PCM tag at offset 20; both are small enough
  // for their low byte alone.
  expected[16] = 16;
  expected[20] = 1;
  put(36, "data");
  EXPECT_EQ(h, expected);
  EXPECT_FALSE(writer.IsRecording());
  // Closing or writing without a file does nothing.
  EXPECT_EQ(writer.Write("abcd", 4), 1);
  // With no recording open there is nothing to finish, which counts as success and not as a
  // failure to report.
  EXPECT_EQ(writer.Close(), 1);
  EXPECT_FALSE(writer.TakeFailure());
}

TEST(WaveWriter, ClosedAtOnceHoldsTheHeaderAlone) {
  std::string path = TempPath("qx_wave_empty.wav");
  WaveWriter writer;
  ASSERT_NE(writer.Open(path.c_str(), 44100, 8, 1), 0);
  ASSERT_EQ(writer.Close(), 1);
  // With no data the RIFF size is 36 and the file ends after its 44 header bytes.
  EXPECT_EQ(ReadFile(path), ExpectedHeader(0, 2, 44100, 8));
  std::remove(path.c_str());
}

TEST(WaveWriter, SecondOpenFinalisesTheFirst) {
  std::string first = TempPath("qx_wave_first.wav");
  std::string second = TempPath("qx_wave_second.wav");
  WaveWriter writer;
  ASSERT_NE(writer.Open(first.c_str(), 22050, 16, 0), 0);
  ASSERT_EQ(writer.Write("\x01\x02\x03\x04", 4), 1);
  // Opening while recording must finish the first file before the new format is taken over. Its
  // header below still has 22050 Hz and 16 bits.
  ASSERT_NE(writer.Open(second.c_str(), 11025, 8, 0), 0);
  ASSERT_EQ(writer.Write("\x80\x81", 2), 1);

  Bytes expected = ExpectedHeader(4, 1, 22050, 16);
  expected.insert(expected.end(), {1, 2, 3, 4});
  EXPECT_EQ(ReadFile(first), expected);

  // The writer's destruction finalises the second.
  std::remove(first.c_str());
  {
    // A second writer in a block of its own, so that its destructor runs before the file is read.
    // The outer writer is still recording meanwhile.
    WaveWriter other;
    ASSERT_NE(other.Open(first.c_str(), 32000, 16, 0), 0);
    ASSERT_EQ(other.Write("\x05\x06", 2), 1);
  }
  expected = ExpectedHeader(2, 1, 32000, 16);
  expected.insert(expected.end(), {5, 6});
  EXPECT_EQ(ReadFile(first), expected);

  ASSERT_EQ(writer.Close(), 1);
  expected = ExpectedHeader(2, 1, 11025, 8);
  expected.insert(expected.end(), {0x80, 0x81});
  EXPECT_EQ(ReadFile(second), expected);
  std::remove(first.c_str());
  std::remove(second.c_str());
}

// The recording goes to a file beside the old one and replaces it only when
// it is complete.
TEST(WaveWriter, ExistingFileIsReplacedWhenTheRecordingEnds) {
  std::string path = TempPath("qx_wave_replace.wav");
  std::FILE* fp = std::fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  // Much longer than the 46 bytes of the new recording, so a tail left over from the old file
  // would show in the comparison.
  Bytes junk(5000, 0xEE);
  std::fwrite(junk.data(), 1, junk.size(), fp);
  std::fclose(fp);
  WaveWriter writer;
  ASSERT_NE(writer.Open(path.c_str(), 22050, 16, 0), 0);
  ASSERT_EQ(writer.Write("\x01\x02", 2), 1);
  EXPECT_EQ(ReadFile(path), junk) << "the old file is whole while recording";
  ASSERT_EQ(writer.Close(), 1);
  Bytes expected = ExpectedHeader(2, 1, 22050, 16);
  expected.insert(expected.end(), {1, 2});
  EXPECT_EQ(ReadFile(path), expected);
  // The working file must be gone once it has taken the place of the old one.
  EXPECT_FALSE(FileExists(path + ".tmp"));
  EXPECT_STREQ(writer.Path(), path.c_str());
  std::remove(path.c_str());
}

// A write that fails, in the middle or when the recording is put in place,
// keeps the old file whole, drops the recording and is reported once.
TEST(WaveWriter, FailedWriteKeepsTheOldFile) {
  struct Case {
    int failingWrite;  // counted from the first block; 4 is the replacement
    int blocksTaken;
  };
  // With three blocks offered, a failure at block n leaves n - 1 taken. In the last case all three
  // are taken and only the step in Close fails.
  const Case cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}};
  const std::string path = TempPath("qx_wave_keep.wav");
  const Bytes old = {'o', 'l', 'd'};
  for (const Case& c : cases) {
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    std::fwrite(old.data(), 1, old.size(), fp);
    std::fclose(fp);
    WaveWriter writer;
    ASSERT_NE(writer.Open(path.c_str(), 22050, 16, 0), 0);
    // Set after Open, so that the count begins with the first block.
    FailNthFileWrite(c.failingWrite);
    int taken = 0;
    // A failed block ends the recording, and with it the loop. If the second write fails, the
    // results are 1 and then 0, and taken is 1.
    for (int i = 0; i < 3 && writer.IsRecording(); ++i) taken += writer.Write("\x01\x02", 2);
    // After a failed block no recording is open any more, so Close has nothing to do and returns
    // 1. It returns 0 only when the replacement itself fails.
    const int closed = writer.Close();
    // Switched off before the checks, so that no later write of this or the next case is hit.
    FailNthFileWrite(0);
    EXPECT_EQ(taken, c.blocksTaken) << c.failingWrite;
    EXPECT_EQ(closed, c.failingWrite == 4 ? 0 : 1) << c.failingWrite;
    EXPECT_FALSE(writer.IsRecording());
    EXPECT_TRUE(writer.TakeFailure()) << c.failingWrite;
    EXPECT_FALSE(writer.TakeFailure()) << "reported once";
    EXPECT_EQ(ReadFile(path), old) << c.failingWrite;
    EXPECT_FALSE(FileExists(path + ".tmp")) << c.failingWrite;
    EXPECT_STREQ(writer.Kept(), "") << "a recording that failed to be written is not kept";
    EXPECT_EQ(writer.Write("\x01\x02", 2), 1) << "nothing is recorded after the failure";
  }
  std::remove(path.c_str());
}

// A recording written whole whose old file cannot be replaced (a player has
// it open) is kept beside it and reported once, naming where; the old file
// stays.
TEST(WaveWriter, ARecordingThatCannotReplaceItsFileIsKeptBesideIt) {
  const std::string path = TempPath("qx_wave_held.wav");
  const std::string kept = TempPath("qx_wave_held (1).wav");
  // A file left by an earlier run would occupy the name under which the recording is expected.
  std::remove(kept.c_str());
  const Bytes old = {'o', 'l', 'd'};
  ASSERT_TRUE(WriteFileBytes(path, old));
  WaveWriter writer;
  ASSERT_NE(writer.Open(path.c_str(), 22050, 16, 0), 0);
  ASSERT_EQ(writer.Write("\x01\x02\x03\x04", 4), 1);
  // Neither of the results Close gives, so a call that did not happen cannot pass for one.
  int closed = -1;
  {
    // The old file is held only for this block. It must be released again before the files are
    // read and before the second recording replaces it.
    ReplaceRefused held(path);
    if (!held.ok()) GTEST_SKIP() << ReplaceRefused::kCannot;
    closed = writer.Close();
  }
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(writer.TakeFailure());
  EXPECT_FALSE(writer.TakeFailure()) << "reported once";
  EXPECT_EQ(std::string(writer.Kept()), kept);
  Bytes expected = ExpectedHeader(4, 1, 22050, 16);
  expected.insert(expected.end(), {1, 2, 3, 4});
  EXPECT_EQ(ReadFile(kept), expected);
  EXPECT_EQ(ReadFile(path), old);
  EXPECT_FALSE(FileExists(path + ".tmp"));
  // The next recording starts with nothing kept.
  ASSERT_NE(writer.Open(path.c_str(), 22050, 16, 0), 0);
  EXPECT_STREQ(writer.Kept(), "");
  // Nothing holds the file now, so the same path can be replaced, here by a recording without
  // samples.
  EXPECT_EQ(writer.Close(), 1);
  std::remove(path.c_str());
  std::remove(kept.c_str());
}

TEST(WaveWriter, FileThatCannotBeCreated) {
  std::string path = TempPath("qx_no_such_folder/inner/rec.wav");
  WaveWriter writer;
  // The folder is missing, so already Open fails, and the writer must behave afterwards as if it
  // had never been opened.
  EXPECT_EQ(writer.Open(path.c_str(), 22050, 16, 0), 0);
  EXPECT_FALSE(writer.IsRecording());
  EXPECT_EQ(writer.Write("abcd", 4), 1);  // nothing is recorded
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(writer.Open(nullptr, 22050, 16, 0), 0);
}

}  // namespace
