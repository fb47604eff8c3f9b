// AVI export with the system's codecs under wine: uncompressed video and the
// audio formats wine's Audio Compression Manager provides (PCM, IMA ADPCM,
// MS ADPCM), chosen without the dialogs through the encoder's own settings.
// The files are walked chunk by chunk and read by ffprobe (a Unix program,
// started through /bin/sh).
#include <gtest/gtest.h>

#include <windows.h>
#include <mmreg.h>
#include <msacm.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/avi_encoder.h"
#include "tests/media/avi_test_util.h"

namespace {

using namespace avi_test;

// Exports short clips through AviEncoder with the codecs of the running system, then checks each
// file by walking its chunks, by asking ffprobe, or by whether it exists at all. Paths live in two
// forms: the Unix form goes to the shell, and DosPath turns it into the form that Win32 calls and
// file streams take. The fixture skips outside wine, makes one directory per process and removes
// it at the end. A test picks compressor, rates and formats before Open, writes picture and sound
// in turn, and closes the encoder before anything reads the file.
bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Wine's default drive Z: is the Unix root, so an absolute path only needs the drive and turned
// slashes: /tmp/a.avi becomes Z:\tmp\a.avi.
std::string DosPath(const std::string& unixPath) {
    std::string p = "Z:" + unixPath;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

// A file that cannot be opened gives an empty vector, just like an empty file.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a Unix shell command and returns what it printed. Wine cannot wait
// on a Unix child: the shell renames the finished output into place and the
// test polls for it.
bool RunUnix(const std::string& command, std::string* output) {
    static int count = 0;
    char base[128];
    // The process id keeps parallel test runs apart, and the counter keeps the calls within one
    // run apart.
    std::snprintf(base, sizeof(base), "/tmp/qx-avi-probe-%lu-%d", GetCurrentProcessId(), ++count);
    const std::string out = std::string(base) + ".txt";
    // The rename comes after the command has ended, so the final name appears only with complete
    // output. Double quotes wrap the whole command, so callers quote paths with single quotes and
    // use no double quotes of their own.
    std::string line = "/bin/sh -c \"" + command + " > " + out + ".part 2>&1; mv " + out + ".part " + out + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // With no program name given, the program is the first word of the command line. That
    // parameter is a non-const pointer, hence the string's own buffer.
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // Closing the handles does not end the child; it only gives up references nobody waits on.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const std::string dos = DosPath(out);
    // At most 1,500 waits of 20 ms, about 30 seconds; the loop ends as soon as the renamed file
    // appears.
    for (int i = 0; i < 1500 && GetFileAttributesA(dos.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(20);
    const std::vector<uint8_t> bytes = ReadAll(dos);
    DeleteFileA(dos.c_str());
    output->assign(bytes.begin(), bytes.end());
    return GetFileAttributesA(dos.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// ffprobe's view: per stream "key=value" fields, and where the packets end.
struct Probe {
    std::string text;
    std::map<std::string, std::string> video, audio;
    // In seconds; they stay 0 for a stream without packets.
    double videoEnd = 0, audioEnd = 0;
};

// The first run lists the streams' fields; with -count_frames, nb_read_frames is the number of
// frames ffprobe really read, not a header value. Then one run per stream kind lists packet times,
// from which the ends are worked out.
bool ProbeFile(const std::string& unixPath, Probe* p) {
    std::string out;
    if (!RunUnix("command -v ffprobe >/dev/null || echo NO-FFPROBE; ffprobe -v error -count_frames -show_entries "
                 "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate,channels "
                 "-of default=noprint_wrappers=0 '" + unixPath + "'",
                 &out))
        return false;
    p->text = out;
    std::istringstream in(out);
    std::string line;
    std::map<std::string, std::string> fields;
    while (std::getline(in, line)) {
        // Fields gather between the two section marks and are then copied as a whole; a section
        // that is not video counts as audio. Only the first '=' splits a line, so a value may
        // contain more of them, and lines without one are dropped.
        if (line == "[STREAM]") fields.clear();
        else if (line == "[/STREAM]") (fields["codec_type"] == "video" ? p->video : p->audio) = fields;
        else if (line.find('=') != std::string::npos) fields[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    for (const char* s : {"v", "a"}) {
        if (!RunUnix(std::string("ffprobe -v error -select_streams ") + s +
                         " -show_entries packet=pts_time,duration_time -of csv=p=0 '" + unixPath + "'",
                     &out))
            return false;
        std::istringstream packets(out);
        // Each line is a start and a duration, such as 0.983333,0.016667 for the last of 60
        // frames, which gives an end of 1.0. The maximum makes the order of packets irrelevant.
        double end = 0, pts = 0, duration = 0;
        char comma;
        while (packets >> pts >> comma >> duration) end = std::max(end, pts + duration);
        (s[0] == 'v' ? p->videoEnd : p->audioEnd) = end;
    }
    return true;
}

// A format of `tag` that wine's ACM suggests for the source.
std::vector<uint8_t> Suggest(const WaveFormatEx& source, uint16_t tag) {
    DWORD maxSize = 0;
    // The ACM reports the largest format any installed driver uses, so one buffer of that size
    // holds whatever is suggested. Below 18 bytes not even a plain WAVEFORMATEX would fit.
    if (acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &maxSize) != 0 || maxSize < 18) return {};
    std::vector<uint8_t> src = source.Bytes();
    std::vector<uint8_t> dst(maxSize, 0);
    // The flag in the call below restricts the suggestion to this tag; the ACM fills in the
    // remaining fields.
    reinterpret_cast<WAVEFORMATEX*>(dst.data())->wFormatTag = tag;
    if (acmFormatSuggest(nullptr, reinterpret_cast<WAVEFORMATEX*>(src.data()), reinterpret_cast<WAVEFORMATEX*>(dst.data()),
                         maxSize, ACM_FORMATSUGGESTF_WFORMATTAG) != 0)
        return {};
    const WAVEFORMATEX* w = reinterpret_cast<const WAVEFORMATEX*>(dst.data());
    // Cuts the buffer to the format's real length: 18 bytes plus cbSize, so 20 for IMA ADPCM with
    // its 2 extra bytes. For PCM cbSize carries no meaning and is ignored.
    dst.resize(tag == WAVE_FORMAT_PCM ? 18 : 18 + w->cbSize);
    return dst;
}

// Whether the ACM opens a stream from `source` to `chosen`.
bool CanEncode(const WaveFormatEx& source, const std::vector<uint8_t>& chosen) {
    // The ACM takes non-const pointers, so it works on copies and the caller's format stays as it
    // was.
    std::vector<uint8_t> src = source.Bytes(), dst = chosen;
    HACMSTREAM stream = nullptr;
    if (acmStreamOpen(&stream, nullptr, reinterpret_cast<WAVEFORMATEX*>(src.data()),
                      reinterpret_cast<WAVEFORMATEX*>(dst.data()), nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0)
        return false;
    acmStreamClose(stream, 0);
    return true;
}

class AviExport : public testing::Test {
protected:
    void SetUp() override {
        // The skip leaves SetUp at once and the test body does not run, but TearDown still does.
        if (!RunningUnderWine()) GTEST_SKIP() << "needs wine (ffprobe runs beside it)";
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        format_ = {};
        format_.biSize = 40;
        format_.biWidth = 256;
        format_.biHeight = 240;
        format_.biPlanes = 1;
        format_.biBitCount = 24;
        // 256 * 240 * 3 bytes. A row of 768 bytes is already a multiple of 4, so no row padding is
        // added.
        format_.biSizeImage = 184320;
        unixDir_ = "/tmp/qx-avi-export-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(DosPath(unixDir_).c_str(), nullptr);
    }
    void TearDown() override {
        // The directory name is still empty when SetUp skipped, and then there is nothing to
        // remove. Setting QX_KEEP_AVI leaves the files for inspection.
        if (!unixDir_.empty() && !std::getenv("QX_KEEP_AVI")) {
            std::string out;
            RunUnix("rm -rf '" + unixDir_ + "'", &out);
        }
    }

    // 60 frames of a moving picture and a tone, 735 samples each.
    void Export(AviEncoder& encoder, const std::string& name, bool openDml, bool acm, int lagMode) {
        const std::string path = DosPath(unixDir_ + "/" + name);
        encoder.SetVideoFormat(&format_);
        ASSERT_EQ(encoder.Open(path.c_str(), openDml, acm, lagMode), AviEncoder::kOk) << name;
        std::vector<uint8_t> frame(184320);
        std::vector<uint8_t> pcm(735 * 2);
        for (int f = 0; f < 60; ++f) {
            // k / 768 is the row, so each row has one grey level, and every frame shifts it by 3.
            // The cast wraps: row 200 of frame 20 gives 260, stored as 4.
            for (size_t k = 0; k < frame.size(); ++k) frame[k] = static_cast<uint8_t>(k / 768 + 3 * f);
            for (int k = 0; k < 735; ++k) {
                // A square wave with a period of 100 samples, 441 Hz at 44,100. The sample number
                // runs on across frames, so the tone has no jump where one write ends and the next
                // begins.
                const int16_t s = static_cast<int16_t>(((f * 735 + k) % 100 < 50) ? 8000 : -8000);
                // 16-bit PCM is little-endian: low byte first.
                pcm[2 * k] = static_cast<uint8_t>(s);
                pcm[2 * k + 1] = static_cast<uint8_t>(s >> 8);
            }
            ASSERT_TRUE(encoder.WriteVideo(frame.data())) << f;
            ASSERT_TRUE(encoder.WriteAudio(pcm.data(), static_cast<int32_t>(pcm.size()))) << f;
        }
        ASSERT_TRUE(encoder.Close());
    }

    BitmapInfoHeader format_;
    std::string unixDir_;
};

TEST_F(AviExport, UncompressedVideoWithWinesAudioCodecs) {
    const WaveFormatEx pcm = WaveFormatEx::Pcm(44100, 16, 1);
    const struct {
        const char* name;
        uint16_t tag;
        const char* codec;
    } formats[] = {
        {"ima.avi", WAVE_FORMAT_IMA_ADPCM, "adpcm_ima_wav"},
        {"msadpcm.avi", WAVE_FORMAT_ADPCM, "adpcm_ms"},
        {"pcm.avi", WAVE_FORMAT_PCM, "pcm_s16le"},
    };
    int exported = 0;
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        const std::vector<uint8_t> chosen = Suggest(pcm, f.tag);
        ASSERT_FALSE(chosen.empty()) << "wine's ACM offers no format of tag " << f.tag;
        AviEncoder encoder;
        ASSERT_TRUE(encoder.UseVideoCompressor(FourCC("DIB ")));
        encoder.SetVideoRate(1, 60);
        encoder.SetAudioFormat(44100, 16, 1);
        WaveFormatEx w;
        // The parsed format serves only the failure message below; the encoder gets the raw bytes.
        ASSERT_TRUE(WaveFormatEx::Parse(chosen.data(), chosen.size(), &w));
        // Asking the ACM directly first tells a format that cannot be encoded here from an encoder
        // that wrongly refuses a usable one.
        if (!CanEncode(pcm, chosen)) {
            // A format the ACM lists but cannot encode to is refused.
            EXPECT_EQ(encoder.Acm().SelectFormat(pcm, chosen), 512);
            std::printf("note: wine's ACM cannot encode to tag %u; that choice is refused\n", f.tag);
            continue;
        }
        ++exported;
        ASSERT_EQ(encoder.Acm().SelectFormat(pcm, chosen), 0)
            << "tag " << w.formatTag << ", " << w.channels << " channels, " << w.samplesPerSec << " Hz, "
            << w.avgBytesPerSec << " bytes/s, align " << w.blockAlign << ", " << w.bitsPerSample << " bits, "
            << w.extra.size() << " extra bytes";
        const uint32_t block = encoder.Acm().StreamInfo().scale;  // samples per ADPCM block
        // A failed assertion inside Export returns only from Export; this wrapper stops the test
        // as well.
        ASSERT_NO_FATAL_FAILURE(Export(encoder, f.name, true, true, 0));

        const std::vector<uint8_t> bytes = ReadAll(DosPath(unixDir_ + "/" + f.name));
        std::string error;
        const std::vector<Chunk> top = WalkFile(bytes, &error);
        ASSERT_EQ(error, "");
        ASSERT_FALSE(top.empty());
        EXPECT_EQ(top[0].type, "AVI ");
        // All 60 frames, about 11 MB, must be in the first RIFF, even though OpenDML is on.
        EXPECT_EQ(top[0].Find("movi")->Count("00db"), 60);

        Probe p;
        ASSERT_TRUE(ProbeFile(unixDir_ + "/" + f.name, &p));
        if (p.text.find("NO-FFPROBE") != std::string::npos) GTEST_SKIP() << "ffprobe is missing";
        ASSERT_FALSE(p.video.empty()) << p.text;
        EXPECT_EQ(p.video["codec_name"], "rawvideo");
        EXPECT_EQ(p.video["width"], "256");
        EXPECT_EQ(p.video["r_frame_rate"], "60/1");
        EXPECT_EQ(p.video["nb_read_frames"], "60");
        EXPECT_EQ(p.audio["codec_name"], f.codec) << p.text;
        EXPECT_EQ(p.audio["sample_rate"], "44100");
        // The sound lasts as long as the picture, within one block.
        const double blockSeconds = f.tag == WAVE_FORMAT_PCM ? 1.0 / 44100 : block / 44100.0;
        // Both streams should end at 1.0 s: 60 frames at 60 per second and 60 * 735 samples at
        // 44,100. A compressed stream ends on a block boundary, so one block is allowed: 882
        // samples would be 20 ms. For PCM the allowance is a single sample.
        EXPECT_NEAR(p.audioEnd, p.videoEnd, blockSeconds + 1e-6)
            << "video " << p.videoEnd << " s, audio " << p.audioEnd << " s, lag " << encoder.Acm().lagSamples;
    }
    // Refused formats leave the loop early without failing, so this count keeps the test from
    // passing when almost nothing was exported.
    EXPECT_GE(exported, 2) << "PCM and at least one ADPCM format";
}

// Without OpenDML and without the ACM: the PCM goes straight to the file.
TEST_F(AviExport, PlainAviWithPcm) {
    AviEncoder encoder;
    encoder.SetVideoRate(10000, 600988);  // the NTSC frame rate, as the dialog passes it
    encoder.SetAudioFormat(22050, 8, 1);
    const std::string path = DosPath(unixDir_ + "/plain.avi");
    encoder.SetVideoFormat(&format_);
    ASSERT_EQ(encoder.Open(path.c_str(), false, false, 0), AviEncoder::kOk);
    std::vector<uint8_t> frame(184320, 0x40);
    // 22,050 samples per second over 60.0988 frames is about 366.9, rounded to 367. 0x80 is
    // silence in unsigned 8-bit PCM.
    std::vector<uint8_t> pcm(367, 0x80);
    for (int f = 0; f < 30; ++f) {
        ASSERT_TRUE(encoder.WriteVideo(frame.data()));
        ASSERT_TRUE(encoder.WriteAudio(pcm.data(), static_cast<int32_t>(pcm.size())));
    }
    ASSERT_TRUE(encoder.Close());
    Probe p;
    ASSERT_TRUE(ProbeFile(unixDir_ + "/plain.avi", &p));
    if (p.text.find("NO-FFPROBE") != std::string::npos) GTEST_SKIP() << "ffprobe is missing";
    // 600988/10000 reduced by 4.
    EXPECT_EQ(p.video["r_frame_rate"], "150247/2500") << p.text;
    EXPECT_EQ(p.video["nb_read_frames"], "30");
    EXPECT_EQ(p.audio["codec_name"], "pcm_u8");
    EXPECT_EQ(p.audio["sample_rate"], "22050");
}

// Wine's own compressors (Microsoft RLE, Video 1, Cinepak) take no 24-bit
// frames: the compressor's set-up fails and nothing is created.
TEST_F(AviExport, CompressorThatCannotTakeTheFramesFailsTheOpen) {
    AviEncoder encoder;
    if (!encoder.UseVideoCompressor(FourCC("mrle"))) GTEST_SKIP() << "no Microsoft RLE compressor here";
    encoder.SetVideoFormat(&format_);
    const std::string path = DosPath(unixDir_ + "/rle.avi");
    EXPECT_EQ(encoder.Open(path.c_str(), false, false, 0), AviEncoder::kVideoFailed);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    // The same encoder object must be usable again after the failed open.
    EXPECT_TRUE(encoder.UseVideoCompressor(FourCC("DIB ")));
    EXPECT_EQ(encoder.Open(path.c_str(), false, false, 0), AviEncoder::kOk) << "uncompressed again";
    // No frame was written, and closing must still succeed.
    EXPECT_TRUE(encoder.Close());
}

// A compressor that cannot be opened is refused and the old choice stays.
TEST_F(AviExport, UnknownCompressorIsRefused) {
    AviEncoder encoder;
    EXPECT_FALSE(encoder.UseVideoCompressor(FourCC("QXZZ")));
    encoder.SetVideoFormat(&format_);
    const std::string path = DosPath(unixDir_ + "/none.avi");
    EXPECT_EQ(encoder.Open(path.c_str(), false, false, 0), AviEncoder::kOk) << "still uncompressed";
    EXPECT_TRUE(encoder.Close());
}

}  // namespace
