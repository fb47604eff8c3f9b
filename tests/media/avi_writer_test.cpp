// The AVI writer, through an in-memory file: the files are walked chunk by
// chunk; the OpenDML and size limits are reached with lowered limits; write
// failures propagate; and ffprobe reads real files the writer made.
#include "media/avi_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/media/avi_test_util.h"

namespace {

using namespace avi_test;

// Runs AviWriter through open, write and close, then compares the bytes it left with what the AVI
// and OpenDML layouts demand. Most tests write to a MemoryDisk that the fixture installs as the
// writer's file factory; lowered limits and failure switches bring rare cases within reach of
// small files. WalkFile turns the result into a tree of chunks, whose positions, sizes and counts
// are held against the headers and indexes. Stream 0 is video and stream 1 is audio throughout,
// described by the small builders that come first. The last test writes real files and lets
// ffprobe judge them.
std::vector<uint8_t> BitmapHeader(int width, int height, int bits = 24) {
    std::vector<uint8_t> h(40, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The header's own size comes first; all fields are little-endian.
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    // The plane and bit counts are 16-bit fields, but the values fit the low byte and the high one
    // is already 0.
    h[12] = 1;
    h[14] = static_cast<uint8_t>(bits);
    // No row padding is counted, so this is exact only where a row is a multiple of 4 bytes, as
    // with the widths 16, 64 and 256 used here at 24 bits.
    put32(20, static_cast<uint32_t>(width * height * bits / 8));
    return h;
}

// Builds an 18-byte WAVEFORMATEX for PCM. The last two bytes, the count of extra bytes, stay 0.
std::vector<uint8_t> PcmFormat(uint32_t rate, uint16_t bits, uint16_t channels) {
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    std::vector<uint8_t> f(18, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, 1, 2);
    put(2, channels, 2);
    put(4, rate, 4);
    // Bytes per second: 44,100 Hz, 16 bits, mono has an align of 2 and gives 88,200.
    put(8, rate * align, 4);
    put(12, align, 2);
    put(14, bits, 2);
    return f;
}

// One frame is the unit of time, 1/60 s. The handler also decides the chunk name: "DIB " leads to
// 00db chunks, a compressor such as "cvid" to 00dc.
AviStreamInfo Video(uint32_t handler = FourCC("DIB "), int width = 256, int height = 240) {
    AviStreamInfo v;
    v.handler = handler;
    v.scale = 1;
    v.rate = 60;
    v.suggestedBufferSize = static_cast<uint32_t>(width * height * 3);
    v.format = BitmapHeader(width, height);
    return v;
}

// rate / scale is the number of samples per second: 88,200 / 2 = 44,100. With a sample size of 2,
// the stream's length is counted in samples and not in chunks.
AviStreamInfo Audio(uint32_t rate = 44100) {
    AviStreamInfo a;
    a.scale = 2;
    a.rate = rate * 2;
    a.sampleSize = 2;
    // A twenty-fifth of a second of sound: 3,528 bytes at 44,100 Hz.
    a.suggestedBufferSize = rate * 2 / 25;
    a.format = PcmFormat(rate, 16, 1);
    return a;
}

struct Fixture : testing::Test {
    // Declared before the writer, so it is destroyed after it: the factory the writer holds points
    // back to this disk.
    MemoryDisk disk;
    AviWriter writer;
    void SetUp() override { writer.SetFileFactory(disk.Factory()); }
    const std::vector<uint8_t>& Bytes() { return disk.Bytes("out.avi"); }
    // Walks the finished file and fails the test on any malformed chunk. The list is then empty,
    // since WalkFile drops what it had found so far.
    std::vector<Chunk> Top() {
        std::string error;
        // The assertion is an EXPECT because the ASSERT forms cannot be used in a function that
        // returns a value.
        std::vector<Chunk> top = WalkFile(Bytes(), &error);
        EXPECT_EQ(error, "");
        return top;
    }
};

using AviWriterTest = Fixture;

TEST_F(AviWriterTest, TwoFramesWithoutAudio) {
    ASSERT_TRUE(writer.Open("out.avi", false, true, 256, 240, Video(), Audio()));
    const std::vector<uint8_t> frame(256 * 240 * 3, 0x42);
    ASSERT_TRUE(writer.WriteChunk(0, frame.data(), static_cast<int32_t>(frame.size()), true));
    ASSERT_TRUE(writer.WriteChunk(0, frame.data(), static_cast<int32_t>(frame.size()), true));
    ASSERT_TRUE(writer.Close());
    const std::vector<uint8_t>& d = Bytes();
    const std::vector<Chunk> top = Top();
    ASSERT_EQ(top.size(), 1u);
    const Chunk& riff = top[0];
    EXPECT_EQ(riff.id + riff.type, "RIFFAVI ");
    // A RIFF's size leaves out its own 8-byte header, so adding it must land exactly on the end of
    // the file.
    EXPECT_EQ(riff.pos + 8 + riff.size, d.size());
    const Chunk* hdrl = riff.Find("hdrl");
    ASSERT_NE(hdrl, nullptr);
    ASSERT_EQ(hdrl->Count("strl"), 2) << "both streams, although no audio was written";
    const Chunk* avih = hdrl->Find("avih");
    ASSERT_NE(avih, nullptr);
    EXPECT_EQ(avih->size, 56u);
    const size_t a = avih->Data();
    // 1,000,000 / 60, with the fraction cut off.
    EXPECT_EQ(Get32(d, a), 16666u);           // microseconds per frame
    EXPECT_EQ(Get32(d, a + 12), 0x110u);      // has index, interleaved
    EXPECT_EQ(Get32(d, a + 16), 2u);          // total frames
    EXPECT_EQ(Get32(d, a + 24), 2u);          // streams
    EXPECT_EQ(Get32(d, a + 28), 184320u);     // suggested buffer
    EXPECT_EQ(Get32(d, a + 32), 256u);
    EXPECT_EQ(Get32(d, a + 36), 240u);
    const Chunk* vstrh = hdrl->Find("strl", 0)->Find("strh");
    const Chunk* astrh = hdrl->Find("strl", 1)->Find("strh");
    ASSERT_TRUE(vstrh && astrh);
    EXPECT_EQ(vstrh->size, 56u);
    EXPECT_EQ(Id(d, vstrh->Data()), "vids");
    EXPECT_EQ(Id(d, vstrh->Data() + 4), "DIB ");
    EXPECT_EQ(Get32(d, vstrh->Data() + 20), 1u);                 // scale
    EXPECT_EQ(Get32(d, vstrh->Data() + 24), 60u);                // rate
    EXPECT_EQ(Get32(d, vstrh->Data() + 32), 2u);                 // length
    EXPECT_EQ(Get32(d, vstrh->Data() + 40), 0xFFFFFFFFu);        // quality
    EXPECT_EQ(Get16(d, vstrh->Data() + 52), 256u);               // rcFrame right
    EXPECT_EQ(Get16(d, vstrh->Data() + 54), 240u);               // bottom
    EXPECT_EQ(Id(d, astrh->Data()), "auds");
    EXPECT_EQ(Get32(d, astrh->Data() + 32), 0u);                 // no samples
    EXPECT_EQ(Get32(d, astrh->Data() + 44), 2u);                 // sample size
    EXPECT_EQ(Get16(d, astrh->Data() + 52), 0u);
    const Chunk* strf = hdrl->Find("strl", 0)->Find("strf");
    EXPECT_EQ(strf->size, 40u);
    // The OpenDML parts, the odml list and the super index, must be absent when the file is opened
    // without OpenDML.
    EXPECT_EQ(hdrl->Find("odml"), nullptr);
    EXPECT_EQ(hdrl->Find("strl", 0)->Find("indx"), nullptr);

    const Chunk* movi = riff.Find("movi");
    ASSERT_NE(movi, nullptr);
    ASSERT_EQ(movi->children.size(), 2u);
    EXPECT_EQ(movi->children[0].id, "00db");
    const Chunk* idx1 = riff.Find("idx1");
    ASSERT_NE(idx1, nullptr);
    // Two records of 16 bytes: id, flags, offset and size.
    ASSERT_EQ(idx1->size, 32u);
    for (int i = 0; i < 2; ++i) {
        const size_t r = idx1->Data() + 16 * i;
        EXPECT_EQ(Id(d, r), "00db");
        EXPECT_EQ(Get32(d, r + 4), 0x10u);
        // Offsets in idx1 count from the list's "movi" type code, 8 bytes into the list, to the
        // chunk's header. The first chunk is therefore at 4 and the second at 4 + 8 + 184320 =
        // 184332.
        EXPECT_EQ(Get32(d, r + 8), movi->children[i].pos - (movi->pos + 8));
        EXPECT_EQ(Get32(d, r + 12), 184320u);
    }
}

TEST_F(AviWriterTest, OddChunksArePaddedAndIndexedByTheirOwnSize) {
    AviStreamInfo audio = Audio();
    audio.format.push_back(7);  // a format of odd size: its strf is padded too
    ASSERT_TRUE(writer.Open("out.avi", false, true, 256, 240, Video(FourCC("cvid")), audio));
    const uint8_t three[3] = {1, 2, 3};
    ASSERT_TRUE(writer.WriteChunk(0, three, 3, false));  // a compressed frame of 3 bytes
    ASSERT_TRUE(writer.WriteChunk(0, three, 2, true));
    ASSERT_TRUE(writer.Close());
    const std::vector<uint8_t>& d = Bytes();
    const std::vector<Chunk> top = Top();
    const Chunk* movi = top[0].Find("movi");
    ASSERT_EQ(movi->children.size(), 2u);
    EXPECT_EQ(movi->children[0].id, "00dc") << "a compressed stream's chunks";
    EXPECT_EQ(d[movi->children[0].Data() + 3], 0) << "pad byte";
    // 8 bytes of header, 3 of data and 1 of padding.
    EXPECT_EQ(movi->children[1].pos - movi->children[0].pos, 12u);
    const Chunk* idx1 = top[0].Find("idx1");
    // The index gives the true data size of 3; the pad byte shows only in the distance between the
    // offsets checked next.
    EXPECT_EQ(Get32(d, idx1->Data() + 12), 3u);
    EXPECT_EQ(Get32(d, idx1->Data() + 16 + 8) - Get32(d, idx1->Data() + 8), 12u);
    EXPECT_EQ(Get32(d, idx1->Data() + 4), 0u) << "not a key frame";
    const Chunk* astrl = top[0].Find("hdrl")->Find("strl", 1);
    // Only strh and strf, so the second child is the format.
    ASSERT_EQ(astrl->children.size(), 2u);
    // 18 bytes of PCM format and the one added above.
    EXPECT_EQ(astrl->children[1].size, 19u);
    EXPECT_EQ(d[astrl->children[1].Data() + 19], 0) << "pad byte";
}

// A standard index of more chunks than the writer gathers at a time: every
// chunk has its entry, in order.
TEST_F(AviWriterTest, StandardIndexOfManyChunks) {
    ASSERT_TRUE(writer.Open("out.avi", true, true, 16, 16, Video(FourCC("cvid"), 16, 16), Audio()));
    const uint8_t bytes[8] = {};
    // Video and audio chunks alternate, so each stream's index has to pick its own chunks out of a
    // mixed list.
    const int frames = 600;
    for (int i = 0; i < frames; ++i) {
        // Sizes run from 1 to 7, so padded and unpadded chunks mix and an offset that forgot a pad
        // byte would show up. Every fifth frame is a key frame.
        ASSERT_TRUE(writer.WriteChunk(0, bytes, 1 + i % 7, i % 5 == 0));
        ASSERT_TRUE(writer.WriteChunk(1, bytes, 2, true));
    }
    ASSERT_TRUE(writer.Close());
    const std::vector<uint8_t>& d = Bytes();
    const std::vector<Chunk> top = Top();
    ASSERT_EQ(top.size(), 1u);
    const Chunk* movi = top[0].Find("movi");
    ASSERT_NE(movi, nullptr);
    const Chunk* ix00 = movi->Find("ix00");
    ASSERT_NE(ix00, nullptr);
    const size_t ix = ix00->Data();
    // The entry count at 4 is asserted first, because the loop below reads that many entries.
    ASSERT_EQ(Get32(d, ix + 4), static_cast<uint32_t>(frames));
    // A 24-byte index header, then 8 bytes per entry.
    EXPECT_EQ(ix00->size, 24u + 8u * frames);
    int n = 0;
    for (const Chunk& c : movi->children) {
        if (c.id != "00dc") continue;
        SCOPED_TRACE(n);
        // Unlike idx1, a standard index points at a chunk's data, not its header. The base is the
        // position of the "movi" type code.
        EXPECT_EQ(movi->pos + 8 + Get32(d, ix + 24 + 8 * n), c.Data());
        // Bit 31 of the size marks a frame that is not a key frame.
        EXPECT_EQ(Get32(d, ix + 28 + 8 * n), c.size | (n % 5 == 0 ? 0 : 0x80000000u));
        ++n;
    }
    EXPECT_EQ(n, frames);
}

TEST_F(AviWriterTest, AudioChunksMustBeWholeSamples) {
    ASSERT_TRUE(writer.Open("out.avi", false, true, 256, 240, Video(), Audio()));
    const uint8_t pcm[6] = {};
    // Three reasons for refusal in turn: 3 bytes are one and a half samples, a negative size, and
    // a stream number that does not exist.
    EXPECT_FALSE(writer.WriteChunk(1, pcm, 3, true));
    EXPECT_FALSE(writer.WriteChunk(1, pcm, -2, true));
    EXPECT_FALSE(writer.WriteChunk(2, pcm, 2, true));
    EXPECT_TRUE(writer.WriteChunk(1, pcm, 6, true));
    // An empty chunk is accepted and adds nothing to the length.
    EXPECT_TRUE(writer.WriteChunk(1, pcm, 0, true));
    ASSERT_TRUE(writer.Close()) << "refused chunks do not fail the file";
    const std::vector<uint8_t>& d = Bytes();
    const std::vector<Chunk> top = Top();
    const Chunk* astrh = top[0].Find("hdrl")->Find("strl", 1)->Find("strh");
    // 6 bytes at 2 per sample; the refused chunks have left no trace in the count.
    EXPECT_EQ(Get32(d, astrh->Data() + 32), 3u) << "length in samples";
}

TEST_F(AviWriterTest, OpenRefusals) {
    const std::vector<uint8_t> none;
    AviStreamInfo noFormat = Video();
    noFormat.format.clear();
    AviStreamInfo noScale = Audio();
    noScale.scale = 0;
    AviStreamInfo noRate = Video();
    noRate.rate = 0;
    const struct {
        const char* why;
        int width, height;
        AviStreamInfo video, audio;
    } cases[] = {
        {"width 0", 0, 240, Video(), Audio()},
        {"height 65536 is 0 as 16 bits", 256, 65536, Video(), Audio()},
        {"no format bytes", 256, 240, noFormat, Audio()},
        {"audio scale 0", 256, 240, Video(), noScale},
        {"video rate 0", 256, 240, noRate, Audio()},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(writer.Open("out.avi", false, true, c.width, c.height, c.video, c.audio)) << c.why;
        // The arguments have to be checked before the factory is called; otherwise a bad call with
        // replace set would wipe an existing file.
        EXPECT_TRUE(disk.files.empty()) << c.why << ": nothing is created";
    }
    ASSERT_TRUE(writer.Open("out.avi", false, true, 256, 240, Video(), Audio()));
    // The refusal must leave the first file open and intact, which the successful Close after it
    // confirms.
    EXPECT_FALSE(writer.Open("other.avi", false, true, 256, 240, Video(), Audio())) << "already open";
    ASSERT_TRUE(writer.Close());
    EXPECT_FALSE(writer.Open("out.avi", false, false, 256, 240, Video(), Audio())) << "exists, no replace";
    EXPECT_TRUE(writer.Open("out.avi", false, true, 256, 240, Video(), Audio())) << "replaced";
    EXPECT_TRUE(writer.Close());
    EXPECT_TRUE(writer.Close()) << "closing a closed writer";
}

// Without OpenDML a chunk that would take the RIFF past its limit is
// refused, and before that the writer asks for a new part.
TEST_F(AviWriterTest, PlainRiffLimitAndNewPart) {
    AviLimits limits;
    limits.plainRiff = 20000;
    // Lower than the hard limit, so the request for a new part comes while chunks are still being
    // accepted.
    limits.plainPart = 15000;
    writer.SetLimits(limits);
    ASSERT_TRUE(writer.Open("out.avi", false, true, 16, 16, Video(FourCC("DIB "), 16, 16), Audio()));
    const std::vector<uint8_t> frame(768, 7);
    int written = 0;
    bool askedForPart = false;
    int firstAsk = -1;
    // Runs until a chunk is refused. The assertion at the end of the loop stops a writer that
    // ignores its limit.
    while (writer.WriteChunk(0, frame.data(), 768, true)) {
        ++written;
        if (writer.NeedsNewPart() && !askedForPart) {
            askedForPart = true;
            // Remembers only the first request, to compare it with the final count.
            firstAsk = written;
        }
        ASSERT_LT(written, 100);
    }
    EXPECT_TRUE(askedForPart);
    // The threshold: the RIFF so far, 16 bytes per index record and one
    // more, and 80 bytes.
    {
        AviWriter exact;
        MemoryDisk d2;
        exact.SetFileFactory(d2.Factory());
        ASSERT_TRUE(exact.Open("x.avi", false, true, 16, 16, Video(FourCC("DIB "), 16, 16), Audio()));
        ASSERT_TRUE(exact.WriteChunk(0, frame.data(), 768, true));
        // Taken while the file is still open, so it has no idx1 yet; the index is added to the sum
        // by calculation.
        const uint64_t riff = d2.files.at("x.avi")->size;
        AviLimits at;
        // 32 is two index records of 16 bytes, one for the chunk written and one for the next. At
        // this exact value the writer asks for a new part; with the threshold one byte higher it
        // does not.
        at.plainPart = riff + 32 + 80;
        // Limits may be changed on an open writer and count from the next question or chunk.
        exact.SetLimits(at);
        EXPECT_TRUE(exact.NeedsNewPart());
        at.plainPart += 1;
        exact.SetLimits(at);
        EXPECT_FALSE(exact.NeedsNewPart());
        EXPECT_TRUE(exact.Close());
    }
    // The request must come at least one chunk before the refusal, so that the caller has time to
    // act on it.
    EXPECT_LT(firstAsk, written);
    EXPECT_FALSE(writer.Failed()) << "a refused chunk does not fail the file";
    ASSERT_TRUE(writer.Close());
    // The RIFF with its index stays within the limit, and one chunk more
    // (776 bytes and a 16-byte index record) would not have.
    const std::vector<uint8_t>& d = Bytes();
    EXPECT_LE(d.size(), 20000u);
    EXPECT_GT(d.size() + 776 + 16 + 80, 20000u);
    const std::vector<Chunk> top = Top();
    // Each accepted chunk is in the file and the refused one is not.
    EXPECT_EQ(top[0].Find("movi")->children.size(), static_cast<size_t>(written));
    EXPECT_EQ(top[0].Find("idx1")->size, 16u * written);
}

// A chunk fits while the RIFF so far, the chunk and its pad byte, the index
// records of every chunk including this one, and 80 bytes stay within the
// limit: at the limit it is written, one byte under it is refused (plain) or
// starts the next RIFF (OpenDML).
TEST_F(AviWriterTest, RiffLimitAtItsExactBoundary) {
    // 767 bytes take the same room as 768 because of the pad byte, so both sizes give the same
    // projection.
    const struct {
        bool openDml;
        int32_t size;
        // 16 bytes for the idx1 record, and 8 more with OpenDML for the standard index entry.
        uint64_t perRecord;  // idx1 entry, and the standard index entry with OpenDML
    } cases[] = {
        {false, 768, 16}, {false, 767, 16}, {true, 768, 24}, {true, 767, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "openDml " << c.openDml << " size " << c.size);
        MemoryDisk d;
        AviWriter w;
        w.SetFileFactory(d.Factory());
        ASSERT_TRUE(w.Open("x.avi", c.openDml, true, 16, 16, Video(FourCC("DIB "), 16, 16), Audio()));
        const std::vector<uint8_t> frame(768, 7);
        ASSERT_TRUE(w.WriteChunk(0, frame.data(), 768, true));
        ASSERT_TRUE(w.WriteChunk(0, frame.data(), 768, true));
        const uint64_t riff = d.files.at("x.avi")->size;  // the first RIFF starts the file
        // The three records are the two chunks already written and this one. For 768 bytes without
        // OpenDML that is the current size plus 768 + 80 + 48 = 896; with OpenDML it is 768 + 80 +
        // 72 = 920.
        const uint64_t projected = riff + static_cast<uint64_t>(c.size) + (c.size & 1) + 80 + 3 * c.perRecord;
        AviLimits at;
        (c.openDml ? at.openDmlRiff : at.plainRiff) = projected - 1;
        // The limit is set only now, as it depends on the size the file has reached.
        w.SetLimits(at);
        if (c.openDml) {
            // With OpenDML the same overrun is no refusal: the chunk is accepted and lands in a
            // new RIFF.
            ASSERT_TRUE(w.WriteChunk(0, frame.data(), c.size, true));
            ASSERT_TRUE(w.Close());
            std::string error;
            EXPECT_EQ(WalkFile(d.Bytes("x.avi"), &error).size(), 2u) << "one byte under: a second RIFF";
        } else {
            EXPECT_FALSE(w.WriteChunk(0, frame.data(), c.size, true)) << "one byte under the limit";
            EXPECT_FALSE(w.Failed());
        }

        // A fresh disk and writer repeat the same two chunks, since the first file has already
        // moved past the point being measured.
        MemoryDisk d2;
        AviWriter w2;
        w2.SetFileFactory(d2.Factory());
        ASSERT_TRUE(w2.Open("x.avi", c.openDml, true, 16, 16, Video(FourCC("DIB "), 16, 16), Audio()));
        ASSERT_TRUE(w2.WriteChunk(0, frame.data(), 768, true));
        ASSERT_TRUE(w2.WriteChunk(0, frame.data(), 768, true));
        (c.openDml ? at.openDmlRiff : at.plainRiff) = projected;
        w2.SetLimits(at);
        EXPECT_TRUE(w2.WriteChunk(0, frame.data(), c.size, true)) << "at the limit";
        ASSERT_TRUE(w2.Close());
        std::string error;
        const std::vector<Chunk> top = WalkFile(d2.Bytes("x.avi"), &error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(top.size(), 1u) << "at the limit: one RIFF";
        EXPECT_EQ(top[0].Find("movi")->Count("00db"), 3);
    }
}

// With OpenDML the file goes on in "AVIX" RIFFs: each stream's standard index
// per RIFF, its super index in the header, the frame counts of avih (first
// RIFF) and dmlh (all frames).
TEST_F(AviWriterTest, OpenDmlBeyondTheRiffLimit) {
    AviLimits limits;
    // The header with its two super indexes takes about 132 KB, and a frame with its sound about
    // 10.7 KB. The first RIFF therefore holds about ten pairs and a later one about 23, so 40
    // pairs need at least three RIFFs.
    limits.openDmlRiff = 250000;
    writer.SetLimits(limits);
    ASSERT_TRUE(writer.Open("out.avi", true, true, 64, 48, Video(FourCC("DIB "), 64, 48), Audio()));
    const std::vector<uint8_t> frame(64 * 48 * 3, 9);
    const std::vector<uint8_t> pcm(1470, 1);
    const int frames = 40;
    for (int i = 0; i < frames; ++i) {
        // Every third frame is a key frame; the flag checks at the end rely on frame 0 being one
        // and frame 1 not.
        ASSERT_TRUE(writer.WriteChunk(0, frame.data(), static_cast<int32_t>(frame.size()), i % 3 == 0)) << i;
        ASSERT_TRUE(writer.WriteChunk(1, pcm.data(), static_cast<int32_t>(pcm.size()), true)) << i;
    }
    ASSERT_TRUE(writer.Close());
    const std::vector<uint8_t>& d = Bytes();
    const std::vector<Chunk> top = Top();
    ASSERT_GE(top.size(), 3u);
    EXPECT_EQ(top[0].type, "AVI ");
    // Room for 16 RIFFs, well above what 40 pairs need at this limit.
    int riffFrames[16] = {}, riffAudio[16] = {};
    for (size_t r = 0; r < top.size(); ++r) {
        SCOPED_TRACE(r);
        const Chunk& riff = top[r];
        EXPECT_EQ(riff.id, "RIFF");
        // The 8 bytes are the RIFF's own header, which its size field leaves out.
        EXPECT_LE(riff.size + 8u, 250000u);
        if (r > 0) {
            EXPECT_EQ(riff.type, "AVIX");
            ASSERT_EQ(riff.children.size(), 1u) << "only LIST movi";
            EXPECT_EQ(riff.children[0].type, "movi");
            // The movi list follows the 12 bytes of RIFF header and type directly; continuation
            // RIFFs carry no headers of their own.
            EXPECT_EQ(riff.children[0].pos, riff.pos + 12);
        }
        const Chunk* movi = riff.Find("movi");
        ASSERT_NE(movi, nullptr);
        riffFrames[r] = movi->Count("00db");
        riffAudio[r] = movi->Count("01wb");
        // The standard indexes end the movi list: video, then audio.
        ASSERT_GE(movi->children.size(), 2u);
        const Chunk& ix00 = movi->children[movi->children.size() - 2];
        const Chunk& ix01 = movi->children.back();
        EXPECT_EQ(ix00.id, "ix00");
        EXPECT_EQ(ix01.id, "ix01");
        const size_t ix = ix00.Data();
        // Each entry is two 32-bit words: offset and size.
        EXPECT_EQ(Get16(d, ix), 2u);
        EXPECT_EQ(d[ix + 3], 1);  // index of chunks
        EXPECT_EQ(Get32(d, ix + 4), static_cast<uint32_t>(riffFrames[r]));
        EXPECT_EQ(Id(d, ix + 8), "00db");
        // The base is a 64-bit file position, so the 32-bit offsets stay small however far into
        // the file the RIFF lies.
        EXPECT_EQ(Get64(d, ix + 12), movi->pos + 8);
        int n = 0;
        for (const Chunk& c : movi->children) {
            if (c.id != "00db") continue;
            const uint32_t offset = Get32(d, ix + 24 + 8 * n);
            const uint32_t size = Get32(d, ix + 28 + 8 * n);
            EXPECT_EQ(movi->pos + 8 + offset, c.Data());
            // Masks out bit 31, the key frame mark, which is checked separately at the end.
            EXPECT_EQ(size & 0x7FFFFFFF, c.size);
            ++n;
        }
        EXPECT_EQ(riff.Find("idx1") != nullptr, r == 0) << "idx1 only in the first RIFF";
    }
    // No frame may be lost or written twice where one RIFF ends and the next begins.
    int total = 0;
    for (size_t r = 0; r < top.size(); ++r) total += riffFrames[r];
    EXPECT_EQ(total, frames);
    const Chunk* hdrl = top[0].Find("hdrl");
    // The main header counts the frames of the first RIFF only, for readers that know nothing of
    // OpenDML; the full count is in dmlh.
    EXPECT_EQ(Get32(d, hdrl->Find("avih")->Data() + 16), static_cast<uint32_t>(riffFrames[0]));
    const Chunk* dmlh = hdrl->Find("odml")->Find("dmlh");
    ASSERT_NE(dmlh, nullptr);
    EXPECT_EQ(dmlh->size, 248u);
    EXPECT_EQ(Get32(d, dmlh->Data()), static_cast<uint32_t>(frames));
    // Super index of each stream: one entry per RIFF, pointing at its ix chunk.
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const Chunk* indx = hdrl->Find("strl", s)->Find("indx");
        ASSERT_NE(indx, nullptr);
        // A 24-byte header and 4,096 entries of 16 bytes. The room is reserved in full when the
        // file is opened, however few entries get used.
        EXPECT_EQ(indx->size, 65560u);
        const size_t i = indx->Data();
        // Four 32-bit words per entry: a 64-bit position, a size and a duration.
        EXPECT_EQ(Get16(d, i), 4u);
        // Type 0 marks an index of indexes, where the standard index has 1.
        EXPECT_EQ(d[i + 3], 0);
        EXPECT_EQ(Get32(d, i + 4), top.size());
        EXPECT_EQ(Id(d, i + 8), s == 0 ? "00db" : "01wb");
        for (size_t r = 0; r < top.size(); ++r) {
            const Chunk* movi = top[r].Find("movi");
            // The last two children are ix00 and ix01, so adding s picks the one of this stream.
            const Chunk& ixc = movi->children[movi->children.size() - 2 + s];
            const size_t e = i + 24 + 16 * r;
            EXPECT_EQ(Get64(d, e), ixc.pos);
            // The super index counts the index chunk with its 8-byte header.
            EXPECT_EQ(Get32(d, e + 8), ixc.size + 8);
            // In the stream's own unit: frames for video, samples for audio. A sound chunk of
            // 1,470 bytes is 735 samples.
            const uint32_t duration = s == 0 ? static_cast<uint32_t>(riffFrames[r]) : 735u * riffAudio[r];
            EXPECT_EQ(Get32(d, e + 12), duration);
        }
        EXPECT_EQ(Get64(d, i + 24 + 16 * top.size()), 0u) << "unused entries stay 0";
    }
    // Non-key frames: bit 31 in the standard index, flags 0 in idx1.
    const Chunk* movi = top[0].Find("movi");
    // Size fields of the standard index start 28 bytes in and repeat every 8, so 28 is frame 0 and
    // 36 is frame 1.
    const size_t ix = movi->children[movi->children.size() - 2].Data();
    EXPECT_EQ(Get32(d, ix + 28) & 0x80000000u, 0u) << "frame 0 is a key frame";
    EXPECT_EQ(Get32(d, ix + 36) & 0x80000000u, 0x80000000u) << "frame 1 is not";
    const Chunk* idx1 = top[0].Find("idx1");
    EXPECT_EQ(Get32(d, idx1->Data() + 4), 0x10u);
    // The records of idx1 follow the order of writing, video 0, audio 0, video 1, so the third
    // record starts at 32.
    EXPECT_EQ(Get32(d, idx1->Data() + 32 + 4), 0u) << "record 2 is video frame 1";
}

// Each stream has room for 4,096 standard indexes: the chunk that would need
// a 4,097th RIFF of its stream is refused, and the file stays whole.
TEST_F(AviWriterTest, SuperIndexRoomIsTheLimit) {
    AviLimits limits;
    limits.openDmlRiff = 275000;  // the header takes ~132 KB: one chunk in each RIFF
    writer.SetLimits(limits);
    // Some 570 MB pass through the writer, but only the first megabyte is kept in memory. That is
    // enough for the headers, which are all this test reads.
    disk.defaults.keepLimit = 1 << 20;
    ASSERT_TRUE(writer.Open("out.avi", true, true, 16, 16, Video(FourCC("DIB "), 16, 16), Audio()));
    // Two such chunks come to 280,000 bytes, more than one RIFF may hold, while one still fits
    // beside the header in the first RIFF.
    const std::vector<uint8_t> chunk(140000, 3);
    int written = 0;
    while (writer.WriteChunk(0, chunk.data(), 140000, true)) ASSERT_LT(++written, 5000);
    EXPECT_FALSE(writer.Failed());
    ASSERT_TRUE(writer.Close());
    const std::vector<uint8_t>& d = Bytes();
    std::string error;
    std::vector<Chunk> first;
    // The rest of the file was not kept, so only the header list is walked. It starts at 12, after
    // the RIFF header, and its size is at 16, so it ends at 12 + 8 + size.
    ASSERT_TRUE(Walk(d, 12, 20 + Get32(d, 16), &first, &error)) << error;  // the header list
    const size_t indx = first[0].Find("strl", 0)->Find("indx")->Data();
    EXPECT_EQ(Get32(d, indx + 4), 4096u);
    // The first RIFF holds a single frame.
    EXPECT_EQ(Get32(d, first[0].Find("avih")->Data() + 16), 1u);
    EXPECT_EQ(written, 4096) << "one chunk in the first RIFF and one in each of 4,095 AVIX RIFFs";
}

// The same room when another stream opens the RIFF: a stream whose 4,096
// indexes are all used takes no chunk in a later RIFF, whichever stream
// started it, so finishing that RIFF never needs a 4,097th.
TEST_F(AviWriterTest, SuperIndexRoomHoldsInARiffAnotherStreamOpened) {
    AviLimits limits;
    limits.openDmlRiff = 275000;
    writer.SetLimits(limits);
    disk.defaults.keepLimit = 1 << 20;
    ASSERT_TRUE(writer.Open("out.avi", true, true, 16, 16, Video(FourCC("DIB "), 16, 16), Audio()));
    // An even number of bytes, so the same buffer also passes as whole 16-bit samples.
    const std::vector<uint8_t> chunk(140000, 3);
    // Fills the first RIFF, so that the first audio chunk has to start the second.
    ASSERT_TRUE(writer.WriteChunk(0, chunk.data(), 140000, true));
    // Audio alone from the second RIFF on, one chunk in each, until its room
    // is used up.
    int written = 0;
    while (writer.WriteChunk(1, chunk.data(), 140000, true)) ASSERT_LT(++written, 5000);
    EXPECT_EQ(written, 4096);
    // Video opens a further RIFF, where the audio stream has no room left.
    ASSERT_TRUE(writer.WriteChunk(0, chunk.data(), 140000, true));
    const uint8_t pcm[2] = {};
    // Two bytes would easily fit the RIFF, so only the used-up index room can be the cause of the
    // refusal.
    EXPECT_FALSE(writer.WriteChunk(1, pcm, 2, true));
    EXPECT_FALSE(writer.Failed());
    EXPECT_TRUE(writer.WriteChunk(0, pcm, 2, true)) << "video still has room";
    ASSERT_TRUE(writer.Close());
    const std::vector<uint8_t>& d = Bytes();
    std::string error;
    std::vector<Chunk> first;
    ASSERT_TRUE(Walk(d, 12, 20 + Get32(d, 16), &first, &error)) << error;
    // Video has chunks in the first RIFF and in the last, and none in the 4,096 between them, so
    // it needs just two entries.
    EXPECT_EQ(Get32(d, first[0].Find("strl", 0)->Find("indx")->Data() + 4), 2u);
    EXPECT_EQ(Get32(d, first[0].Find("strl", 1)->Find("indx")->Data() + 4), 4096u);
}

TEST_F(AviWriterTest, WriteFailuresPropagate) {
    const std::vector<uint8_t> frame(256 * 240 * 3, 1);
    // The headers cannot be written: nothing stays open.
    disk.defaults.failWritesFrom = 100;
    // The failure settings are copied into a file when it is created, so each change to the
    // defaults takes effect with the next Open.
    EXPECT_FALSE(writer.Open("out.avi", false, true, 256, 240, Video(), Audio()));
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_TRUE(disk.files.at("out.avi")->closed);
    // A chunk that cannot be written fails it and everything after.
    disk.defaults.failWritesFrom = 200000;
    // The headers and the first frame of 184,320 bytes stay below 200,000; the second frame goes
    // past it.
    ASSERT_TRUE(writer.Open("out.avi", false, true, 256, 240, Video(), Audio()));
    EXPECT_TRUE(writer.WriteChunk(0, frame.data(), static_cast<int32_t>(frame.size()), true));
    EXPECT_FALSE(writer.WriteChunk(0, frame.data(), static_cast<int32_t>(frame.size()), true));
    EXPECT_TRUE(writer.Failed());
    const uint8_t pcm[2] = {};
    // Small enough to be written on its own, yet refused because the file has already failed.
    EXPECT_FALSE(writer.WriteChunk(1, pcm, 2, true));
    // Close reports the earlier failure, so a caller that looks only at this result still learns
    // that the file is bad.
    EXPECT_FALSE(writer.Close());
    EXPECT_TRUE(disk.files.at("out.avi")->closed) << "the file is still closed";
    // The chunk sizes are written by seeking back: a failed seek fails.
    disk.defaults.failWritesFrom = UINT64_MAX;
    disk.defaults.failSeeks = true;
    // Even opening needs a seek, so the failure shows here and not first at the end.
    EXPECT_FALSE(writer.Open("out.avi", false, true, 256, 240, Video(), Audio()));
    EXPECT_FALSE(writer.IsOpen());
    disk.defaults.failSeeks = false;
    // A file that cannot be closed.
    disk.defaults.closeFails = true;
    // Opening again also shows that the failures before have left the writer usable.
    ASSERT_TRUE(writer.Open("out.avi", false, true, 256, 240, Video(), Audio()));
    EXPECT_FALSE(writer.Close());
    disk.defaults.closeFails = false;
    // The flag lasts until the next open.
    ASSERT_TRUE(writer.Open("out.avi", false, true, 256, 240, Video(), Audio()));
    EXPECT_TRUE(writer.WriteChunk(1, pcm, 2, true));
    EXPECT_TRUE(writer.Close());
    disk.refuseAll = true;
    // The factory returns no file at all, which Open has to report as a failure.
    EXPECT_FALSE(writer.Open("new.avi", false, true, 256, 240, Video(), Audio()));
}

// Real files on disk, read by ffprobe: streams, frame count, frame rate,
// sample rate and duration, for a plain file and an OpenDML file that runs
// into several RIFFs.
TEST(AviWriterFiles, FfprobeReadsWhatTheWriterWrote) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp ? tmp : "/tmp") + "/qx-avi-writer-" + std::to_string(getpid());
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    for (bool openDml : {false, true}) {
        SCOPED_TRACE(openDml ? "OpenDML" : "plain");
        const std::string path = dir + (openDml ? "/odml.avi" : "/plain.avi");
        AviWriter writer;
        if (openDml) {
            AviLimits limits;
            // 30 frames with sound come to about 5.6 MB, so the file needs at least three RIFFs.
            limits.openDmlRiff = 2000000;
            writer.SetLimits(limits);
        }
        ASSERT_TRUE(writer.Open(path.c_str(), openDml, true, 256, 240, Video(), Audio()));
        std::vector<uint8_t> frame(256 * 240 * 3);
        std::vector<uint8_t> pcm(735 * 2);
        for (int i = 0; i < 30; ++i) {
            // Each row has one level, and each frame brightens the picture by 8, wrapping at 256,
            // so consecutive frames differ.
            for (size_t k = 0; k < frame.size(); ++k) frame[k] = static_cast<uint8_t>(k / 768 + i * 8);
            for (size_t k = 0; k < 735; ++k) {
                // A sawtooth from -15,000 to 14,700 in steps of 300.
                const int16_t s = static_cast<int16_t>((k % 100) * 300 - 15000);
                pcm[2 * k] = static_cast<uint8_t>(s);
                pcm[2 * k + 1] = static_cast<uint8_t>(s >> 8);
            }
            ASSERT_TRUE(writer.WriteChunk(0, frame.data(), static_cast<int32_t>(frame.size()), true));
            ASSERT_TRUE(writer.WriteChunk(1, pcm.data(), static_cast<int32_t>(pcm.size()), true));
        }
        ASSERT_TRUE(writer.Close());
        const Probe p = RunFfprobe(path);
        if (!p.ran) GTEST_SKIP() << "ffprobe is missing (scripts/setup.sh installs ffmpeg)";
        ASSERT_TRUE(p.ok) << p.output;
        EXPECT_EQ(p.video.at("codec_name"), "rawvideo") << p.output;
        EXPECT_EQ(p.video.at("width"), "256");
        EXPECT_EQ(p.video.at("height"), "240");
        EXPECT_EQ(p.video.at("r_frame_rate"), "60/1");
        EXPECT_EQ(p.video.at("nb_read_frames"), "30");
        // 30 frames at 60 per second. For the OpenDML file this also shows that ffprobe found the
        // frames past the first RIFF.
        EXPECT_NEAR(std::atof(p.video.at("duration").c_str()), 0.5, 0.001);
        EXPECT_NEAR(std::atof(p.video.at("end_time").c_str()), 0.5, 0.001);
        EXPECT_EQ(p.audio.at("codec_name"), "pcm_s16le");
        EXPECT_EQ(p.audio.at("sample_rate"), "44100");
        EXPECT_EQ(p.audio.at("channels"), "1");
        // 30 * 735 samples at 44,100 Hz is also 0.5 s. The end of the last packet is used, since a
        // PCM stream may report no duration.
        EXPECT_NEAR(std::atof(p.audio.at("end_time").c_str()), 0.5, 0.001);
    }
    // Setting QX_KEEP_AVI leaves both files for inspection.
    if (!std::getenv("QX_KEEP_AVI")) system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
