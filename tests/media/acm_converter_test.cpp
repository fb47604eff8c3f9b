// The ACM stage on a stand-in Audio Compression Manager: the checks of a
// chosen format, the block size and stream description, the lag found by
// encoding and decoding a burst of noise, the gathering and block-aligned
// conversion of the sound, trimming, flushing, and the one-chunk-per-frame
// output of Layer-3 streams.
#include "media/acm_converter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "tests/media/acm_standin.h"
#include "tests/media/avi_test_util.h"

namespace {

using namespace acm_test;
using namespace avi_test;

const WaveFormatEx kPcm16 = WaveFormatEx::Pcm(44100, 16, 1);

std::vector<uint8_t> Bytes(const WaveFormatEx& f) { return f.Bytes(); }

// A writer with a file in memory, for the converter's audio chunks.
struct Output {
    MemoryDisk disk;
    AviWriter writer;
    explicit Output(const AviStreamInfo& audio) {
        writer.SetFileFactory(disk.Factory());
        AviStreamInfo video;
        video.handler = FourCC("DIB ");
        video.scale = 1;
        video.rate = 60;
        video.format = std::vector<uint8_t>(40, 0);
        video.format[0] = 40;
        EXPECT_TRUE(writer.Open("a.avi", false, true, 16, 16, video, audio));
    }
    // The audio chunks as written, after closing.
    std::vector<std::vector<uint8_t>> AudioChunks() {
        EXPECT_TRUE(writer.Close());
        const std::vector<uint8_t>& d = disk.Bytes("a.avi");
        std::string error;
        const std::vector<Chunk> top = WalkFile(d, &error);
        EXPECT_EQ(error, "");
        std::vector<std::vector<uint8_t>> chunks;
        for (const Chunk& c : top.at(0).Find("movi")->children)
            if (c.id == "01wb") chunks.emplace_back(d.begin() + c.Data(), d.begin() + c.Data() + c.size);
        return chunks;
    }
};

std::vector<uint8_t> Ramp(size_t samples, int start = 0) {
    std::vector<uint8_t> pcm(samples * 2);
    for (size_t i = 0; i < samples; ++i) {
        const int16_t v = static_cast<int16_t>((start + static_cast<int>(i)) * 7);
        pcm[2 * i] = static_cast<uint8_t>(v);
        pcm[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return pcm;
}

TEST(WaveFormatEx, BytesAndParse) {
    const WaveFormatEx block = BlockFormat(44100, 1017);
    WaveFormatEx back;
    const std::vector<uint8_t> b = block.Bytes();
    ASSERT_EQ(b.size(), 20u);
    ASSERT_TRUE(WaveFormatEx::Parse(b.data(), b.size(), &back));
    EXPECT_EQ(back.formatTag, 0x11);
    EXPECT_EQ(back.blockAlign, block.blockAlign);
    EXPECT_EQ(back.extra, block.extra);
    EXPECT_EQ(kPcm16.Bytes().size(), 18u);
    EXPECT_EQ(kPcm16.avgBytesPerSec, 88200u);
    std::vector<uint8_t> pcmWithNoise = kPcm16.Bytes();
    pcmWithNoise[16] = 99;  // PCM has no extra bytes whatever the field says
    EXPECT_TRUE(WaveFormatEx::Parse(pcmWithNoise.data(), 18, &back));
    EXPECT_TRUE(back.extra.empty());
    EXPECT_TRUE(WaveFormatEx::Parse(pcmWithNoise.data(), 16, &back)) << "a PCMWAVEFORMAT";
    EXPECT_FALSE(WaveFormatEx::Parse(b.data(), 19, &back)) << "extra bytes past the end";
    EXPECT_FALSE(WaveFormatEx::Parse(b.data(), 17, &back));
}

TEST(AcmConverter, PcmAtTheSourceFormatPassesThrough) {
    StandInAcm acm;
    AcmAudioConverter c;
    c.SetCodec(&acm);
    ASSERT_EQ(c.SelectFormat(kPcm16, Bytes(kPcm16)), 0);
    EXPECT_TRUE(c.PassThrough());
    EXPECT_EQ(c.lagSamples, 0u);
    EXPECT_EQ(acm.open, 0) << "no stream for a pass-through";
    EXPECT_EQ(c.StreamInfo().scale, 2u);
    EXPECT_EQ(c.StreamInfo().rate, 88200u);
    EXPECT_EQ(c.StreamInfo().sampleSize, 2u);
    EXPECT_EQ(c.StreamInfo().suggestedBufferSize, 3528u);
    Output out(c.StreamInfo());
    ASSERT_TRUE(c.Begin(true));
    const std::vector<uint8_t> pcm = Ramp(735);
    ASSERT_TRUE(c.Write(out.writer, pcm.data(), static_cast<uint32_t>(pcm.size())));
    ASSERT_TRUE(c.Flush(out.writer));
    const auto chunks = out.AudioChunks();
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0], pcm);
}

TEST(AcmConverter, StreamDescriptionByFormat) {
    StandInAcm acm;
    AcmAudioConverter c;
    c.SetCodec(&acm);
    // IMA-like, 1,017 samples per block at 44.1 kHz.
    ASSERT_EQ(c.SelectFormat(kPcm16, Bytes(BlockFormat(44100, 1017))), 0);
    EXPECT_EQ(c.StreamInfo().scale, 1017u);
    EXPECT_EQ(c.StreamInfo().rate, 44100u);
    EXPECT_EQ(c.SourceBlockSize(), 2034u);
    EXPECT_EQ(c.StreamInfo().sampleSize, 2038u);
    EXPECT_EQ(acm.open, 0) << "the test stream is closed";
    // Layer-3 at 44.1 kHz: frames of varying size, the largest in the
    // block align.
    ASSERT_EQ(c.SelectFormat(kPcm16, Bytes(FrameFormat(44100))), 0);
    EXPECT_EQ(c.StreamInfo().sampleSize, 0u);
    EXPECT_EQ(c.StreamInfo().scale, 1152u);
    EXPECT_EQ(c.StreamInfo().rate, 44100u);
    WaveFormatEx written;
    ASSERT_TRUE(WaveFormatEx::Parse(c.StreamInfo().format.data(), c.StreamInfo().format.size(), &written));
    EXPECT_GE(written.blockAlign, 1045);
    EXPECT_GE(c.StreamInfo().suggestedBufferSize, 1045u);
    // 576-sample frames below 32 kHz.
    const WaveFormatEx pcm22 = WaveFormatEx::Pcm(22050, 16, 1);
    ASSERT_EQ(c.SelectFormat(pcm22, Bytes(FrameFormat(22050))), 0);
    EXPECT_EQ(c.StreamInfo().scale, 576u);
    EXPECT_EQ(c.StreamInfo().rate, 22050u);
    // A PCM conversion (16 to 8 bits) has no samples per block: the block is
    // what one output block needs, here the source block align.
    ASSERT_EQ(c.SelectFormat(kPcm16, Bytes(WaveFormatEx::Pcm(44100, 8, 1))), 0);
    EXPECT_FALSE(c.PassThrough());
    EXPECT_EQ(c.StreamInfo().scale, 1u);
    EXPECT_EQ(c.StreamInfo().rate, 44100u);
    EXPECT_EQ(c.SourceBlockSize(), 2u);
    EXPECT_EQ(c.lagSamples, 0u) << "PCM has no lag";
    // The codec's own input for one output block, in whole source blocks,
    // when it is at most a quarter of a second; else the source block align.
    acm.inputForOutput = 4001;
    ASSERT_EQ(c.SelectFormat(kPcm16, Bytes(WaveFormatEx::Pcm(44100, 8, 1))), 0);
    EXPECT_EQ(c.SourceBlockSize(), 4002u);
    acm.inputForOutput = 44100;
    ASSERT_EQ(c.SelectFormat(kPcm16, Bytes(WaveFormatEx::Pcm(44100, 8, 1))), 0);
    EXPECT_EQ(c.SourceBlockSize(), 2u);
}

TEST(AcmConverter, UnusableChoicesAreRefusedAndTheOldOneStays) {
    StandInAcm acm;
    AcmAudioConverter c;
    c.SetCodec(&acm);
    ASSERT_EQ(c.SelectFormat(kPcm16, Bytes(BlockFormat(44100, 505))), 0);
    WaveFormatEx otherRate = BlockFormat(22050, 505);
    WaveFormatEx stereo = BlockFormat(44100, 505);
    stereo.channels = 2;
    WaveFormatEx noAlign = BlockFormat(44100, 505);
    noAlign.blockAlign = 0;
    WaveFormatEx noRate = BlockFormat(44100, 505);
    noRate.avgBytesPerSec = 0;
    WaveFormatEx noSamplesPerBlock = BlockFormat(44100, 505);
    noSamplesPerBlock.extra = {0, 0};
    WaveFormatEx shortExtra = BlockFormat(44100, 505);
    shortExtra.extra = {1};
    std::vector<uint8_t> truncated = Bytes(BlockFormat(44100, 505));
    truncated.pop_back();
    WaveFormatEx unknown = BlockFormat(44100, 505);
    unknown.formatTag = 0x7777;  // the stand-in cannot open it
    const struct {
        const char* why;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"another rate", Bytes(otherRate)},
        {"another channel count", Bytes(stereo)},
        {"block align 0", Bytes(noAlign)},
        {"bytes per second 0", Bytes(noRate)},
        {"samples per block 0", Bytes(noSamplesPerBlock)},
        {"samples per block missing", Bytes(shortExtra)},
        {"extra bytes past the buffer", truncated},
        {"no stream opens", Bytes(unknown)},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(c.SelectFormat(kPcm16, k.bytes), 512) << k.why;
        EXPECT_EQ(c.StreamInfo().scale, 505u) << k.why << ": the old choice stays";
    }
    EXPECT_TRUE(c.MatchesSource(kPcm16));
    EXPECT_FALSE(c.MatchesSource(WaveFormatEx::Pcm(44100, 8, 1)));
    EXPECT_FALSE(c.MatchesSource(WaveFormatEx::Pcm(48000, 16, 1)));
    EXPECT_FALSE(c.MatchesSource(WaveFormatEx::Pcm(44100, 16, 2)));
    EXPECT_FALSE(AcmAudioConverter().MatchesSource(kPcm16)) << "nothing chosen";
}

TEST(AcmConverter, ChooserResults) {
    StandInAcm acm;
    AcmAudioConverter c;
    c.SetCodec(&acm);
    acm.choice = Bytes(BlockFormat(44100, 505));
    ASSERT_EQ(c.ChooseFormat(nullptr, kPcm16), 0);
    EXPECT_EQ(acm.startValue.size(), 256u) << "a buffer of the largest format size";
    EXPECT_EQ(std::vector<uint8_t>(acm.startValue.begin(), acm.startValue.begin() + 18), Bytes(kPcm16))
        << "the first choice starts from the source";
    acm.choice = Bytes(BlockFormat(44100, 1017));
    ASSERT_EQ(c.ChooseFormat(nullptr, kPcm16), 0);
    EXPECT_EQ(std::vector<uint8_t>(acm.startValue.begin(), acm.startValue.begin() + 20), Bytes(BlockFormat(44100, 505)))
        << "then from the last choice";
    ASSERT_EQ(c.ChooseFormat(nullptr, WaveFormatEx::Pcm(44100, 8, 1)), 0) << "an 8-bit source takes it too";
    acm.chooseResult = 515;
    EXPECT_EQ(c.ChooseFormat(nullptr, kPcm16), 515);
    acm.chooseResult = 11;
    EXPECT_EQ(c.ChooseFormat(nullptr, kPcm16), 11);
    acm.chooseResult = 0;
    acm.maxFormatResult = 7;
    EXPECT_EQ(c.ChooseFormat(nullptr, kPcm16), 7);
    acm.maxFormatResult = 0;
    acm.maxFormatSize = 17;
    EXPECT_EQ(c.ChooseFormat(nullptr, kPcm16), 512);
    acm.maxFormatSize = 256;
    acm.choice = Bytes(BlockFormat(48000, 505));
    EXPECT_EQ(c.ChooseFormat(nullptr, kPcm16), 512) << "another rate than the source's";
    EXPECT_TRUE(c.MatchesSource(WaveFormatEx::Pcm(44100, 8, 1))) << "the last good choice stays";
    AcmAudioConverter none;
    none.SetCodec(nullptr);
    EXPECT_EQ(none.ChooseFormat(nullptr, kPcm16), 512) << "no ACM at all";
}

// The codec's delay is found again in the decoded noise, for 16- and 8-bit
// sources (8-bit decodes back to its own format when 16-bit PCM cannot be
// had).
TEST(AcmConverter, LagIsMeasured) {
    for (uint32_t lag : {0u, 1u, 365u, 1105u, 11025u}) {
        StandInAcm acm;
        acm.lag = lag;
        EXPECT_EQ(AcmAudioConverter::MeasureLag(acm, kPcm16, Bytes(BlockFormat(44100, 1017)), 2034), lag) << lag;
        EXPECT_EQ(acm.open, 0);
    }
    StandInAcm acm;
    acm.lag = 700;
    acm.refuseDecode = true;
    const WaveFormatEx pcm8 = WaveFormatEx::Pcm(44100, 8, 1);
    EXPECT_EQ(AcmAudioConverter::MeasureLag(acm, pcm8, Bytes(BlockFormat(44100, 505)), 505), 700u);
    EXPECT_EQ(AcmAudioConverter::MeasureLag(acm, kPcm16, Bytes(BlockFormat(44100, 505)), 1010), 0u)
        << "a 16-bit source cannot decode another way";
    // A delay past a quarter second (and the noise's length) is not looked for.
    StandInAcm far;
    far.lag = 12000;
    EXPECT_EQ(AcmAudioConverter::MeasureLag(far, kPcm16, Bytes(BlockFormat(44100, 1017)), 2034), 0u);
    // A sound that comes back upside down is not the sound.
    StandInAcm inverted;
    inverted.lag = 300;
    inverted.invert = true;
    EXPECT_EQ(AcmAudioConverter::MeasureLag(inverted, kPcm16, Bytes(BlockFormat(44100, 1017)), 2034), 0u);
    // The noise heard twice, equally well: the first time counts.
    StandInAcm echo;
    echo.lag = 200;
    echo.echoAfter = 1000;
    EXPECT_EQ(AcmAudioConverter::MeasureLag(echo, kPcm16, Bytes(BlockFormat(44100, 1017)), 2034), 200u);
    // Nothing to measure when the encoding fails or decodes to nothing.
    StandInAcm broken;
    broken.failConvertAt = 0;
    EXPECT_EQ(AcmAudioConverter::MeasureLag(broken, kPcm16, Bytes(BlockFormat(44100, 1017)), 2034), 0u);
    StandInAcm frames;
    EXPECT_EQ(AcmAudioConverter::MeasureLag(frames, kPcm16, Bytes(FrameFormat(44100)), 2304), 0u);
    // SelectFormat measures it.
    StandInAcm delayed;
    delayed.lag = 1105;
    AcmAudioConverter c;
    c.SetCodec(&delayed);
    ASSERT_EQ(c.SelectFormat(kPcm16, Bytes(BlockFormat(44100, 1017))), 0);
    EXPECT_EQ(c.lagSamples, 1105u);
}

// Sound is gathered until 1/25 s and two blocks wait, converted in whole
// blocks with one block held back, START on the first conversion only, and
// written as whole output blocks; the flush pads with silence past the
// codec's delay and converts everything with END.
TEST(AcmConverter, GathersConvertsAndFlushesWholeBlocks) {
    StandInAcm acm;
    acm.lag = 100;
    AcmAudioConverter c;
    c.SetCodec(&acm);
    ASSERT_EQ(c.SelectFormat(kPcm16, Bytes(BlockFormat(44100, 505))), 0);
    ASSERT_EQ(c.lagSamples, 100u);
    const uint32_t block = c.SourceBlockSize();  // 1010 bytes
    Output out(c.StreamInfo());
    ASSERT_TRUE(c.Begin(false));
    acm.converts = 0;
    acm.convertSizes.clear();
    acm.convertFlags.clear();
    std::vector<uint8_t> all;
    int frames = 0;
    while (acm.converts == 0) {
        const std::vector<uint8_t> pcm = Ramp(735, 735 * frames++);
        all.insert(all.end(), pcm.begin(), pcm.end());
        ASSERT_TRUE(c.Write(out.writer, pcm.data(), static_cast<uint32_t>(pcm.size())));
    }
    // 3,528 bytes (1/25 s) reached on the third frame: 4,410 bytes waiting,
    // of which whole blocks minus the held one are converted.
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(acm.convertSizes[0], 4410 - 4410 % block - block);
    EXPECT_EQ(acm.convertFlags[0], AcmCodec::kStart | AcmCodec::kBlockAlign);
    for (int i = 0; i < 20; ++i) {
        const std::vector<uint8_t> pcm = Ramp(735, 735 * frames++);
        all.insert(all.end(), pcm.begin(), pcm.end());
        ASSERT_TRUE(c.Write(out.writer, pcm.data(), static_cast<uint32_t>(pcm.size())));
    }
    for (size_t i = 1; i < acm.convertFlags.size(); ++i) EXPECT_EQ(acm.convertFlags[i], AcmCodec::kBlockAlign);
    for (uint32_t size : acm.convertSizes) EXPECT_EQ(size % block, 0u);
    ASSERT_TRUE(c.Flush(out.writer));
    EXPECT_EQ(acm.convertFlags.back(), AcmCodec::kEnd);
    c.End();
    EXPECT_EQ(acm.open, 0);
    // What reached the codec: the sound, then silence for the delay.
    const std::vector<uint8_t> seen = acm.LastEncoderInput();
    ASSERT_GE(seen.size(), all.size() + 200);
    EXPECT_TRUE(std::equal(all.begin(), all.end(), seen.begin()));
    EXPECT_EQ(seen.size() % block, 0u);
    // Output: whole blocks that hold the delay, then the sound entire.
    const auto chunks = out.AudioChunks();
    std::vector<int16_t> decoded;
    for (const auto& ch : chunks) {
        ASSERT_EQ(ch.size() % 1014, 0u);
        for (size_t b = 0; b < ch.size(); b += 1014) {
            EXPECT_EQ(std::string(ch.begin() + b, ch.begin() + b + 4), "BLK!");
            for (size_t k = 0; k < 505; ++k)
                decoded.push_back(static_cast<int16_t>(ch[b + 4 + 2 * k] | ch[b + 5 + 2 * k] << 8));
        }
    }
    ASSERT_GE(decoded.size(), 100 + all.size() / 2);
    for (size_t i = 0; i < all.size() / 2; ++i)
        ASSERT_EQ(decoded[100 + i], static_cast<int16_t>(all[2 * i] | all[2 * i + 1] << 8)) << i;
}

TEST(AcmConverter, TrimmingDropsTheOpeningDelay) {
    StandInAcm acm;
    acm.lag = 1105;
    AcmAudioConverter c;
    c.SetCodec(&acm);
    ASSERT_EQ(c.SelectFormat(kPcm16, Bytes(BlockFormat(44100, 1017))), 0);
    Output out(c.StreamInfo());
    ASSERT_TRUE(c.Begin(true));
    std::vector<uint8_t> all;
    for (int f = 0; f < 10; ++f) {
        const std::vector<uint8_t> pcm = Ramp(735, 735 * f);
        all.insert(all.end(), pcm.begin(), pcm.end());
        ASSERT_TRUE(c.Write(out.writer, pcm.data(), static_cast<uint32_t>(pcm.size())));
    }
    ASSERT_TRUE(c.Flush(out.writer));
    const std::vector<uint8_t> seen = acm.LastEncoderInput();
    ASSERT_GT(seen.size(), 2210u);
    EXPECT_TRUE(std::equal(all.begin() + 2210, all.end(), seen.begin())) << "the first 2 x 1105 bytes never reach it";
}

TEST(AcmConverter, FailuresAndStalls) {
    const std::vector<uint8_t> pcm = Ramp(4410);
    {
        StandInAcm acm;
        AcmAudioConverter c;
        c.SetCodec(&acm);
        ASSERT_EQ(c.SelectFormat(kPcm16, Bytes(BlockFormat(44100, 505))), 0);
        Output out(c.StreamInfo());
        ASSERT_TRUE(c.Begin(false));
        acm.failConvertAt = acm.converts;
        EXPECT_FALSE(c.Write(out.writer, pcm.data(), static_cast<uint32_t>(pcm.size()))) << "a failed conversion";
    }
    {
        // A codec that takes nothing: tolerated while at most a second
        // waits, a failure after that and at the end.
        StandInAcm acm;
        AcmAudioConverter c;
        c.SetCodec(&acm);
        ASSERT_EQ(c.SelectFormat(kPcm16, Bytes(BlockFormat(44100, 505))), 0);
        Output out(c.StreamInfo());
        ASSERT_TRUE(c.Begin(false));
        acm.useNoInput = true;
        int ok = 0;
        while (c.Write(out.writer, pcm.data(), static_cast<uint32_t>(pcm.size()))) ASSERT_LT(++ok, 100);
        EXPECT_EQ(ok, 10) << "ten writes of 8,820 bytes make one second";
        EXPECT_FALSE(c.Flush(out.writer));
    }
    // A codec that reports more input used or more output made than it
    // had: a failure, and nothing of it reaches the file.
    for (const bool input : {true, false}) {
        SCOPED_TRACE(input ? "input" : "output");
        StandInAcm acm;
        AcmAudioConverter c;
        c.SetCodec(&acm);
        ASSERT_EQ(c.SelectFormat(kPcm16, Bytes(BlockFormat(44100, 505))), 0);
        Output out(c.StreamInfo());
        ASSERT_TRUE(c.Begin(false));
        acm.claimMoreInput = input;
        acm.claimMoreOutput = !input;
        EXPECT_FALSE(c.Write(out.writer, pcm.data(), static_cast<uint32_t>(pcm.size())));
        EXPECT_TRUE(out.AudioChunks().empty());
    }
    {
        StandInAcm acm;
        AcmAudioConverter c;
        c.SetCodec(&acm);
        ASSERT_EQ(c.SelectFormat(kPcm16, Bytes(BlockFormat(44100, 505))), 0);
        Output out(c.StreamInfo());
        ASSERT_TRUE(c.Begin(false));
        EXPECT_TRUE(c.Flush(out.writer)) << "an empty input flushes to nothing";
        EXPECT_TRUE(out.AudioChunks().empty());
        acm.refuseOpen = true;
        EXPECT_FALSE(c.Begin(false)) << "no stream";
        EXPECT_FALSE(c.Write(out.writer, pcm.data(), 2));
    }
    EXPECT_FALSE(AcmAudioConverter().Begin(false)) << "nothing chosen";
}

TEST(AcmConverter, FrameHeaders) {
    auto l3 = [](uint8_t b1, uint8_t b2, uint32_t rate) {
        const uint8_t h[4] = {0xFF, b1, b2, 0};
        return AcmAudioConverter::Layer3FrameLength(h, rate);
    };
    EXPECT_EQ(l3(0xFB, 0x90, 44100), 417u);      // MPEG-1, 128 kbit/s
    EXPECT_EQ(l3(0xFB, 0x92, 44100), 418u);      // with padding
    EXPECT_EQ(l3(0xFB, 0x94, 48000), 384u);
    EXPECT_EQ(l3(0xFB, 0xE8, 32000), 1440u);     // 320 kbit/s at 32 kHz
    EXPECT_EQ(l3(0xF3, 0x80, 22050), 208u);      // MPEG-2, 64 kbit/s
    EXPECT_EQ(l3(0xE3, 0x80, 11025), 417u);      // MPEG-2.5, 64 kbit/s
    EXPECT_EQ(l3(0xFB, 0x94, 44100), 0u) << "48 kHz header in a 44.1 kHz stream";
    EXPECT_EQ(l3(0xFB, 0x00, 44100), 0u) << "free bitrate";
    EXPECT_EQ(l3(0xFB, 0xF0, 44100), 0u) << "bitrate 15";
    EXPECT_EQ(l3(0xFB, 0x9C, 44100), 0u) << "rate index 3";
    EXPECT_EQ(l3(0xEB, 0x90, 44100), 0u) << "reserved version";
    EXPECT_EQ(l3(0xFD, 0x90, 44100), 0u) << "Layer II";
    const uint8_t noSync[4] = {0xFE, 0xFB, 0x90, 0};
    EXPECT_EQ(AcmAudioConverter::Layer3FrameLength(noSync, 44100), 0u);

    auto ac3 = [](uint8_t b4, uint32_t rate) {
        const uint8_t h[5] = {0x0B, 0x77, 0, 0, b4};
        return AcmAudioConverter::Ac3FrameLength(h, rate);
    };
    EXPECT_EQ(ac3(0x00, 48000), 128u);
    EXPECT_EQ(ac3(0x25, 48000), 2560u);   // 640 kbit/s
    EXPECT_EQ(ac3(0x40, 44100), 138u);
    EXPECT_EQ(ac3(0x41, 44100), 140u);
    EXPECT_EQ(ac3(0x65, 44100), 2788u);
    EXPECT_EQ(ac3(0x80, 32000), 192u);
    EXPECT_EQ(ac3(0xC0, 48000), 0u) << "fscod 3";
    EXPECT_EQ(ac3(0x26, 48000), 0u) << "frmsizecod 38";
    EXPECT_EQ(ac3(0x00, 44100), 0u) << "another rate";
    const uint8_t noSync3[5] = {0x0B, 0x78, 0, 0, 0};
    EXPECT_EQ(AcmAudioConverter::Ac3FrameLength(noSync3, 48000), 0u);
}

// Layer-3 output goes to the file one frame per chunk; a frame announcing
// another rate than the stream's fails the output.
TEST(AcmConverter, FramedOutputIsOneChunkPerFrame) {
    StandInAcm acm;
    AcmAudioConverter c;
    c.SetCodec(&acm);
    ASSERT_EQ(c.SelectFormat(kPcm16, Bytes(FrameFormat(44100))), 0);
    Output out(c.StreamInfo());
    ASSERT_TRUE(c.Begin(false));
    for (int f = 0; f < 30; ++f) {
        const std::vector<uint8_t> pcm = Ramp(735, 735 * f);
        ASSERT_TRUE(c.Write(out.writer, pcm.data(), static_cast<uint32_t>(pcm.size())));
    }
    ASSERT_TRUE(c.Flush(out.writer));
    // At the end the codec is given at least three frames' worth of silence,
    // for encoders that keep frames back until more sound comes.
    EXPECT_GE(acm.LastEncoderInput().size(), 2u * (30 * 735 + 3 * 1152));
    const auto chunks = out.AudioChunks();
    ASSERT_GE(chunks.size(), 20u);  // 22,050 samples and the padding: 20 frames or more
    for (const auto& ch : chunks) {
        ASSERT_GE(ch.size(), 4u);
        EXPECT_EQ(AcmAudioConverter::Layer3FrameLength(ch.data(), 44100), ch.size());
    }
    StandInAcm wrong;
    wrong.frameRateInHeader = 48000;
    AcmAudioConverter w;
    w.SetCodec(&wrong);
    ASSERT_EQ(w.SelectFormat(kPcm16, Bytes(FrameFormat(44100))), 0);
    Output out2(w.StreamInfo());
    ASSERT_TRUE(w.Begin(false));
    bool failed = false;
    for (int f = 0; f < 30 && !failed; ++f) {
        const std::vector<uint8_t> pcm = Ramp(735, 735 * f);
        failed = !w.Write(out2.writer, pcm.data(), static_cast<uint32_t>(pcm.size()));
    }
    EXPECT_TRUE(failed);
}

}  // namespace
