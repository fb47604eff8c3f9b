// The movie-to-AVI conversion without its dialog: pictures through the colour
// tables, the sound per frame, the progress texts, the path checks, and whole
// conversions of movies recorded on the generated test game, read back chunk
// by chunk against what the recording drew and sounded.
#include "ui/avi_conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/archive.h"
#include "base/file_util.h"
#include "core/movie.h"
#include "media/avi_encoder.h"
#include "media/font6x6.h"
#include "tests/base/replace_refused.h"
#include "tests/core/game_fixture.h"
#include "tests/media/acm_standin.h"
#include "tests/media/avi_test_util.h"

namespace {

using avi_test::Chunk;
using avi_test::Get32;

// A different colour in every entry: blue the entry, green the row, red a
// mark of the half (colour or monochrome).
AviColourTables TestColours() {
    AviColourTables t = {};
    for (int row = 0; row < kEmphasisRows; row++)
        for (int i = 0; i < 128; i++) {
            t.quad[row][i][0] = uint8_t(i);
            t.quad[row][i][1] = uint8_t(0x10 * row + 1);
            t.quad[row][i][2] = i < 64 ? 0xC0 : 0x30;
        }
    return t;
}

std::vector<uint8_t> Bgr(const uint8_t* frame, int row, int x) {
    const uint8_t* p = frame + row * kAviFrameWidth * 3 + x * 3;
    return {p[0], p[1], p[2]};
}

TEST(AviPicture, EachLineBottomUpThroughItsOwnRow) {
    std::vector<uint8_t> screen(kScreenBytes, 0x3F);
    uint8_t attributes[kScreenLines] = {};
    for (int y = 0; y < kScreenLines; y++)
        for (int x = 0; x < kScreenWidth; x++) screen[y * kScreenPitch + kScreenLeft + x] = uint8_t((x + y) & 0x3F);
    attributes[0] = 0x00;
    attributes[1] = 0x05;  // emphasis row 5
    attributes[2] = 0x80;  // monochrome
    attributes[3] = 0x87;  // both
    screen[1 * kScreenPitch + kScreenLeft + 9] = 0xC5;  // only the index bits count
    std::vector<uint8_t> frame(kAviFrameBufferBytes, 0xEE);
    ConvertPictureTo24(screen.data(), attributes, TestColours(), frame.data());

    const struct {
        int y, x;
        std::vector<uint8_t> bgr;
    } cases[] = {
        {0, 0, {0, 0x01, 0xC0}},          // line 0 is the frame's last row
        {0, 255, {255 & 0x3F, 0x01, 0xC0}},
        {1, 3, {4, 0x51, 0xC0}},
        {1, 9, {0x05, 0x51, 0xC0}},
        {2, 0, {64 + 2, 0x01, 0x30}},     // monochrome lines use entries 64-127
        {3, 60, {64 + (63 & 63), 0x71, 0x30}},
        {239, 1, {(239 + 1) & 0x3F, 0x01, 0xC0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.y << " pixel " << c.x);
        EXPECT_EQ(Bgr(frame.data(), kScreenLines - 1 - c.y, c.x), c.bgr);
    }
    // Not a byte past the picture.
    EXPECT_EQ(frame[kAviFrameBytes], 0xEE);
}

TEST(AviSound, WholeSamplesPerFrameWithTheRestCarried) {
    const struct {
        int rate, bits, fps;
        std::vector<int> sizes;
    } cases[] = {
        {44100, 16, 60, {1470, 1470, 1470}},
        {22050, 16, 60, {734, 736, 734, 736}},
        {22050, 8, 60, {367, 368, 367, 368}},
        {11025, 16, 50, {440, 442, 440, 442}},
        {48000, 16, 50, {1920, 1920}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.bits << " bits " << c.fps << " fps");
        AudioFrameSizer sizer(c.rate, c.bits, c.fps);
        for (int want : c.sizes) EXPECT_EQ(sizer.Next(), want);
    }
    // A second of frames carries a second of sound, to the byte.
    for (int rate : {11025, 22050, 32000, 44100, 48000, 96000, 192000})
        for (int bits : {8, 16})
            for (int fps : {50, 60}) {
                AudioFrameSizer sizer(rate, bits, fps);
                int total = 0;
                for (int f = 0; f < fps; f++) {
                    const int n = sizer.Next();
                    ASSERT_EQ(n % (bits / 8), 0);
                    ASSERT_LE(n, kAviAudioBufferBytes);
                    total += n;
                }
                EXPECT_NEAR(total, rate * bits / 8, bits / 8) << rate << " " << bits << " " << fps;
            }
}

TEST(AviTexts, ProgressAndFinish) {
    const struct {
        int done, total;
        uint32_t elapsed;
        const char* caption;
    } cases[] = {
        {-1, 600, 0, "Conv [-1/600] Time remain --:--:--"},
        {0, 600, 9000, "Conv [0/600] Time remain --:--:--"},
        {300, 600, 5000, "Conv [300/600] Time remain --:--:--"},
        {300, 600, 5001, "Conv [300/600] Time remain 00:00:04"},  // 300 x 16 ms
        {60, 3600, 6000, "Conv [60/3600] Time remain 00:05:54"},
        {10, 400000, 5005, "Conv [10/400000] Time remain 55:33:15"},
    };
    for (const auto& c : cases) EXPECT_EQ(AviProgressCaption("Conv", c.done, c.total, c.elapsed), c.caption);
    EXPECT_EQ(AviFinishedText(3723999), "Convert Finished. Time:01:02:03");
    EXPECT_EQ(AviFinishedText(59000), "Convert Finished. Time:00:00:59");
}

TEST(AviPaths, RefusedBeforeAnythingIsMade) {
    // Relative names live in C:\work; "bad" cannot be made full.
    auto full = [](const std::string& p) -> std::string {
        if (p == "bad.avi") return "";
        if (p.size() > 2 && p[1] == ':') return p;
        return "C:\\work\\" + p;
    };
    const std::string longName = "C:\\" + std::string(252, 'a') + ".avi";  // 259 characters
    const struct {
        const char* rom;
        const char* movie;
        std::string output;
        AviPathCheck result;
        const char* outputFull;
    } cases[] = {
        {"g.nes", "g.qmv", "g.avi", AviPathCheck::kOk, "C:\\work\\g.avi"},
        {"g.nes", "g.qmv", "C:\\out\\G.AVI", AviPathCheck::kOk, "C:\\out\\G.AVI"},
        {"", "g.qmv", "g.avi", AviPathCheck::kMissing, ""},
        {"g.nes", "", "g.avi", AviPathCheck::kMissing, ""},
        {"g.nes", "g.qmv", "", AviPathCheck::kMissing, ""},
        {"g.nes", "g.qmv", "g.mp4", AviPathCheck::kNotAvi, ""},
        {"g.nes", "g.qmv", "g.avi.txt", AviPathCheck::kNotAvi, ""},
        {"g.nes", "g.qmv", "bad.avi", AviPathCheck::kSilent, ""},
        {"g.nes", "g.qmv", longName, AviPathCheck::kOk, ""},
        {"g.nes", "g.qmv", "C:\\" + std::string(253, 'a') + ".avi", AviPathCheck::kSilent, ""},
        {"C:\\WORK\\G.AVI", "g.qmv", "g.avi", AviPathCheck::kSilent, ""},
        {"g.nes", "c:\\work\\g.avi", "g.avi", AviPathCheck::kSilent, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.rom << "' '" << c.movie << "' '" << c.output << "'");
        std::string out;
        EXPECT_EQ(CheckAviPaths(c.rom, c.movie, c.output, full, &out), c.result);
        if (c.result == AviPathCheck::kOk && c.outputFull[0] != '\0') EXPECT_EQ(out, c.outputFull);
    }
}

// ---------------------------------------------------------------------------
// Whole conversions.

constexpr int kMovieFrames = 40;
constexpr int kRate = 44100;
constexpr int kBits = 16;

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::string text;
    if (!ReadWholeFile(path, text, 256 << 20)) return {};
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The files of a folder, but for the movie's chat file.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name[0] != '.' && name != "game.qmv.chat") names.insert(name);
        }
        closedir(d);
    }
    return names;
}

// The video frames and the sound of an AVI file, and its video rate.
struct AviContents {
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint8_t> sound;
    uint32_t scale = 0, rate = 0;
    bool hasIndex = false;
};

AviContents ReadAvi(const std::string& path) {
    AviContents c;
    const std::vector<uint8_t> d = ReadAll(path);
    std::string error;
    const std::vector<Chunk> top = avi_test::WalkFile(d, &error);
    EXPECT_EQ(error, "");
    if (top.size() != 1 || top[0].type != "AVI ") {
        ADD_FAILURE() << path << " is not one RIFF AVI";
        return c;
    }
    const Chunk* strh = top[0].Find("hdrl")->Find("strl")->Find("strh");
    c.scale = Get32(d, strh->Data() + 20);
    c.rate = Get32(d, strh->Data() + 24);
    c.hasIndex = top[0].Find("idx1") != nullptr;
    for (const Chunk& chunk : top[0].Find("movi")->children) {
        const auto begin = d.begin() + long(chunk.Data());
        if (chunk.id == "00db") c.frames.emplace_back(begin, begin + chunk.size);
        if (chunk.id == "01wb") c.sound.insert(c.sound.end(), begin, begin + chunk.size);
    }
    return c;
}

// A video compressor whose set-up can be refused; it compresses nothing.
struct SetUpVideo : AviVideoCodec {
    bool formatOk = true;
    bool startOk = true;
    uint32_t Handler() const override { return FourCC("TEST"); }
    bool Choose(void*, const BitmapInfoHeader&) override { return false; }
    bool Use(uint32_t) override { return false; }
    int64_t FormatSize(const BitmapInfoHeader&) override { return 44; }
    bool GetFormat(const BitmapInfoHeader&, std::vector<uint8_t>&) override { return formatOk; }
    bool Start(const BitmapInfoHeader&) override { return startOk; }
    uint32_t MaxFrameSize(const BitmapInfoHeader&, const std::vector<uint8_t>&) override { return 0; }
    const void* Compress(const void*, bool*, int32_t*) override { return nullptr; }
    void End() override {}
};

// A created file on a full disk: nothing can be written to it.
struct FullDiskFile : AviFile {
    explicit FullDiskFile(std::unique_ptr<AviFile> f) : file(std::move(f)) {}
    bool Write(const void*, uint32_t) override { return false; }
    bool Seek(uint64_t position) override { return file->Seek(position); }
    bool Close() override { return file->Close(); }
    std::unique_ptr<AviFile> file;
};

// A folder nested under `base` so deep that its path with a name of
// `nameLength` characters still fits the system's limit, but a temporary
// name made there ("qxa" and six characters) does not. Removed with
// whatever files it holds.
struct DeepFolder {
    DeepFolder(const std::string& base, size_t nameLength) {
        const size_t length = PATH_MAX - 1 - nameLength;
        path = base;
        while (path.size() < length) {
            size_t n = std::min<size_t>(length - path.size(), 200);
            if (length - path.size() - n == 1) n--;  // a level needs a name
            path += std::string(n - 1, 'd') + "/";
            if (mkdir(path.c_str(), 0777) != 0) break;
            levels.push_back(path);
        }
    }
    ~DeepFolder() {
        if (!levels.empty())
            if (DIR* d = opendir(levels.back().c_str())) {
                while (dirent* e = readdir(d))
                    if (e->d_name[0] != '.') std::remove((levels.back() + e->d_name).c_str());
                closedir(d);
            }
        for (auto it = levels.rbegin(); it != levels.rend(); ++it) rmdir(it->c_str());
    }
    std::string path;
    std::vector<std::string> levels;
};

class AviConversionTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ConfigMovie& m = config.movie;
        std::memset(m.UsePlayer, 0, sizeof m.UsePlayer);
        m.UsePlayer[0] = 0xFF;
        m.Rerecord = 1;
        m.LoopPlay = 1;  // a read-only playback still ends
        m.ResetRec = 0;
        m.RecordChat = 1;
        m.PlayChat = 1;
        config.sound.SamplingRate = kRate;
        config.sound.SamplingBits = kBits;
        folder = TestTempDir() + testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        mkdir(folder.c_str(), 0777);
        for (const std::string& name : FilesIn(folder)) std::remove((folder + name).c_str());
        std::remove((folder + "game.qmv.chat").c_str());
        movie = folder + "game.qmv";
        output = folder + "game.avi";
        encoder.SetVideoFormat(&format);
    }
    void TearDown() override {
        conversion.DeleteMachine();
        encoder.Close();
        GameTest::TearDown();
    }

    // Records `frames` frames of board 0's game (after a few frames of play
    // when it starts from a state), with a chat line at chatFrame; keeps each
    // frame's picture as the conversion should draw it and its sound.
    void Record(int frames, int chatFrame = -1) {
        Build(0);
        if (!config.movie.ResetRec) Run(0, 12);
        ASSERT_EQ(nes->StartMovieRecord(movie.c_str(), 0), 1);
        pictures.clear();
        sound.clear();
        for (int f = 0; f < frames; f++) {
            if (f == chatFrame) nes->MovieChatHook("HELLO THERE");
            nes->pad->SetSyncWord(PadsAt(f));
            nes->MovieFrame();
            nes->RunFrame(1);
            std::vector<uint8_t> picture(kAviFrameBytes);
            ConvertPictureTo24(screen, attrs, colours, picture.data());
            pictures.push_back(picture);
            uint8_t samples[kRate / 60 * 2];
            nes->apu->RenderSamples(samples, sizeof samples);
            sound.insert(sound.end(), samples, samples + sizeof samples);
        }
        ASSERT_EQ(nes->StopMovie(), 1);
        nes.reset();  // one machine at a time
        romPath = TestTempDir() + "qx_game0.nes";
    }

    AviConversion::End Convert(int frameStep, std::string* error) {
        conversion.StartMachine(romPath.c_str(), movie.c_str());
        encoder.SetVideoRate(10000, uint32_t(conversion.FramesPerSecond()) * 10000u / uint32_t(frameStep));
        encoder.SetAudioFormat(kRate, kBits, 1);
        EXPECT_EQ(conversion.OpenOutput(encoder, output, false, false, 0), AviEncoder::kOk);
        const AviConversion::End end = conversion.Run(encoder, colours, frameStep, kRate, kBits, stop, error);
        conversion.DeleteMachine();
        return end;
    }

    std::string folder, movie, output, romPath;
    AviColourTables colours = TestColours();
    BitmapInfoHeader format = {40, kAviFrameWidth, kAviFrameHeight, 1, 24, 0, kAviFrameBytes, 0, 0, 0, 0};
    AviEncoder encoder;
    AviConversion conversion;
    std::atomic<int> stop{0};
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<uint8_t> sound;
};

// Every frame of the movie, as it was played when recorded, with every
// frame's sound; from a state and from a power-on reset. Only the chosen
// file is left.
TEST_F(AviConversionTest, EveryFrameWithItsSound) {
    for (bool powerOn : {false, true}) {
        SCOPED_TRACE(powerOn ? "power-on" : "from a state");
        config.movie.ResetRec = powerOn;
        Record(kMovieFrames);
        std::string error;
        ASSERT_EQ(Convert(1, &error), AviConversion::End::kFinished) << error;
        EXPECT_EQ(conversion.framesDone, kMovieFrames);
        EXPECT_EQ(conversion.TotalFrames(), kMovieFrames);
        EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"game.avi", "game.qmv"}));

        const AviContents avi = ReadAvi(output);
        EXPECT_TRUE(avi.hasIndex);
        EXPECT_EQ(avi.scale, 10000u);
        EXPECT_EQ(avi.rate, 600000u);
        ASSERT_EQ(avi.frames.size(), size_t(kMovieFrames));
        for (int f = 0; f < kMovieFrames; f++) EXPECT_TRUE(avi.frames[f] == pictures[f]) << "frame " << f;
        EXPECT_TRUE(avi.sound == sound) << avi.sound.size() << " bytes of sound, not " << sound.size();
    }
}

// One frame of every three: frames 0, 3, 6 ... at a third of the rate, and
// still the sound of every frame.
TEST_F(AviConversionTest, FrameStepKeepsEveryNthFrameAndAllTheSound) {
    Record(kMovieFrames);
    std::string error;
    ASSERT_EQ(Convert(3, &error), AviConversion::End::kFinished) << error;
    const AviContents avi = ReadAvi(output);
    EXPECT_EQ(avi.rate, 200000u);
    ASSERT_EQ(avi.frames.size(), size_t((kMovieFrames + 2) / 3));
    for (size_t k = 0; k < avi.frames.size(); k++) EXPECT_TRUE(avi.frames[k] == pictures[3 * k]) << "frame " << k;
    EXPECT_TRUE(avi.sound == sound);
}

// A recorded chat line is drawn into the frames for a second and a half from
// its frame on, while "PlayChat" is on; with it off, never.
TEST_F(AviConversionTest, RecordedChatDrawnWhenAsked) {
    constexpr int kFrames = 110, kChatAt = 10, kShown = 90;
    for (int playChat : {1, 0}) {
        SCOPED_TRACE(playChat ? "PlayChat on" : "PlayChat off");
        config.movie.PlayChat = playChat;
        Record(kFrames, kChatAt);
        std::string error;
        ASSERT_EQ(Convert(1, &error), AviConversion::End::kFinished) << error;
        const AviContents avi = ReadAvi(output);
        ASSERT_EQ(avi.frames.size(), size_t(kFrames));
        for (int f = 0; f < kFrames; f++) {
            std::vector<uint8_t> want = pictures[f];
            if (playChat && f >= kChatAt && f < kChatAt + kShown) DrawTextToFrame24(want.data(), "HELLO THERE");
            ASSERT_TRUE(avi.frames[f] == want) << "frame " << f;
        }
        if (playChat) EXPECT_FALSE(avi.frames[kChatAt] == pictures[kChatAt]) << "the text shows";
    }
}

// Cancel: the frames so far make a complete, shorter file under the chosen
// name, which replaces the old one.
TEST_F(AviConversionTest, CancelLeavesAShorterCompleteFile) {
    Record(kMovieFrames);
    ASSERT_EQ(WriteFileAtomic(output, "old", 3), WriteResult::kOk);
    conversion.afterFrame = [this] {
        if (conversion.framesDone == 7) stop = 1;
    };
    std::string error;
    ASSERT_EQ(Convert(1, &error), AviConversion::End::kStopped);
    EXPECT_EQ(error, "");
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"game.avi", "game.qmv"}));
    const AviContents avi = ReadAvi(output);
    EXPECT_TRUE(avi.hasIndex);
    ASSERT_EQ(avi.frames.size(), 7u);
    EXPECT_TRUE(avi.frames[6] == pictures[6]);
    EXPECT_EQ(avi.sound.size(), 7u * (kRate / 60 * 2));
}

// A finished or cancelled conversion whose chosen file cannot be replaced (a
// player has it open) is kept beside it, complete, and the failure names
// where; the old file stays as it was.
TEST_F(AviConversionTest, AnOutputThatCannotReplaceTheFileIsKeptBesideIt) {
    for (int cancelAt : {0, 7}) {
        SCOPED_TRACE(cancelAt);
        Record(kMovieFrames);
        ASSERT_EQ(WriteFileAtomic(output, "old", 3), WriteResult::kOk);
        const std::string kept = folder + "game (1).avi";
        std::remove(kept.c_str());
        stop = 0;
        conversion.afterFrame = [this, cancelAt] {
            if (conversion.framesDone == cancelAt) stop = 1;
        };
        std::string error;
        AviConversion::End end;
        {
            ReplaceRefused held(output);
            if (!held.ok()) GTEST_SKIP() << ReplaceRefused::kCannot;
            end = Convert(1, &error);
        }
        EXPECT_EQ(end, AviConversion::End::kFailed);
        EXPECT_EQ(error, KeptRecordingText(kept.c_str()));
        EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"game.avi", "game (1).avi", "game.qmv"}));
        EXPECT_EQ(ReadAll(output), (std::vector<uint8_t>{'o', 'l', 'd'}));
        const AviContents avi = ReadAvi(kept);
        EXPECT_TRUE(avi.hasIndex);
        const size_t frames = cancelAt ? size_t(cancelAt) : size_t(kMovieFrames);
        ASSERT_EQ(avi.frames.size(), frames);
        for (size_t f = 0; f < frames; f++) EXPECT_TRUE(avi.frames[f] == pictures[f]) << "frame " << f;
        std::remove(kept.c_str());
    }
}

// A failure part-way: the file the conversion was to replace is still there
// as it was, the parts it wrote are gone, a part that was there before stays,
// and no temporary file is left.
TEST_F(AviConversionTest, FailureLeavesTheOldFileAndNoParts) {
    Record(kMovieFrames);
    ASSERT_EQ(WriteFileAtomic(output, "old", 3), WriteResult::kOk);
    const std::string part3 = AviEncoder::PartPath(output, 3);
    ASSERT_EQ(WriteFileAtomic(part3, "part", 4), WriteResult::kOk);
    AviLimits limits;
    limits.plainPart = 600000;  // about three frames a part
    encoder.SetLimits(limits);
    std::string error;
    ASSERT_EQ(Convert(1, &error), AviConversion::End::kFailed);
    EXPECT_EQ(error, kAviVideoWriteErrorText);
    EXPECT_LT(conversion.framesDone, kMovieFrames);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"game.avi", "game.qmv", "game_part3.avi"}));
    EXPECT_EQ(ReadAll(output), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(ReadAll(part3).size(), 4u);
}

// An output that is a link to a file is written through: the file it leads
// to is replaced, from a temporary beside it, and the link stays. Onto
// another file system (where one is at hand) a temporary beside the link
// could not take the file's place.
TEST_F(AviConversionTest, ALinkedOutputReplacesTheFileItLeadsTo) {
    Record(6);
    std::vector<std::string> folders = {folder + "elsewhere/"};
    struct stat here, shm;
    if (stat(folder.c_str(), &here) == 0 && stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) &&
        here.st_dev != shm.st_dev)
        folders.push_back("/dev/shm/qx_avi_linked_" + std::to_string(getpid()) + "/");
    for (const std::string& elsewhere : folders) {
        SCOPED_TRACE(elsewhere);
        // Gone afterwards whatever happens: /dev/shm outlives the test.
        struct Gone {
            std::string path;
            ~Gone() { std::filesystem::remove_all(path); }
        } gone{elsewhere};
        mkdir(elsewhere.c_str(), 0777);
        const std::string file = elsewhere + "kept.avi";
        ASSERT_EQ(WriteFileAtomic(file, "old", 3), WriteResult::kOk);
        std::remove(output.c_str());
        ASSERT_EQ(symlink(file.c_str(), output.c_str()), 0);
        std::string error;
        ASSERT_EQ(Convert(1, &error), AviConversion::End::kFinished) << error;
        EXPECT_EQ(ReadAvi(file).frames.size(), 6u);
        char to[512];
        const ssize_t n = readlink(output.c_str(), to, sizeof to);
        EXPECT_EQ(std::string(to, n > 0 ? size_t(n) : 0), file) << "the link was replaced";
        EXPECT_EQ(FilesIn(elsewhere), std::set<std::string>{"kept.avi"});
        std::remove(output.c_str());
    }
}

// The parts of a long plain file take the chosen name.
TEST_F(AviConversionTest, PartsTakeTheChosenName) {
    Record(12);
    AviLimits limits;
    limits.plainPart = 600000;
    encoder.SetLimits(limits);
    std::string error;
    ASSERT_EQ(Convert(1, &error), AviConversion::End::kFinished) << error;
    const std::set<std::string> files = FilesIn(folder);
    EXPECT_EQ(files.count("game.avi"), 1u);
    EXPECT_EQ(files.count("game_part2.avi"), 1u);
    size_t frames = 0;
    for (const std::string& name : files)
        if (name != "game.qmv") frames += ReadAvi(folder + name).frames.size();
    EXPECT_EQ(frames, 12u);
}

// Where no temporary file can be made beside the output, only a file not
// there yet is written directly; an old file is never put at risk.
TEST_F(AviConversionTest, DirectOutputOnlyForANewFile) {
    const std::string name = "game.avi";
    DeepFolder deep(folder, name.size());
    ASSERT_EQ(deep.path.size() + name.size(), size_t(PATH_MAX - 1));
    const std::string direct = deep.path + name;
    std::string temp;
    ASSERT_FALSE(CreateTempFileIn(deep.path, "qxa", &temp)) << "a temporary file fits in " << temp;

    acm_test::StandInAcm acm;
    encoder.Acm().SetCodec(&acm);
    encoder.SetAudioFormat(kRate, kBits, 1);
    ASSERT_EQ(encoder.Acm().SelectFormat(WaveFormatEx::Pcm(kRate, kBits, 1),
                                         acm_test::BlockFormat(kRate, 505).Bytes()), 0);
    auto owned = std::make_unique<SetUpVideo>();
    SetUpVideo& video = *owned;
    encoder.SetVideoCodec(std::move(owned));

    enum class Disk { kFine, kRefusesCreation, kFull };
    const struct {
        const char* what;
        bool formatOk, startOk, acmOpens;
        Disk disk;
        int result;  // for a new file
    } cases[] = {
        {"the compressor's output format refused", false, true, true, Disk::kFine, AviEncoder::kVideoFailed},
        {"the compressor does not start", true, false, true, Disk::kFine, AviEncoder::kVideoFailed},
        {"the ACM stream does not open", true, true, false, Disk::kFine, AviEncoder::kAudioFailed},
        {"the file cannot be created", true, true, true, Disk::kRefusesCreation, AviEncoder::kFileFailed},
        {"the created file's headers fail", true, true, true, Disk::kFull, AviEncoder::kFileFailed},
        {"opened, then given up", true, true, true, Disk::kFine, AviEncoder::kOk},
    };
    // A file already there is never written over directly: the conversion is
    // refused at once and the old file stays whole. A new file is written
    // directly, and nothing is left of it after a refusal.
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    for (const bool oldThere : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (oldThere ? ", over an old file" : ", a new file"));
            std::remove(direct.c_str());
            if (oldThere) {
                FILE* fp = std::fopen(direct.c_str(), "wb");
                ASSERT_NE(fp, nullptr);
                std::fwrite(old.data(), 1, old.size(), fp);
                std::fclose(fp);
            }
            video.formatOk = c.formatOk;
            video.startOk = c.startOk;
            acm.refuseOpen = !c.acmOpens;
            encoder.SetFileFactory([disk = c.disk](const char* path, bool replace) -> std::unique_ptr<AviFile> {
                if (disk == Disk::kRefusesCreation) return nullptr;
                std::unique_ptr<AviFile> file = CreateAviFile(path, replace);
                if (file && disk == Disk::kFull) return std::make_unique<FullDiskFile>(std::move(file));
                return file;
            });

            EXPECT_EQ(conversion.OpenOutput(encoder, direct, false, true, 0),
                      oldThere ? AviEncoder::kFileFailed : c.result);
            // The dialog discards the output after any refusal, and after a
            // later one of its own.
            conversion.DiscardOutput(encoder);
            if (oldThere) {
                EXPECT_EQ(ReadAll(direct), old);
                EXPECT_EQ(FilesIn(deep.path), std::set<std::string>{name});
            } else {
                EXPECT_EQ(FilesIn(deep.path), std::set<std::string>{});
            }
        }
    }
}

// Set-up failures: a movie that does not play says why below "MoviePlay
// error."; an output that cannot be created leaves nothing behind.
TEST_F(AviConversionTest, SetUpRefusals) {
    Record(10);
    const std::vector<uint8_t> recorded = ReadAll(movie);
    ASSERT_GE(recorded.size(), size_t(kMovieHeaderBytes));
    const std::string otherRom = WriteTempFile("qx_game1.nes", MakeTestGame(1));
    auto edited = [&](int at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> m = recorded;
        std::copy(bytes.begin(), bytes.end(), m.begin() + at);
        return m;
    };
    struct Case {
        const char* name;
        bool otherGame;
        bool missing;
        std::vector<uint8_t> file;
        const char* reason;
    };
    const Case cases[] = {
        {"another game's ROM", true, false, recorded, kAviMovieOtherGameText},
        {"no such file", false, true, {}, kAviMovieUnreadableText},
        {"not a movie", false, false, std::vector<uint8_t>(200, 'x'), kAviMovieUnreadableText},
        {"too old", false, false, edited(kMovieHeadVersion, {0x00, 0x02}), kAviMovieTooOldText},
        {"damaged header", false, false, edited(kMovieHeadCheck, {1, 2, 3, 4}), kAviMovieRefusedText},
        {"no frames", false, false, edited(kMovieHeadFrames, {0, 0, 0, 0, 0, 0, 0, 0}),
         kAviMovieRefusedText},
    };
    const std::string played = folder + "refused.qmv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(played.c_str());
        if (!c.missing)
            ASSERT_EQ(WriteFileAtomic(played, c.file.data(), c.file.size()), WriteResult::kOk);
        try {
            conversion.StartMachine((c.otherGame ? otherRom : romPath).c_str(), played.c_str());
            ADD_FAILURE() << "the movie played";
        } catch (const char* text) {
            EXPECT_EQ(std::string(text), std::string("MoviePlay error.\n") + c.reason);
        }
        conversion.DeleteMachine();
    }
    std::remove(played.c_str());
    // The recorded movie itself plays.
    conversion.StartMachine(romPath.c_str(), movie.c_str());
    EXPECT_EQ(conversion.TotalFrames(), 10);
    conversion.DeleteMachine();

    conversion.StartMachine(romPath.c_str(), movie.c_str());
    EXPECT_EQ(conversion.OpenOutput(encoder, folder + "missing/out.avi", false, false, 0),
              AviEncoder::kFileFailed);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"game.qmv"}));
    EXPECT_STREQ(AviOpenErrorText(AviEncoder::kFileFailed), "Could not open the AVI output file.");
}

}  // namespace
