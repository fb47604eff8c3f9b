// The data recorder, the barcode reader's bit stream and the byte-sequence
// reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/archive.h"
#include "base/config.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "core/cpu.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/rom.h"
#include "core/movie_link.h"
#include "tests/base/replace_refused.h"
#include "tests/core/machine_fixture.h"
#include "tests/core/test_images.h"

namespace {

// CPU cycles a little over one tape sample (55.93 under NTSC).
constexpr int kSampleCycles = 56;

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> data;
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return data;
    int c;
    while ((c = std::fgetc(fp)) != EOF) data.push_back(uint8_t(c));
    std::fclose(fp);
    return data;
}

struct Messages : MovieLink {
    std::vector<std::string> shown;
    void ShowMessage(const char* text) override { shown.push_back(text); }
    void SetChatText(const char*) override {}
    void PushChatDisplayLine(const char*) override {}
    void ClearChatDisplay() override {}
    void ChatLinesReady() override {}
};

class TapeTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        LoadBuiltInMessageTexts();
        SetMovieLink(&messages);
    }
    void TearDown() override {
        SetMovieLink(nullptr);
        MachineTest::TearDown();
    }
    NES& Looping(int board = 0) {
        nes.reset();
        return Build("qx_tape" + std::to_string(board) + ".nes",
                     LoopingInes(2, 1, uint8_t((board & 0x0F) << 4), uint8_t(board & 0xF0)));
    }
    int TapeBit() { return nes->ReadBus(0x4016) & 2; }

    Messages messages;
};

// What the game sends on $4016 comes back on $4016 when the tape plays.
TEST_F(TapeTest, RecordedSignalPlaysBack) {
    Looping();
    const std::string path = TestTempDir() + "qx_round.qtp";
    std::remove(path.c_str());
    const int pattern[] = {1, 1, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0};
    ASSERT_EQ(nes->StartTapeRecord(path.c_str()), 1);
    EXPECT_EQ(nes->cpu->tapeClockOn, 1u);
    // Only all three low bits of the last $4016 write make a high level.
    const uint8_t lows[] = {0x06, 0x05, 0x03, 0x01, 0xF8};
    int low = 0;
    for (int bit : pattern) {
        nes->WriteBus(0x4016, bit ? 0x07 : lows[low++ % 5]);
        nes->ClockTape(kSampleCycles);
    }
    nes->StopTape();
    EXPECT_EQ(nes->cpu->tapeClockOn, 0u);
    std::vector<uint8_t> expected;
    for (int bit : pattern) expected.push_back(bit ? 144 : 112);
    EXPECT_EQ(ReadFile(path), expected);

    ASSERT_EQ(nes->StartTapePlay(path.c_str()), 1);
    std::vector<int> heard;
    for (size_t i = 0; i < sizeof pattern / sizeof pattern[0]; i++) {
        nes->ClockTape(kSampleCycles);
        heard.push_back(TapeBit() ? 1 : 0);
    }
    EXPECT_EQ(heard, std::vector<int>(std::begin(pattern), std::end(pattern)));
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Tape stop."});
}

// The CPU hands every instruction's cycles over: a recording holds one byte
// per 1/32000 s of the frames it ran through.
TEST_F(TapeTest, RecordingFollowsTheCpu) {
    Looping();
    const std::string path = TestTempDir() + "qx_frames.qtp";
    ASSERT_EQ(nes->StartTapeRecord(path.c_str()), 1);
    const uint64_t start = nes->cpuCycles;
    for (int f = 0; f < 3; f++) nes->RunFrame(0);
    const double cycles = double(nes->cpuCycles - start);
    nes->StopTape();
    const double expected = cycles / (kNtscTiming.cpuClock / 32000.0);
    EXPECT_NEAR(double(ReadFile(path).size()), expected, 2.0);
}

TEST_F(TapeTest, PlaybackLevels) {
    Looping();
    const std::string path = TestTempDir() + "qx_levels.qtp";
    const std::vector<uint8_t> bytes = {140, 128, 116, 128, 139, 141, 117, 100, 255, 0};
    const std::vector<int> levels = {2, 2, 0, 0, 0, 2, 2, 0, 2, 0};
    WriteTempFile("qx_levels.qtp", bytes);
    ASSERT_EQ(nes->StartTapePlay(path.c_str()), 1);
    for (size_t i = 0; i < bytes.size(); i++) {
        nes->ClockTape(kSampleCycles);
        EXPECT_EQ(TapeBit(), levels[i]) << "byte " << int(bytes[i]);
    }
    // The end of the tape stops it.
    nes->ClockTape(kSampleCycles);
    EXPECT_EQ(nes->tapePlay, 0);
    EXPECT_EQ(nes->cpu->tapeClockOn, 0u);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Tape stop."});
}

// A recording replaces the tape only once it is complete; one that cannot be
// put in place is reported and stays in its temporary file.
TEST_F(TapeTest, FailedRecordingIsReportedAndLosesNothing) {
    Looping();
    const std::string path = TestTempDir() + "qx_keep.qtp";
    const std::vector<uint8_t> old = {144, 144, 112};
    WriteTempFile("qx_keep.qtp", old);
    ASSERT_EQ(nes->StartTapeRecord(path.c_str()), 1);
    nes->ClockTape(kSampleCycles);
    EXPECT_EQ(ReadFile(path), old) << "the old tape is kept while recording";
    nes->StopTape();
    EXPECT_EQ(ReadFile(path), std::vector<uint8_t>{112});

    // The tape's name is taken by a folder: no recording starts, and nothing
    // is made beside it.
    const std::string folder = TestTempDir() + "qx_folder.qtp";
    ASSERT_TRUE(CreateFolder(folder));
    EXPECT_EQ(nes->StartTapeRecord(folder.c_str()), 0);
    EXPECT_EQ(nes->tapeRecord, 0);
    EXPECT_EQ(nes->cpu->tapeClockOn, 0u);
    EXPECT_TRUE(ReadFile(folder + ".tmp").empty());

    // A recording cut short by a failed write is reported and stays in its
    // temporary file, which the text names; the tape is untouched.
    ASSERT_EQ(nes->StartTapeRecord(path.c_str()), 1);
    nes->WriteBus(0x4016, 7);
    nes->ClockTape(kSampleCycles);
    const std::string temp = nes->tapeTemp;
    FailNthFileWrite(1);
    try {
        nes->StopTape();
        ADD_FAILURE() << "no report";
    } catch (const char* text) {
        const std::string said = text;  // the next text overwrites its buffer
        EXPECT_EQ(said, std::string(CutShortRecordingText(temp.c_str())));
    }
    FailNthFileWrite(0);
    EXPECT_EQ(nes->tapeRecord, 0);
    EXPECT_EQ(ReadFile(path), std::vector<uint8_t>{112});
    EXPECT_EQ(ReadFile(temp), std::vector<uint8_t>{144});
    std::remove(temp.c_str());

    // No file to record into: nothing starts.
    EXPECT_EQ(nes->StartTapeRecord((TestTempDir() + "missing/x.qtp").c_str()), 0);
    EXPECT_EQ(nes->StartTapePlay((TestTempDir() + "missing.qtp").c_str()), 0);
    EXPECT_EQ(nes->cpu->tapeClockOn, 0u);
}

// A recording finished whole whose tape cannot be replaced (another program
// holds it) is kept beside it, and the text names where; the tape stays.
TEST_F(TapeTest, ARecordingThatCannotReplaceTheTapeIsKeptBesideIt) {
    Looping();
    const std::string path = TestTempDir() + "qx_held.qtp";
    const std::string kept = TestTempDir() + "qx_held (1).qtp";
    std::remove(kept.c_str());
    const std::vector<uint8_t> old = {144, 144, 112};
    WriteTempFile("qx_held.qtp", old);
    ASSERT_EQ(nes->StartTapeRecord(path.c_str()), 1);
    nes->WriteBus(0x4016, 7);
    nes->ClockTape(kSampleCycles);
    nes->WriteBus(0x4016, 0);
    nes->ClockTape(kSampleCycles);
    std::string said = "nothing";
    {
        ReplaceRefused held(path);
        if (!held.ok()) GTEST_SKIP() << ReplaceRefused::kCannot;
        try {
            nes->StopTape();
        } catch (const char* text) {
            said = text;
        }
    }
    EXPECT_EQ(said, KeptRecordingText(kept.c_str()));
    EXPECT_EQ(nes->tapeRecord, 0);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(ReadFile(kept), (std::vector<uint8_t>{144, 112}));
    EXPECT_TRUE(ReadFile(path + ".tmp").empty());
    std::remove(kept.c_str());
}

// A recording still running when the machine goes replaces the tape.
TEST_F(TapeTest, RecordingIsFinishedWhenTheMachineGoes) {
    Looping();
    const std::string path = TestTempDir() + "qx_last.qtp";
    WriteTempFile("qx_last.qtp", std::vector<uint8_t>{112, 112});
    ASSERT_EQ(nes->StartTapeRecord(path.c_str()), 1);
    nes->WriteBus(0x4016, 7);
    nes->ClockTape(kSampleCycles);
    nes.reset();
    EXPECT_EQ(ReadFile(path), std::vector<uint8_t>{144});
}

// ------------------------------------------------------------- barcodes

// The published EAN code sets, a 1 a bar.
const char* const kL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                            "0110001", "0101111", "0111011", "0110111", "0001011"};
const char* const kG[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                            "0111001", "0000101", "0010001", "0001001", "0010111"};
const char* const kR[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                            "1001110", "1010000", "1000100", "1001000", "1110100"};
const char* const kParity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                 "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

// The stream of a module string: 32 spaces of quiet zone each side, a bar
// 0, a space 8, then the end entry.
std::vector<uint8_t> Stream(const std::string& modules) {
    std::vector<uint8_t> s(32, 8);
    for (char m : modules) s.push_back(m == '1' ? 0 : 8);
    s.insert(s.end(), 32, 8);
    s.push_back(0xFF);
    return s;
}

std::string Ean13(const std::string& d) {
    std::string m = "101";
    for (int i = 1; i <= 6; i++)
        m += kParity[d[0] - '0'][i - 1] == 'L' ? kL[d[size_t(i)] - '0'] : kG[d[size_t(i)] - '0'];
    m += "01010";
    for (int i = 7; i <= 12; i++) m += kR[d[size_t(i)] - '0'];
    return m + "101";
}

std::string Ean8(const std::string& d) {
    std::string m = "101";
    for (int i = 0; i < 4; i++) m += kL[d[size_t(i)] - '0'];
    m += "01010";
    for (int i = 4; i < 8; i++) m += kR[d[size_t(i)] - '0'];
    return m + "101";
}

std::vector<uint8_t> TakenStream(NES& m) {
    std::vector<uint8_t> s;
    for (int i = 0; i < 256; i++) {
        s.push_back(m.barcodeStream[i]);
        if (m.barcodeStream[i] == 0xFF) break;
    }
    return s;
}

TEST_F(TapeTest, BarcodeStreams) {
    struct Case {
        const char* typed;
        std::vector<uint8_t> stream;
    };
    const Case cases[] = {
        {"5901234123457", Stream(Ean13("5901234123457"))},
        {"4006381333931", Stream(Ean13("4006381333931"))},
        {"0123456789012", Stream(Ean13("0123456789012"))},
        // Every digit from the G set.
        {"6012345678905", Stream(Ean13("6012345678905"))},
        {"6045678901230", Stream(Ean13("6045678901230"))},
        {"6078912345675", Stream(Ean13("6078912345675"))},
        // The 13th digit is taken as typed, even when it is not the check digit.
        {"5901234123450", Stream(Ean13("5901234123450"))},
        {"96385074", Stream(Ean8("96385074"))},
        // EAN-8 gets its check digit computed.
        {"96385070", Stream(Ean8("96385074"))},
        {"40170725", Stream(Ean8("40170725"))},
        // Other lengths carry no digits.
        {"12345", Stream("101101")},
    };
    Looping();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        nes->SetBarcode(c.typed, int(std::string(c.typed).size()));
        EXPECT_EQ(TakenStream(*nes), c.stream);
        EXPECT_EQ(nes->barcodeActive, 1);
        EXPECT_EQ(nes->barcodeBit, 8);
    }
    EXPECT_EQ(Stream(Ean13("5901234123457")).size(), 160u);
    EXPECT_EQ(Stream(Ean8("96385074")).size(), 132u);
}

TEST_F(TapeTest, BarcodeWithOtherThanDigitsIsRefused) {
    Looping();
    for (const char* typed : {"590123412345A", "9638507/", "5901234:23457", "\xff" "2345678"}) {
        SCOPED_TRACE(typed);
        nes->SetBarcode(typed, int(std::string(typed).size()));
        EXPECT_EQ(nes->barcodeActive, 0);
        EXPECT_EQ(nes->cpu->tapeClockOn, 0u);
    }
}

// Each entry lasts until its count of CPU cycles passes 1000, and board 016
// sees it in bit 3 of its reads.
TEST_F(TapeTest, BarcodeTimingAsTheBoardReadsIt) {
    Looping(16);
    for (int step : {1, 7, 8, 13}) {
        SCOPED_TRACE("instructions of " + std::to_string(step) + " cycles");
        const int entryCycles = (1000 / step + 1) * step;
        nes->SetBarcode("96385074", 8);
        const std::vector<uint8_t> stream = TakenStream(*nes);
        std::vector<uint8_t> seen = {uint8_t(nes->ReadBus(0x6000) & 0x08)};
        int cycles = 0;
        while (nes->barcodeActive && cycles < 1000000) {
            nes->ClockTape(step);
            cycles += step;
            if (cycles % entryCycles == 0) seen.push_back(nes->ReadBus(0x6000) & 0x08);
        }
        EXPECT_EQ(cycles, entryCycles * int(stream.size()));
        std::vector<uint8_t> expected = {8};  // the bit before the first entry
        expected.insert(expected.end(), stream.begin(), stream.end() - 1);
        expected.push_back(0);  // after the end entry
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(nes->cpu->tapeClockOn, 0u);
    }
}

TEST_F(TapeTest, StoppingTheTapeLeavesTheBarcodeClockOn) {
    Looping();
    const std::string path = TestTempDir() + "qx_both.qtp";
    WriteTempFile("qx_both.qtp", std::vector<uint8_t>(10, 144));
    ASSERT_EQ(nes->StartTapePlay(path.c_str()), 1);
    nes->SetBarcode("96385074", 8);
    nes->StopTape();
    EXPECT_EQ(nes->cpu->tapeClockOn, 1u);
    while (nes->barcodeActive) nes->ClockTape(100);
    EXPECT_EQ(nes->cpu->tapeClockOn, 0u);

    // And the other way round: a barcode that ends leaves a running tape on.
    WriteTempFile("qx_both.qtp", std::vector<uint8_t>(4000, 144));
    ASSERT_EQ(nes->StartTapePlay(path.c_str()), 1);
    nes->SetBarcode("96385074", 8);
    while (nes->barcodeActive) nes->ClockTape(50);
    EXPECT_EQ(nes->tapePlay, 1);
    EXPECT_EQ(nes->cpu->tapeClockOn, 1u);
}

// The game that reads a byte sequence on $4017: a start pulse, then each
// byte inverted, least significant bit first, then a gap.
TEST_F(TapeTest, ByteSequenceReader) {
    Looping();
    nes->rom->gameCrc = 0x67898319;
    nes->pad->byteSequence = 1;
    nes->SetBarcode("12345678", 8);
    EXPECT_EQ(nes->seqActive, 0) << "eight digits are no code for it";

    const std::string digits = "4901234567894";
    nes->SetBarcode(digits.c_str(), 13);
    ASSERT_EQ(nes->seqActive, 1);
    EXPECT_EQ(nes->barcodeActive, 0);
    const std::string bytes = digits + "SUNSOFT";
    auto read = [this] { return (nes->ReadBus(0x4017) & 4) ? 1 : 0; };
    EXPECT_EQ(read(), 1);  // start
    for (char byte : bytes) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(read(), 1);
        for (int b = 0; b < 8; b++) EXPECT_EQ(read(), ((byte >> b) & 1) ? 0 : 1);
        EXPECT_EQ(read(), 0);
    }
    EXPECT_EQ(nes->seqActive, 0);
    EXPECT_EQ(read(), 0);
}

}  // namespace
