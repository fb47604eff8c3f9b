/*
 * Builds RIFF/WAVE images in memory, byte by byte, and checks which of them CWaveData takes. The
 * builders nest: Format and Samples make chunk bodies, Chunk puts an id and a size before a body,
 * and Riff wraps the chunks into a file image. Chunk and Riff can also write a false size, which
 * is how most damaged files are made. Two tables hold the accepted and the refused images, and the
 * last test takes the same bytes through a file on disk.
 */
#include "media/wave_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as RIFF stores numbers: 22050 is 0x5622 and goes out as 22 56. The bits above 16
// are dropped by the casts, so Add32 can pass its whole value for the lower half.
void Add16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Add32(Bytes& b, uint32_t v) {
  Add16(b, v);
  Add16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so a short id must carry its space, as "fmt "
// does.
void AddId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// A chunk with its real size (or `size` when given), padded to even length.
Bytes Chunk(const char* id, const Bytes& body, int64_t size = -1) {
  Bytes b;
  AddId(b, id);
  // The size is an int64_t so that any negative value can mean "use the real size" while
  // 0xFFFFFFFF is still a size that can be written.
  Add32(b, size < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(size));
  b.insert(b.end(), body.begin(), body.end());
  // The pad follows the real body, not the claimed size, and is not counted in the size field.
  // Nine bytes give a size of 9 and a chunk of 8 + 9 + 1 = 18 bytes.
  if (body.size() & 1) b.push_back(0);
  return b;
}

// The defaults describe 16-bit mono PCM at 22050 Hz. The byte rate and the block size are worked
// out from the other arguments, so a case changes only what it is about.
Bytes Format(uint16_t tag = 1, uint16_t channels = 1, uint32_t rate = 22050, uint16_t bits = 16,
             size_t length = 16) {
  Bytes b;
  Add16(b, tag);
  Add16(b, channels);
  Add32(b, rate);
  Add32(b, rate * channels * bits / 8);
  Add16(b, static_cast<uint16_t>(channels * bits / 8));
  Add16(b, bits);
  Add16(b, 0);  // extra size, cut off below unless length > 16
  // Cuts or extends the 18 bytes written so far: 16 drops the extra size, 14 also drops the bits
  // per sample, and 40 adds 22 zero bytes.
  b.resize(length, 0);
  return b;
}

Bytes Samples(size_t n) {
  Bytes b;
  // Steps of 7 modulo 256 repeat only after 256 bytes, so a clip read from a slightly wrong offset
  // does not compare equal. The same n gives the same bytes again.
  for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(i * 7 + 1));
  return b;
}

// "RIFF" <size> "WAVE" and the chunks; the RIFF size is the real one unless
// given.
Bytes Riff(const std::vector<Bytes>& chunks, int64_t riffSize = -1, const char* form = "WAVE") {
  Bytes body;
  AddId(body, form);
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  AddId(b, "RIFF");
  // The RIFF size counts the form id and the chunks but not its own 8-byte header: 4 + 24 + 108 =
  // 136 for a file of 144 bytes.
  Add32(b, riffSize < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(riffSize));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// The expected offsets are sums of what comes before the samples. The plain file has 12 bytes of
// RIFF header, 24 of fmt chunk and 8 of data header, which makes 44; a second fmt chunk adds 24
// and gives 68.
TEST(WaveData, AcceptsPcmFiles) {
  struct Case {
    const char* what;
    Bytes file;
    uint32_t dataBytes;
    size_t dataOffset;
    uint16_t bits;
  };
  const Bytes fmt = Chunk("fmt ", Format());
  const Bytes data = Chunk("data", Samples(100));
  const Bytes list = Chunk("LIST", Samples(9));  // odd: one pad byte follows
  Bytes trailing = Riff({fmt, data});
  trailing.insert(trailing.end(), {1, 2, 3});
  // Written as a stream: the RIFF size claims more than the file holds.
  const Bytes whole = Riff({fmt, data});
  // The real RIFF size is the file size less 8, so this one claims two bytes more than there are.
  const Bytes riffBeyondFile = Riff({fmt, data}, static_cast<int64_t>(whole.size()) - 8 + 2);
  const Bytes riffMax = Riff({fmt, data}, 0xFFFFFFFF);
  const Case cases[] = {
      {"plain", Riff({fmt, data}), 100, 44, 16},
      {"LIST between fmt and data", Riff({fmt, list, data}), 100, 44 + 18, 16},
      {"data before fmt", Riff({data, fmt}), 100, 20, 16},
      {"18-byte fmt", Riff({Chunk("fmt ", Format(1, 2, 44100, 8, 18)), data}), 100, 46, 8},
      {"14-byte fmt", Riff({Chunk("fmt ", Format(1, 1, 22050, 16, 14)), data}), 100, 42, 0},
      {"empty data chunk skipped", Riff({fmt, Chunk("data", {}), data}), 100, 52, 16},
      {"odd data size", Riff({fmt, Chunk("data", Samples(7))}), 7, 44, 16},
      {"bytes after the RIFF chunk", trailing, 100, 44, 16},
      {"RIFF size beyond the file", riffBeyondFile, 100, 44, 16},
      {"RIFF size at its maximum", riffMax, 100, 44, 16},
      {"second fmt ignored", Riff({fmt, Chunk("fmt ", Format(3)), data}), 100, 68, 16},
  };
  for (const Case& c : cases) {
    CWaveData wave;
    // Stops the test on a refusal, since the checks below read through Samples().
    ASSERT_EQ(wave.Parse(c.file), 1) << c.what;
    EXPECT_TRUE(wave.IsLoaded());
    EXPECT_EQ(wave.SampleBytes(), c.dataBytes) << c.what;
    EXPECT_EQ(wave.Format().formatTag, kWaveFormatPcm);
    EXPECT_EQ(wave.Format().bitsPerSample, c.bits) << c.what;
    // Compares the contents and not the pointers, which checks the start and the length of the
    // clip together.
    EXPECT_EQ(Bytes(wave.Samples(), wave.Samples() + wave.SampleBytes()),
              Bytes(c.file.begin() + c.dataOffset, c.file.begin() + c.dataOffset + c.dataBytes))
        << c.what;
  }
}

// Two channels of 16 bits make a block of 4 bytes, and 44100 blocks a second make 176400 bytes.
TEST(WaveData, FormatFields) {
  CWaveData wave;
  ASSERT_EQ(wave.Parse(Riff({Chunk("fmt ", Format(1, 2, 44100, 16, 18)), Chunk("data", Samples(8))})), 1);
  EXPECT_EQ(wave.Format().channels, 2);
  EXPECT_EQ(wave.Format().samplesPerSec, 44100u);
  EXPECT_EQ(wave.Format().avgBytesPerSec, 176400u);
  EXPECT_EQ(wave.Format().blockAlign, 4);
  EXPECT_EQ(wave.Format().bitsPerSample, 16);
  EXPECT_EQ(wave.Format().extraSize, 0);
}

TEST(WaveData, RefusesMalformedFiles) {
  struct Case {
    const char* what;
    Bytes file;
  };
  const Bytes fmt = Chunk("fmt ", Format());
  const Bytes data = Chunk("data", Samples(100));
  const Bytes good = Riff({fmt, data});
  // One byte less than the 12 bytes of "RIFF", size and "WAVE".
  Bytes shortFile(good.begin(), good.begin() + 11);
  Bytes cutData(good.begin(), good.end() - 1);  // the data chunk runs past the end
  Bytes streamedCut = Riff({fmt, data}, 0xFFFFFFFF);
  // An oversized RIFF size is accepted by itself, but it must not excuse a data chunk that ends
  // past the file.
  streamedCut.resize(streamedCut.size() - 1);
  Bytes rifx = good;
  rifx[3] = 'X';
  const Case cases[] = {
      {"empty", {}},
      {"shorter than the RIFF header", shortFile},
      {"only RIFF and WAVE", Riff({})},
      {"not RIFF", rifx},
      {"not WAVE", Riff({fmt, data}, -1, "AVI ")},
      {"file cut inside the data", cutData},
      {"streamed file cut inside the data", streamedCut},
      {"data size beyond the file", Riff({fmt, Chunk("data", Samples(100), 5000)})},
      {"data size beyond the RIFF size",
       [&] {
         Bytes b = Riff({fmt, data});
         Bytes tail(40, 0);
         Bytes f = b;
         // The low byte of the data size is at offset 40, after 12 + 24 bytes and the chunk id.
         // With 120 the data would end at 164, past the RIFF end at 144 but within the 184 bytes
         // of the file.
         f.insert(f.end(), tail.begin(), tail.end());
         // data claims 120 bytes: inside the file, outside the RIFF chunk.
         f[40] = 120;
         return f;
       }()},
      {"LIST size beyond the file", Riff({fmt, Chunk("LIST", Samples(4), 0x7FFFFFF0), data})},
      {"LIST size past 4 GiB", Riff({fmt, Chunk("LIST", Samples(4), 0xFFFFFFFF), data})},
      {"12-byte fmt", Riff({Chunk("fmt ", Format(1, 1, 22050, 16, 12)), data})},
      {"fmt size beyond the file", Riff({Chunk("fmt ", Format(), 0x10000), data})},
      {"float samples", Riff({Chunk("fmt ", Format(3, 1, 22050, 32)), data})},
      {"ADPCM", Riff({Chunk("fmt ", Format(2, 1, 22050, 4, 18)), data})},
      {"extensible format", Riff({Chunk("fmt ", Format(0xFFFE, 2, 44100, 16, 40)), data})},
      {"no fmt", Riff({data})},
      {"no data", Riff({fmt})},
      {"only an empty data chunk", Riff({fmt, Chunk("data", {})})},
      {"chunk header cut by the RIFF size", [&] {
         Bytes f = Riff({fmt}, -1);
         // Half a chunk header after fmt, inside the RIFF size.
         f.insert(f.end(), {'d', 'a', 't', 'a'});
         // Raises the RIFF size from 28 to 32 to take in the four added bytes; otherwise they
         // would only be bytes after the RIFF chunk.
         f[4] += 4;
         return f;
       }()},
  };
  for (const Case& c : cases) {
    CWaveData wave;
    EXPECT_EQ(wave.Parse(c.file), 0) << c.what;
    EXPECT_FALSE(wave.IsLoaded()) << c.what;
    // A refused image must leave neither a pointer nor a length behind.
    EXPECT_EQ(wave.Samples(), nullptr);
    EXPECT_EQ(wave.SampleBytes(), 0u);
  }
}

TEST(WaveData, LoadReadsTheWholeFile) {
  std::string path = testing::TempDir() + "qx_wave_data_test.wav";
  // The LIST body has three bytes, so the data is found only if the pad byte is skipped on this
  // way too.
  Bytes file = Riff({Chunk("fmt ", Format(1, 1, 11025, 8)), Chunk("LIST", Samples(3)),
                     Chunk("data", Samples(300))});
  std::FILE* fp = std::fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), fp), file.size());
  std::fclose(fp);

  CWaveData wave;
  ASSERT_EQ(wave.Load(path.c_str()), 1);
  EXPECT_EQ(wave.SampleBytes(), 300u);
  EXPECT_EQ(wave.Format().samplesPerSec, 11025u);
  EXPECT_EQ(Bytes(wave.Samples(), wave.Samples() + 300), Samples(300));

  // A failed load frees the previous clip.
  EXPECT_EQ(wave.Load((path + ".missing").c_str()), 0);
  EXPECT_FALSE(wave.IsLoaded());
  EXPECT_EQ(wave.Load(nullptr), 0);

  // A file that is not a clip is refused the same way.
  fp = std::fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  std::fputs("RIFF", fp);
  std::fclose(fp);
  // Loads a good clip first, so that the failed Load below has something to drop.
  ASSERT_EQ(wave.Parse(file), 1);
  EXPECT_EQ(wave.Load(path.c_str()), 0);
  EXPECT_FALSE(wave.IsLoaded());
  std::remove(path.c_str());
}

}  // namespace
