// The AVI encoder on an in-memory disk with stand-in codecs: uncompressed and
// compressed video, the compressor's set-up checks, the ACM stage and its lag
// correction in the three modes, part files, the failure latch, and real
// files read by ffprobe.
#include "media/avi_encoder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/media/acm_standin.h"
#include "tests/media/avi_test_util.h"

namespace {

using namespace acm_test;
using namespace avi_test;

// A row of 256 pixels at 3 bytes is 768 bytes, already a multiple of 4, so no row padding is
// needed: 768 * 240 rows gives the biSizeImage of 184320. The frame buffers in the tests must be
// at least that long.
BitmapInfoHeader FrameFormat24() {
    BitmapInfoHeader h = {};
    h.biSize = 40;
    h.biWidth = 256;
    h.biHeight = 240;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = 184320;
    return h;
}

// A compressor that "compresses" a frame to its first bytes.
struct StandInVideo : AviVideoCodec {
    // A handler of 0 stands for no compressor, and the encoder then writes plain "DIB " frames.
    // Any other value makes it run the compression sequence.
    uint32_t handler = FourCC("TEST");
    // 44 is the 40-byte bitmap header plus 4 extra bytes, so a test can tell whether the whole
    // output format reaches the file or just the header.
    int64_t formatSize = 44;
    bool formatOk = true;
    bool startOk = true;
    int nullAt = -1;  // Compress returns null for this frame
    // Counts Compress calls over the life of the object. Start does not reset it, so nullAt and
    // the frame sizes depend on all earlier calls, not on the current file.
    int frames = 0;
    int ended = 0;
    int started = 0;
    // Owns the bytes that Compress hands out. The returned pointer holds until the next Compress
    // call, which refills this vector.
    std::vector<uint8_t> data;
    uint32_t Handler() const override { return handler; }
    bool Choose(void*, const BitmapInfoHeader&) override { return false; }
    // Maps the "DIB " code to 0, so asking for uncompressed video and choosing no compressor end
    // in the same state.
    bool Use(uint32_t fourcc) override {
        handler = fourcc == FourCC("DIB ") ? 0 : fourcc;
        return true;
    }
    int64_t FormatSize(const BitmapInfoHeader&) override { return formatSize; }
    // Each byte gets its own index as its value, so the last byte of a 44-byte format is 43 and a
    // cut or shifted copy shows up in the strf chunk. The buffer is filled even when the call
    // reports failure.
    bool GetFormat(const BitmapInfoHeader&, std::vector<uint8_t>& out) override {
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i);
        return formatOk;
    }
    bool Start(const BitmapInfoHeader&) override {
        ++started;
        return startOk;
    }
    uint32_t MaxFrameSize(const BitmapInfoHeader&, const std::vector<uint8_t>&) override { return 5000; }
    // Frame n becomes its first 100 + n bytes, so each size identifies its frame: 100, 101, 102,
    // then 104 for frame 4. Even frames are key frames. Frame 3 reports size 0 with the key flag
    // set, a contradiction the encoder has to resolve.
    const void* Compress(const void* frame, bool* key, int32_t* size) override {
        const int n = frames++;
        // The counter has already moved on, so a null result uses up its frame number and the call
        // after it would succeed again. A later refusal by the encoder therefore comes from its
        // own latch.
        if (n == nullAt) return nullptr;
        data.assign(static_cast<const uint8_t*>(frame), static_cast<const uint8_t*>(frame) + 100 + n);
        *key = n % 2 == 0 || n == 3;
        *size = n == 3 ? 0 : static_cast<int32_t>(data.size());  // frame 3: empty, flagged key
        return data.data();
    }
    void End() override { ++ended; }
};

struct EncoderTest : testing::Test {
    MemoryDisk disk;
    StandInAcm acm;
    AviEncoder encoder;
    BitmapInfoHeader format = FrameFormat24();
    std::vector<uint8_t> frame = std::vector<uint8_t>(184320, 0x33);
    // One video frame's worth of sound: 44100 / 60 = 735 samples of 2 bytes. The bytes are 0x01
    // rather than 0 so that real sound can be told from inserted silence.
    std::vector<uint8_t> pcm = std::vector<uint8_t>(735 * 2, 0x01);
    // Borrowed pointer: the encoder owns the codec after SetUp, and tests use this to steer it and
    // read its counters.
    StandInVideo* video = nullptr;

    // Leaves the encoder ready for an uncompressed export. Tests that want compression set a
    // handler before calling Open.
    void SetUp() override {
        encoder.SetFileFactory(disk.Factory());
        encoder.Acm().SetCodec(&acm);
        encoder.SetVideoFormat(&format);
        auto v = std::make_unique<StandInVideo>();
        v->handler = 0;  // none chosen
        video = v.get();
        encoder.SetVideoCodec(std::move(v));
    }
    // Parses a finished file into its chunk tree. A parse error fails the test but does not stop
    // it, and whatever was parsed is still returned.
    std::vector<Chunk> Walk(const std::string& path) {
        std::string error;
        std::vector<Chunk> top = WalkFile(disk.Bytes(path), &error);
        EXPECT_EQ(error, "") << path;
        return top;
    }
    // Writes n frames, each followed by its share of sound. A failed ASSERT leaves this helper
    // alone, not the calling test, which goes on to its next line.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(encoder.WriteVideo(frame.data())) << i;
            ASSERT_TRUE(encoder.WriteAudio(pcm.data(), static_cast<int32_t>(pcm.size()))) << i;
        }
    }
};

TEST_F(EncoderTest, UncompressedFramesAreKeyFrameDibChunks) {
    ASSERT_EQ(encoder.Open("out.avi", false, false, 0), AviEncoder::kOk);
    Frames(3);
    ASSERT_TRUE(encoder.Close());
    const std::vector<uint8_t>& d = disk.Bytes("out.avi");
    const std::vector<Chunk> top = Walk("out.avi");
    // The index picks the stream: strl 0 is video and strl 1 is audio. Offsets into strh used in
    // these tests are 4 for the handler, 20 scale, 24 rate, 28 start, 32 length and 36 suggested
    // buffer size.
    const Chunk* strl = top[0].Find("hdrl")->Find("strl", 0);
    EXPECT_EQ(Id(d, strl->Find("strh")->Data() + 4), "DIB ");
    EXPECT_EQ(strl->Find("strf")->size, 40u) << "the header alone: a 24-bit frame has no palette";
    EXPECT_EQ(Get32(d, strl->Find("strh")->Data() + 36), 184320u) << "suggested buffer: biSizeImage";
    const Chunk* movi = top[0].Find("movi");
    EXPECT_EQ(movi->Count("00db"), 3);
    EXPECT_EQ(movi->Count("01wb"), 3);
    const Chunk* idx1 = top[0].Find("idx1");
    // Three video and three audio chunks make six index records of 16 bytes each: the chunk id,
    // then flags at 4, offset at 8 and size at 12. Flag 0x10 marks a key frame.
    for (int r = 0; r < 6; ++r)
        if (Id(d, idx1->Data() + 16 * r) == "00db") {
            EXPECT_EQ(Get32(d, idx1->Data() + 16 * r + 4), 0x10u);
            EXPECT_EQ(Get32(d, idx1->Data() + 16 * r + 12), 184320u);
        }
    // The PCM stream as set: 44.1 kHz, 16 bits, mono.
    const Chunk* astrh = top[0].Find("hdrl")->Find("strl", 1)->Find("strh");
    // Scale is the sample size and rate the bytes per second, so 88200 / 2 gives 44100 samples per
    // second. The length is then counted in samples: 3 writes of 735 make 2205.
    EXPECT_EQ(Get32(d, astrh->Data() + 20), 2u);
    EXPECT_EQ(Get32(d, astrh->Data() + 24), 88200u);
    EXPECT_EQ(Get32(d, astrh->Data() + 32), 3u * 735);
}

// Follows five frames through the compressor into the file and checks that its output format, size
// bound, frame sizes and key flags all arrive there.
TEST_F(EncoderTest, CompressedFrames) {
    video->handler = FourCC("TEST");
    ASSERT_EQ(encoder.Open("out.avi", false, false, 0), AviEncoder::kOk);
    EXPECT_EQ(video->started, 1);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(encoder.WriteVideo(frame.data()));
    ASSERT_TRUE(encoder.Close());
    EXPECT_EQ(video->ended, 1);
    const std::vector<uint8_t>& d = disk.Bytes("out.avi");
    const std::vector<Chunk> top = Walk("out.avi");
    const Chunk* strl = top[0].Find("hdrl")->Find("strl", 0);
    EXPECT_EQ(Id(d, strl->Find("strh")->Data() + 4), "TEST");
    EXPECT_EQ(Get32(d, strl->Find("strh")->Data() + 36), 5000u) << "suggested buffer: the compressor's bound";
    EXPECT_EQ(strl->Find("strf")->size, 44u);
    // Byte 43 lies past the 40-byte header, so this proves the extra format bytes were written
    // too.
    EXPECT_EQ(d[strl->Find("strf")->Data() + 43], 43) << "the compressor's output format";
    const Chunk* movi = top[0].Find("movi");
    ASSERT_EQ(movi->Count("00dc"), 5);
    const Chunk* idx1 = top[0].Find("idx1");
    const uint32_t expectFlags[5] = {0x10, 0, 0x10, 0, 0x10};  // an empty frame is never a key frame
    // Sizes follow from 100 + n, except for frame 3, which is empty but still gets its own chunk
    // and index record, so the frame count and timing hold.
    const uint32_t expectSize[5] = {100, 101, 102, 0, 104};
    // No audio was written, so index record i belongs to video frame i.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Get32(d, idx1->Data() + 16 * i + 4), expectFlags[i]) << i;
        EXPECT_EQ(Get32(d, idx1->Data() + 16 * i + 12), expectSize[i]) << i;
    }
}

// Walks through the refusals of Open one at a time, mending each cause before the next, so that
// every result can be traced to a single fault. The order of the steps matters, since settings
// carry over from one call to the next.
TEST_F(EncoderTest, OpenResults) {
    video->handler = FourCC("TEST");
    const struct {
        const char* why;
        int64_t formatSize;
        bool formatOk, startOk;
    } compressorCases[] = {
        {"output format of 30 bytes", 30, true, true},
        {"output format past 1 MiB", 0x100001, true, true},
        {"the format cannot be fetched", 44, false, true},
        {"the sequence does not start", 44, true, false},
    };
    // All three settings are assigned on each pass, so no case inherits the fault of the one
    // before it.
    for (const auto& c : compressorCases) {
        video->formatSize = c.formatSize;
        video->formatOk = c.formatOk;
        video->startOk = c.startOk;
        EXPECT_EQ(encoder.Open("out.avi", false, false, 0), AviEncoder::kVideoFailed) << c.why;
        EXPECT_FALSE(encoder.IsOpen()) << c.why;
        EXPECT_EQ(encoder.PartsWritten(), 0) << c.why;
        EXPECT_TRUE(disk.files.empty()) << c.why << ": refused before the file is made";
    }
    video->formatSize = 44;
    video->formatOk = video->startOk = true;
    encoder.SetVideoFormat(nullptr);
    EXPECT_EQ(encoder.Open("out.avi", false, false, 0), AviEncoder::kVideoFailed) << "no frame format";
    encoder.SetVideoFormat(&format);
    // The arguments are scale and rate, and frames per second is rate / scale. A rate of 0 gives
    // no usable frame time; 10000 and 600000 below give 60.
    encoder.SetVideoRate(1, 0);
    EXPECT_EQ(encoder.Open("out.avi", false, false, 0), AviEncoder::kVideoFailed) << "no frame rate";
    encoder.SetVideoRate(10000, 600000);
    EXPECT_EQ(encoder.Open("out.avi", false, true, 0), AviEncoder::kAudioFailed) << "no ACM format chosen";
    // Choosing the format succeeds, but it is for 22050 Hz while the encoder's own audio is still
    // at 44100 Hz. The mismatch is found when the file is opened, not when the format is chosen.
    ASSERT_EQ(encoder.Acm().SelectFormat(WaveFormatEx::Pcm(22050, 16, 1), BlockFormat(22050, 505).Bytes()), 0);
    EXPECT_EQ(encoder.Open("out.avi", false, true, 0), AviEncoder::kAudioFailed) << "chosen for another rate";
    // Now the rates agree, so the next failure can come only from the stream that refuses to open.
    encoder.SetAudioFormat(22050, 16, 1);
    acm.refuseOpen = true;
    EXPECT_EQ(encoder.Open("out.avi", false, true, 0), AviEncoder::kAudioFailed) << "the stream does not open";
    acm.refuseOpen = false;
    // By this point the compressor and the ACM stage both start, and creating the file is what
    // fails. Open must then undo both, or the next Open would begin with them still running.
    disk.refuseAll = true;
    // Taken just before the call because the earlier refusals may have ended sequences too; what
    // counts is the increase by one.
    const int ended = video->ended;
    EXPECT_EQ(encoder.Open("out.avi", false, true, 0), AviEncoder::kFileFailed);
    EXPECT_EQ(acm.open, 0) << "the ACM stage is ended";
    EXPECT_EQ(video->ended, ended + 1) << "the compression sequence is ended";
    disk.refuseAll = false;
    EXPECT_EQ(encoder.Open("out.avi", false, true, 0), AviEncoder::kOk);
    EXPECT_TRUE(encoder.Close());
}

// The lag of the ACM stage: with audio at 44,100 Hz, video at 60/1 and a lag
// of 1,105 samples, 2 frames cover it and 365 samples of silence fill them
// up; mode 0 starts the video at frame 2, mode 1 writes the first frame
// three times, mode 2 trims the opening audio instead.
TEST_F(EncoderTest, LagCorrection) {
    // Frames are rounded up and silence fills the rest: at 735 samples per frame, 1105 needs 2
    // frames, and 2 * 735 - 1105 = 365. A lag of exactly 735 needs 1 frame and no silence.
    EXPECT_EQ(AviEncoder::LagFrames(1105, 44100, 1, 60), 2u);
    EXPECT_EQ(AviEncoder::LagSilence(1105, 44100, 1, 60), 365u);
    EXPECT_EQ(AviEncoder::LagFrames(735, 44100, 1, 60), 1u);
    EXPECT_EQ(AviEncoder::LagSilence(735, 44100, 1, 60), 0u);
    EXPECT_EQ(AviEncoder::LagFrames(1105, 44100, 10000, 600988), 2u);  // NTSC's 60.0988 fps
    // Here a frame lasts 44100 * 10000 / 600988, about 733.79 samples. Two frames are 1467.58,
    // less 1105 leaves 362.58, which is cut to 362.
    EXPECT_EQ(AviEncoder::LagSilence(1105, 44100, 10000, 600988), 362u);

    // Must be set before SelectFormat, which measures the codec's delay and keeps it in lagSamples
    // for later calls of Open.
    acm.lag = 1105;
    ASSERT_EQ(encoder.Acm().SelectFormat(WaveFormatEx::Pcm(44100, 16, 1), BlockFormat(44100, 1017).Bytes()), 0);
    ASSERT_EQ(encoder.Acm().lagSamples, 1105u);
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(encoder.Open("out.avi", false, true, mode), AviEncoder::kOk);
        Frames(4);
        ASSERT_TRUE(encoder.Close());
        const std::vector<uint8_t>& d = disk.Bytes("out.avi");
        const std::vector<Chunk> top = Walk("out.avi");
        const Chunk* vstrh = top[0].Find("hdrl")->Find("strl", 0)->Find("strh");
        EXPECT_EQ(Get32(d, vstrh->Data() + 28), mode == 0 ? 2u : 0u) << "dwStart";
        // Mode 1 adds the first frame two more times, so 4 frames become 6. The other modes leave
        // the count alone.
        EXPECT_EQ(top[0].Find("movi")->Count("00db"), mode == 1 ? 6 : 4);
        const std::vector<uint8_t> seen = acm.LastEncoderInput();
        if (mode == 2) {
            EXPECT_NE(seen[0], 0) << "the opening audio was trimmed, no silence first";
        } else {
            ASSERT_GE(seen.size(), 730u);
            // The 365 samples take 2 bytes each, hence 730 zero bytes. The check on byte 730 shows
            // that the sound starts right after them, with no silence to spare.
            EXPECT_TRUE(std::all_of(seen.begin(), seen.begin() + 730, [](uint8_t b) { return b == 0; }))
                << "365 samples of silence first";
            EXPECT_EQ(seen[730], 0x01);
        }
    }
}

// Samples are 2 bytes here. 3 is refused as a broken sample and -2 for being negative although it
// is even, while 0 is a valid write of nothing.
TEST_F(EncoderTest, AudioMustBeWholeSamples) {
    ASSERT_EQ(encoder.Open("out.avi", false, false, 0), AviEncoder::kOk);
    const uint8_t three[3] = {};
    EXPECT_FALSE(encoder.WriteAudio(three, 3));
    EXPECT_FALSE(encoder.WriteAudio(three, -2));
    EXPECT_TRUE(encoder.WriteAudio(three, 0));
    EXPECT_TRUE(encoder.WriteAudio(three, 2)) << "a refused size does not latch";
    EXPECT_TRUE(encoder.Close());
    EXPECT_FALSE(encoder.WriteAudio(three, 2)) << "closed";
    EXPECT_FALSE(encoder.WriteVideo(frame.data()));
    EXPECT_TRUE(encoder.Close()) << "closing again";
}

TEST(AviEncoderPaths, PartNames) {
    const struct {
        const char* first;
        unsigned long part;
        const char* expected;
    } cases[] = {
        {"C:\\avi\\out.avi", 2, "C:\\avi\\out_part2.avi"},
        {"C:\\avi\\out.avi", 13, "C:\\avi\\out_part13.avi"},
        {"C:\\avi\\out", 2, "C:\\avi\\out_part2"},
        {"C:\\my.dir\\out", 3, "C:\\my.dir\\out_part3"},
        {"/tmp/a.b/c.d.avi", 2, "/tmp/a.b/c.d_part2.avi"},
        {"movie", 2, "movie_part2"},
    };
    // The suffix goes before the last dot of the file name. A dot in a folder name does not count,
    // as "C:\\my.dir\\out" shows, and both kinds of slash end the folder part.
    for (const auto& c : cases) EXPECT_EQ(AviEncoder::PartPath(c.first, c.part), c.expected);
}

// Plain AVI is split into complete part files, each with its own headers and
// its own ACM stream and lag correction; a part that already exists is not
// overwritten and stops the export.
TEST_F(EncoderTest, PlainAviSplitsIntoParts) {
    AviLimits limits;
    // Small enough to force a split: a frame is 184320 bytes, so three take 552960 and a fourth
    // goes past 600000.
    limits.plainPart = 600000;
    encoder.SetLimits(limits);
    acm.lag = 1105;
    ASSERT_EQ(encoder.Acm().SelectFormat(WaveFormatEx::Pcm(44100, 16, 1), BlockFormat(44100, 1017).Bytes()), 0);
    ASSERT_EQ(encoder.Open("out.avi", false, true, 1), AviEncoder::kOk);
    Frames(10);
    ASSERT_TRUE(encoder.Close());
    // Each part holds its first frame three times and one more frame before
    // it nears the limit: five parts.
    ASSERT_EQ(disk.files.size(), 5u);
    int frames = 0;
    for (int part = 1; part <= 5; ++part) {
        // Part 1 keeps the name given to Open; numbering in names starts at _part2.
        const std::string path = part == 1 ? "out.avi" : AviEncoder::PartPath("out.avi", static_cast<unsigned long>(part));
        SCOPED_TRACE(path);
        const std::vector<Chunk> top = Walk(path);
        ASSERT_EQ(top.size(), 1u);
        EXPECT_EQ(top[0].type, "AVI ");
        ASSERT_NE(top[0].Find("hdrl"), nullptr);
        ASSERT_NE(top[0].Find("idx1"), nullptr);
        EXPECT_EQ(top[0].Find("movi")->Count("00db"), 4);
        EXPECT_GT(top[0].Find("movi")->Count("01wb"), 0) << "its own audio";
        frames += top[0].Find("movi")->Count("00db");
    }
    // Each of the five parts repeats its first frame twice for its own lag correction, so 10
    // frames written become 20 in the files.
    EXPECT_EQ(frames, 10 + 5 * 2);
    EXPECT_EQ(encoder.PartNumber(), 5);

    // The next part's name is taken: the export stops, the file stays.
    disk.files.clear();
    // Creates the file through the disk's own factory, so it exists before the encoder reaches
    // that name.
    disk.Factory()("out_part2.avi", true);
    const uint64_t before = disk.files.at("out_part2.avi")->size;
    ASSERT_EQ(encoder.Open("out.avi", false, false, 0), AviEncoder::kOk);
    bool stopped = false;
    // Ten frames are far more than one part holds, so the encoder has to reach part 2; the bound
    // just keeps the loop finite.
    for (int i = 0; i < 10 && !stopped; ++i) stopped = !encoder.WriteVideo(frame.data());
    EXPECT_TRUE(stopped);
    EXPECT_EQ(disk.files.at("out_part2.avi")->size, before);
    EXPECT_FALSE(encoder.WriteAudio(pcm.data(), static_cast<int32_t>(pcm.size()))) << "latched";
    EXPECT_FALSE(encoder.Close());
    // out.avi is still there from the stopped export, and Open accepts it. An existing file stops
    // the encoder at a further part, not at the first file.
    ASSERT_EQ(encoder.Open("out.avi", false, false, 0), AviEncoder::kOk) << "the latch is cleared";
    EXPECT_TRUE(encoder.Close());
}

// A first file written under another name (a temporary file): the further
// parts take the name they were given, and the encoder counts the files it
// created, not a part whose name it found taken.
TEST_F(EncoderTest, PartsNamedAfterAnotherPath) {
    AviLimits limits;
    limits.plainPart = 600000;
    encoder.SetLimits(limits);
    // The last argument is the name from which further parts are derived, while the first file
    // keeps the path it was opened with.
    ASSERT_EQ(encoder.Open("qxa1234", false, false, 0, "out.avi"), AviEncoder::kOk);
    Frames(10);
    ASSERT_TRUE(encoder.Close());
    ASSERT_GE(disk.files.size(), 3u);
    EXPECT_EQ(encoder.PartsWritten(), static_cast<int>(disk.files.size()));
    EXPECT_EQ(disk.files.count("qxa1234"), 1u);
    for (int part = 2; part <= encoder.PartsWritten(); ++part)
        EXPECT_EQ(disk.files.count(AviEncoder::PartPath("out.avi", static_cast<unsigned long>(part))), 1u) << part;

    disk.files.clear();
    disk.Factory()("out_part2.avi", true);
    ASSERT_EQ(encoder.Open("qxa1234", false, false, 0, "out.avi"), AviEncoder::kOk);
    // The body is empty because the write in the condition does the work; the loop ends at the
    // first refused frame.
    for (int i = 0; i < 10 && encoder.WriteVideo(frame.data()); ++i) {
    }
    EXPECT_FALSE(encoder.Close());
    EXPECT_EQ(encoder.PartsWritten(), 1) << "part 2 was there before";
}

// A file that was created but whose headers could not be written counts as
// created: it is there, whatever it held before is gone. One whose creation
// was refused does not.
TEST_F(EncoderTest, PartsWrittenCountsACreatedFileThatFailed) {
    // Lets the file be created but makes its very first write fail, so creation and writing the
    // headers can be told apart.
    disk.defaults.failWritesFrom = 0;
    EXPECT_EQ(encoder.Open("out.avi", false, false, 0), AviEncoder::kFileFailed);
    EXPECT_EQ(disk.files.count("out.avi"), 1u);
    EXPECT_EQ(encoder.PartsWritten(), 1);
    disk.files.clear();
    disk.refuseAll = true;
    EXPECT_EQ(encoder.Open("out.avi", false, false, 0), AviEncoder::kFileFailed);
    EXPECT_EQ(encoder.PartsWritten(), 0);

    // Part 2 made, then its headers fail.
    disk.refuseAll = false;
    disk.defaults.failWritesFrom = UINT64_MAX;
    AviLimits limits;
    limits.plainPart = 600000;
    encoder.SetLimits(limits);
    ASSERT_EQ(encoder.Open("qxa1234", false, false, 0, "out.avi"), AviEncoder::kOk);
    // Changed after Open, so the first file goes on working with the settings it was created with,
    // and part 2 is the one whose headers fail.
    disk.defaults.failWritesFrom = 0;
    bool stopped = false;
    for (int i = 0; i < 10 && !stopped; ++i) stopped = !encoder.WriteVideo(frame.data());
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(encoder.Close());
    EXPECT_EQ(disk.files.count("out_part2.avi"), 1u);
    EXPECT_EQ(encoder.PartsWritten(), 2);
}

// With OpenDML the same amount of video stays in one file: at each limit a new top-level RIFF
// chunk is begun instead, "AVI " first and "AVIX" after it.
TEST_F(EncoderTest, OpenDmlDoesNotSplit) {
    AviLimits limits;
    limits.plainPart = 600000;
    limits.openDmlRiff = 600000;
    encoder.SetLimits(limits);
    ASSERT_EQ(encoder.Open("out.avi", true, false, 0), AviEncoder::kOk);
    Frames(10);
    ASSERT_TRUE(encoder.Close());
    EXPECT_EQ(disk.files.size(), 1u);
    const std::vector<Chunk> top = Walk("out.avi");
    EXPECT_GE(top.size(), 3u);
    EXPECT_EQ(top[1].type, "AVIX");
}

// Brings about a failure in the compressor, the file and the ACM stage in turn. In each case one
// failed write must block the following writes, audio and video alike, and make Close report
// false.
TEST_F(EncoderTest, WriteFailuresLatch) {
    video->handler = FourCC("TEST");
    video->nullAt = 2;
    ASSERT_EQ(encoder.Open("out.avi", false, false, 0), AviEncoder::kOk);
    EXPECT_TRUE(encoder.WriteVideo(frame.data()));
    EXPECT_TRUE(encoder.WriteVideo(frame.data()));
    EXPECT_FALSE(encoder.WriteVideo(frame.data())) << "the compressor gave no data";
    EXPECT_FALSE(encoder.WriteVideo(frame.data()));
    EXPECT_FALSE(encoder.WriteAudio(pcm.data(), static_cast<int32_t>(pcm.size())));
    EXPECT_FALSE(encoder.Close());
    EXPECT_EQ(video->ended, 1) << "the compression sequence is ended anyway";
    EXPECT_TRUE(encoder.Close()) << "the close cleared the failure: a closed encoder closes fine";
    // The file fails under the encoder.
    video->handler = 0;
    // The first frame of 184320 bytes still fits below this offset; the second would end beyond
    // 368640 and fails.
    disk.defaults.failWritesFrom = 300000;
    ASSERT_EQ(encoder.Open("out.avi", false, false, 0), AviEncoder::kOk);
    EXPECT_TRUE(encoder.WriteVideo(frame.data()));
    EXPECT_FALSE(encoder.WriteVideo(frame.data()));
    EXPECT_FALSE(encoder.Close());
    // The ACM stage fails.
    disk.defaults.failWritesFrom = UINT64_MAX;
    ASSERT_EQ(encoder.Acm().SelectFormat(WaveFormatEx::Pcm(44100, 16, 1), BlockFormat(44100, 1017).Bytes()), 0);
    ASSERT_EQ(encoder.Open("out.avi", false, true, 0), AviEncoder::kOk);
    // Set after Open, because choosing the format already uses Convert to measure the lag. The
    // current count is the index of the next call, so that one fails.
    acm.failConvertAt = acm.converts;
    bool failed = false;
    // Conversion need not happen on each write, so the failure may surface some writes later;
    // hence a loop rather than a single check.
    for (int i = 0; i < 10 && !failed; ++i) failed = !encoder.WriteAudio(pcm.data(), static_cast<int32_t>(pcm.size()));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(encoder.WriteVideo(frame.data()));
    EXPECT_FALSE(encoder.Close());
}

// Files on disk, read by ffprobe: an export split into parts, each part a
// playable AVI with its streams, frames and rates.
TEST(AviEncoderFiles, FfprobeReadsEveryPart) {
    const char* tmp = std::getenv("TMPDIR");
    // The process id keeps runs that happen at the same time out of each other's files.
    const std::string dir = std::string(tmp ? tmp : "/tmp") + "/qx-avi-encoder-" + std::to_string(getpid());
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    AviEncoder encoder;
    AviLimits limits;
    // 40 frames of 184320 bytes come to 7372800 bytes, which fills three parts at this limit.
    limits.plainPart = 3000000;
    encoder.SetLimits(limits);
    BitmapInfoHeader format = FrameFormat24();
    encoder.SetVideoFormat(&format);
    encoder.SetVideoRate(10000, 600000);
    encoder.SetAudioFormat(22050, 8, 1);
    const std::string path = dir + "/export.avi";
    ASSERT_EQ(encoder.Open(path.c_str(), false, false, 0), AviEncoder::kOk);
    std::vector<uint8_t> frame(184320);
    // 22050 / 60 is 367.5 samples a frame. 8-bit mono takes one byte per sample, so each frame
    // gets 367 whole samples and the sound runs slightly shorter than the video.
    std::vector<uint8_t> pcm(367);
    for (int i = 0; i < 40; ++i) {
        // k / 768 is the row number, giving a vertical gradient that moves by 4 levels a frame, so
        // that frames differ. Values past 255 wrap around.
        for (size_t k = 0; k < frame.size(); ++k) frame[k] = static_cast<uint8_t>(k / 768 + 4 * i);
        for (size_t k = 0; k < pcm.size(); ++k) pcm[k] = static_cast<uint8_t>(128 + (k % 50) - 25);
        ASSERT_TRUE(encoder.WriteVideo(frame.data()));
        ASSERT_TRUE(encoder.WriteAudio(pcm.data(), static_cast<int32_t>(pcm.size())));
    }
    ASSERT_TRUE(encoder.Close());
    int frames = 0;
    for (int part = 1; part <= 3; ++part) {
        const std::string file = part == 1 ? path : AviEncoder::PartPath(path, static_cast<unsigned long>(part));
        SCOPED_TRACE(file);
        const Probe p = RunFfprobe(file);
        if (!p.ran) GTEST_SKIP() << "ffprobe is missing (scripts/setup.sh installs ffmpeg)";
        ASSERT_TRUE(p.ok) << p.output;
        EXPECT_EQ(p.video.at("r_frame_rate"), "60/1");
        EXPECT_EQ(p.video.at("width"), "256");
        EXPECT_EQ(p.audio.at("codec_name"), "pcm_u8");
        EXPECT_EQ(p.audio.at("sample_rate"), "22050");
        const int n = std::atoi(p.video.at("nb_read_frames").c_str());
        EXPECT_GT(n, 0);
        frames += n;
        // The sound in a part must match that part's own frames: 16 frames, for example, give 16 *
        // 367 / 22050 = 0.266 s. Sound that ended up in the neighbouring part would break this.
        EXPECT_NEAR(std::atof(p.audio.at("end_time").c_str()), n * 367 / 22050.0, 0.001);
    }
    // The parts together hold each written frame once, with none lost or repeated where the file
    // changes.
    EXPECT_EQ(frames, 40);
    // Setting QX_KEEP_AVI leaves the exported files in place, for looking at them by hand.
    if (!std::getenv("QX_KEEP_AVI")) system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
