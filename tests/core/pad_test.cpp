/*
 * Checks how PAD turns host keys and sync words into the bits a game reads at $4016 and $4017, and
 * which expansion device a reset selects. Input comes in either through the global input table and
 * PollHost, or directly through SetSyncWord. The serial tests then call CopyFrameInput and write 1
 * and 0 to $4016 before they read; the order matters, because a strobe latches the last copied
 * input and not the latest sync word. The reset tests set the ROM's checksum by hand, so one small
 * generated image stands in for many games.
 */
#include "core/pad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "base/config.h"
#include "core/rom.h"
#include "media/input_state.h"
#include "tests/core/machine_stub.h"
#include "tests/core/test_images.h"

QX_DEFINE_MACHINE_STUBS

namespace {

// Key codes used by the tests; bound to controller 1 and 2 below.
constexpr uint16_t kKeyUp = 0x10, kKeyDown = 0x11, kKeyLeft = 0x12, kKeyRight = 0x13;
constexpr uint16_t kKeyA = 0x14, kKeyB = 0x15, kKeyRapidA = 0x16, kKeySelect = 0x17;
// SetUp leaves kKeyRapidB unbound; the rapid-fire test binds it itself.
constexpr uint16_t kKeyStart = 0x18, kKeyMic = 0x19, kKeyP2A = 0x1A, kKeyRapidB = 0x1B;

// Fixture around one machine, one image and one pad. Config and the input table are global, so
// both are set to a known state before each test and put back or cleared after it.
class PadTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = std::make_unique<Config>(config);
        // Clears the whole binding table first, so that a key pressed by a test can reach only the
        // buttons bound below.
        for (auto& keys : config.controller.Keys)
            for (auto& k : keys) k = 0;
        uint16_t* k1 = config.controller.Keys[0];
        k1[kPadUp] = kKeyUp; k1[kPadDown] = kKeyDown; k1[kPadLeft] = kKeyLeft;
        k1[kPadRight] = kKeyRight; k1[kPadA] = kKeyA; k1[kPadB] = kKeyB;
        k1[kPadRapidA] = kKeyRapidA; k1[kPadSelect] = kKeySelect; k1[kPadStart] = kKeyStart;
        config.controller.Keys[1][kPadMicrophone] = kKeyMic;
        config.controller.Keys[1][kPadA] = kKeyP2A;
        config.emulation.FourPlayer = 0;
        config.chatWindowActive = 0;
        GetInputTable().Clear();
    }
    void TearDown() override {
        config = *saved;
        GetInputTable().Clear();
    }
    // Only changes the table. The pad sees the key at the next PollHost, so a press and a release
    // with no poll between them leave no trace.
    void Press(uint16_t code, bool down = true) { GetInputTable().code[code] = down ? 0x80 : 0; }

    // A pad attached to a machine with an image of the given header flags.
    PAD& MakePad(uint8_t flags7 = 0) {
        const std::string path = WriteTempFile("qx_pad_test.nes", MakeInes(1, 1, 0, flags7));
        // Assigning here destroys the ROM of an earlier MakePad call, and the pad assignment below
        // does the same to the earlier pad. References from a previous call are dead afterwards.
        rom = std::make_unique<ROM>(path.c_str());
        // Comes before the PAD is built, so the machine handed to it already points at the new
        // image and not at the one just destroyed.
        nes.rom = rom.get();
        pad = std::make_unique<PAD>(&nes);
        return *pad;
    }

    // One full strobe. The latch happens on the 1 to 0 step, so both writes are needed, in this
    // order.
    void Strobe(PAD& p) {
        p.Write(0x4016, 1);
        p.Write(0x4016, 0);
    }

    std::unique_ptr<Config> saved;
    // Stands before rom and pad because members are destroyed in reverse order: the pad, which was
    // given this machine's address, goes first.
    NES nes{NES::Bare{}};
    std::unique_ptr<ROM> rom;
    std::unique_ptr<PAD> pad;
};

TEST_F(PadTest, HostPollBuildsPadBytes) {
    // All rows share one pad, so a bit left over from the row before would show. Left with Right
    // cancels only that pair: adding Up still yields Up.
    struct Case {
        std::vector<uint16_t> keys;
        uint8_t pad1;
    } cases[] = {
        {{kKeyA}, kPadBitA},
        {{kKeyB, kKeyStart}, kPadBitB | kPadBitStart},
        {{kKeySelect}, kPadBitSelect},
        {{kKeyUp, kKeyDown}, kPadBitUp | kPadBitDown},  // both reported
        {{kKeyLeft, kKeyRight}, 0},                      // neither reported
        {{kKeyLeft, kKeyRight, kKeyUp}, kPadBitUp},
        {{kKeyRight}, kPadBitRight},
    };
    PAD& p = MakePad();
    for (const Case& c : cases) {
        GetInputTable().Clear();
        for (uint16_t k : c.keys) Press(k);
        p.PollHost();
        EXPECT_EQ(p.pads[0], c.pad1) << "keys " << c.keys.size();
    }
}

TEST_F(PadTest, RapidFirePatternsRestartOnRelease) {
    config.controller.Keys[0][kPadRapidB] = kKeyRapidB;
    PAD& p = MakePad();
    struct Case {
        // Each entry is one PollHost call with the key held. Speed 0 is three polls on and three
        // off, speed 1 two and two, speed 2 two on and one off, speed 3 one and one.
        int speed;
        std::vector<int> pattern;
    } cases[] = {
        {0, {1, 1, 1, 0, 0, 0, 1, 1}},
        {1, {1, 1, 0, 0, 1, 1}},
        {2, {1, 1, 0, 1, 1, 0}},
        {3, {1, 0, 1, 0}},
        {9, {1, 0, 1, 0}},  // above 3 acts as 3
    };
    // Rapid A and rapid B, each with its own speed (the other button's speed
    // is set apart to show which one is read) and its own bit.
    const struct {
        int rapid;
        uint16_t key;
        uint8_t bit, otherBit;
    } buttons[] = {{0, kKeyRapidA, kPadBitA, kPadBitB}, {1, kKeyRapidB, kPadBitB, kPadBitA}};
    for (const auto& b : buttons) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "rapid " << b.rapid << " speed " << c.speed);
            config.controller.Rapid[0][b.rapid] = uint16_t(c.speed);
            // The other speed is picked so that its pattern departs from the expected one within
            // the polled frames. For speed 2, reading the wrong entry (speed 1) would give 0
            // instead of 1 at frame 3.
            config.controller.Rapid[0][1 - b.rapid] = c.speed == 1 ? 3 : 1;
            Press(b.key, false);
            // A poll with the key up is what restarts the pattern; without it the case would begin
            // at the position where the previous one ended.
            p.PollHost();
            Press(b.key);
            for (size_t f = 0; f < c.pattern.size(); f++) {
                p.PollHost();
                EXPECT_EQ(p.pads[0] & b.bit, c.pattern[f] ? b.bit : 0) << "frame " << f;
                EXPECT_EQ(p.pads[0] & b.otherBit, 0) << "frame " << f;
            }
        }
        Press(b.key, false);
        // Released mid-pattern: the next press starts at the first entry.
        config.controller.Rapid[0][b.rapid] = 0;
        p.PollHost();
        Press(b.key);
        p.PollHost();
        p.PollHost();
        Press(b.key, false);
        p.PollHost();
        EXPECT_EQ(p.pads[0] & b.bit, 0);
        Press(b.key);
        p.PollHost();
        EXPECT_EQ(p.pads[0] & b.bit, b.bit);
        Press(b.key, false);
        // Leaves the button released as seen by the pad, so that the next button's otherBit checks
        // start from 0.
        p.PollHost();
    }
}

TEST_F(PadTest, SyncWordRoundTripKeepsMicrophone) {
    PAD& p = MakePad();
    Press(kKeyA);
    Press(kKeyMic);
    Press(kKeyP2A);
    p.PollHost();
    EXPECT_EQ(p.microphone, kMicrophoneBit);
    const PadSyncWord word = p.GetSyncWord();
    // Pad 1 is the low byte and pad 2 the next. A alone is 0x01, A with the microphone is 0x05, so
    // the word is 0x0501.
    EXPECT_EQ(word, 0x01u | (0x01u | 0x04u) << 8);
    PAD q(&nes);
    q.SetSyncWord(word);
    EXPECT_EQ(q.GetSyncWord(), word);
    EXPECT_EQ(q.microphone, kMicrophoneBit);
    // The microphone shows as Select in pad 2's byte after the round trip.
    EXPECT_EQ(q.pads[1] & kPadBitSelect, kPadBitSelect);
    // The 0 comes right after a word with the microphone bit set, so a microphone state that was
    // not cleared would turn up in the result.
    for (PadSyncWord w : {0u, 0xFFFFFFFFu, 0x12345678u, 0x80FB0401u}) {
        q.SetSyncWord(w);
        EXPECT_EQ(q.GetSyncWord(), w);
    }
}

// Reads n bits (bit 0 and bit 1) from one port.
std::vector<int> ReadBits(PAD& p, uint16_t addr, int n, int bit) {
    std::vector<int> bits;
    // Each Read moves the port's stream on by one, whichever bit is kept. To get bit 0 and bit 1
    // of the same input, a caller must strobe again between two calls.
    for (int i = 0; i < n; i++) bits.push_back((p.Read(addr) >> bit) & 1);
    return bits;
}

TEST_F(PadTest, TwoPadSerialStream) {
    PAD& p = MakePad();
    // One byte per pad, pad 1 lowest, sent from bit 0 up. 0x81 therefore gives 1 at reads 0 and 7,
    // and 0x41 gives 1 at reads 0 and 6; reads 8 and 9 find nothing left.
    p.SetSyncWord(0x81u | 0x41u << 8 | 0x03u << 16 | 0x80u << 24);
    p.CopyFrameInput();
    Strobe(p);
    EXPECT_EQ(ReadBits(p, 0x4016, 10, 0), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(ReadBits(p, 0x4017, 10, 0), (std::vector<int>{1, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    Strobe(p);
    // Pads 3 and 4 are always on bit 1, whatever the four-player setting.
    EXPECT_EQ(ReadBits(p, 0x4016, 8, 1), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ReadBits(p, 0x4017, 8, 1), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(p.Read(0x4018), 0);
}

TEST_F(PadTest, FourPlayerSignaturesAndExhaustion) {
    PAD& p = MakePad();
    config.emulation.FourPlayer = 1;
    // With all four pads at 0, a 1 in the stream can come only from the signature. It follows the
    // 16 pad bits: read 19 on $4016, read 18 on $4017.
    p.SetSyncWord(0);
    p.CopyFrameInput();
    Strobe(p);
    std::vector<int> b16 = ReadBits(p, 0x4016, 40, 0);
    Strobe(p);
    std::vector<int> b17 = ReadBits(p, 0x4017, 40, 0);
    EXPECT_EQ(std::vector<int>(b16.begin() + 16, b16.begin() + 24),
              (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<int>(b17.begin() + 16, b17.begin() + 24),
              (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0}));
    // After 32 reads the registers are empty.
    for (int i = 32; i < 40; i++) {
        EXPECT_EQ(b16[i], 0);
        EXPECT_EQ(b17[i], 0);
    }
    // The override beats the setting.
    p.fourPlayerOverride = 0;
    EXPECT_EQ(p.IsFourPlayer(), 0);
}

TEST_F(PadTest, StrobeLatchesOnceOnFallingEdge) {
    PAD& p = MakePad();
    p.SetSyncWord(0x01);
    p.CopyFrameInput();
    p.Write(0x4016, 1);
    p.Write(0x4016, 1);
    p.Write(0x4016, 0);
    EXPECT_EQ(p.Read(0x4016) & 1, 1);
    EXPECT_EQ(p.Read(0x4016) & 1, 0);
    // A second 0 write latches nothing: the stream goes on.
    p.Write(0x4016, 0);
    // A second latch would start the stream over and return the 1 of button A again.
    EXPECT_EQ(p.Read(0x4016) & 1, 0);
    // Input changed after the vertical blank is not seen until the next copy.
    p.SetSyncWord(0x02);
    Strobe(p);
    // The old word 0x01 gives 1 on the first read; the new word 0x02 would give 0.
    EXPECT_EQ(p.Read(0x4016) & 1, 1);
}

TEST_F(PadTest, MicrophoneOnBit2ExceptVs) {
    PAD& p = MakePad();
    p.SetSyncWord(0x04u << 8);
    p.CopyFrameInput();
    // Read without a strobe: the microphone bit follows the copied input and is not part of the
    // latched stream.
    EXPECT_EQ(p.Read(0x4016) & 0x04, 0x04);
    // Replaces the pad that p refers to, so p must not be used from here on. Bit 0 of these header
    // flags marks a VS image.
    PAD& vs = MakePad(0x01);
    vs.SetSyncWord(0x04u << 8);
    vs.CopyFrameInput();
    EXPECT_EQ(vs.Read(0x4016) & 0x04, 0);
}

TEST_F(PadTest, VsLayouts) {
    // A1: A + Start + Select + Right; A2: B + Start.
    const uint8_t a1 = kPadBitA | kPadBitStart | kPadBitSelect | kPadBitRight;
    const uint8_t a2 = kPadBitB | kPadBitStart;
    // Masking with 0xF3 frees bits 2 and 3, which the layouts fill themselves, so adding and ORing
    // come to the same. In layout 0 c1 is 0x81 and port 1 becomes 0x85. Layouts 1, 3 and 5 are 0,
    // 2 and 4 with the ports swapped.
    const uint32_t c1 = a1 & 0xF3, c2 = a2 & 0xF3;
    struct Case {
        int layout;
        uint32_t port1, port2;
    } cases[] = {
        {0, c1 + 4, c2 + 4},
        {1, c2 + 4, c1 + 4},
        {2, c1 | 0x0C, c2},
        {3, c2 | 0x0C, c1},
        {4, c1 + 12, c2 + 12},
        {5, c2 + 12, c1 + 12},
        {6, c1 | 0x0C, c2 | 0x04},
        {7, 0, 0},
    };
    PAD& p = MakePad(0x01);
    for (const Case& c : cases) {
        p.vsLayout = c.layout;
        p.SetSyncWord(a1 | uint32_t(a2) << 8);
        p.CopyFrameInput();
        Strobe(p);
        // Compared right after the strobe, before a Read can shift the port registers.
        EXPECT_EQ(p.port1, c.port1) << "layout " << c.layout;
        EXPECT_EQ(p.port2, c.port2) << "layout " << c.layout;
    }
}

TEST_F(PadTest, NsfKeysCancelOpposites) {
    PAD& p = MakePad();
    // Key i drives bit i of nsfKeys. The pairs 2/3 and 4/5 cancel each other, while 1 with 3 is
    // kept as 0x0A.
    for (int i = 0; i < 6; i++) config.controller.NsfControllerKeys[i] = uint16_t(0x30 + i);
    struct Case {
        std::vector<int> keys;
        uint8_t bits;
    } cases[] = {
        {{0}, 0x01}, {{1, 3}, 0x0A}, {{2, 3}, 0x00}, {{4, 5, 0}, 0x01}, {{5}, 0x20},
    };
    for (const Case& c : cases) {
        GetInputTable().Clear();
        for (int k : c.keys) Press(uint16_t(0x30 + k));
        p.PollHost();
        EXPECT_EQ(p.nsfKeys, c.bits);
    }
}

TEST_F(PadTest, ExpansionWordWithoutDeviceIsZero) {
    PAD& p = MakePad();
    for (int type : {int(kExpNone), 17, 99}) {
        p.SelectExpansionDevice(type);
        // The requested number is kept even when no device object is made for it.
        EXPECT_EQ(p.expansionType, type);
        EXPECT_EQ(p.device, nullptr);
        p.SetExpansionSyncWord(0x1234);  // no device: nothing happens
        EXPECT_EQ(p.GetExpansionSyncWord(), 0u);
        EXPECT_EQ(nes.zapperX, 0);
    }
}

TEST_F(PadTest, SuporKeyboardGameSwitchesToPal) {
    PAD& p = MakePad();
    rom->gameCrc = 0x589B6B0D;
    // The counter is global, so it is zeroed to count just the calls made by this reset.
    g_stubPalModeCalls = 0;
    p.Reset();
    EXPECT_EQ(g_stubPalModeCalls, 1);
    EXPECT_EQ(nes.palMode, 1);
    EXPECT_EQ(p.expansionType, kExpSuporKeyboard);
    rom->gameCrc = 0x67898319;
    p.Reset();
    EXPECT_EQ(p.byteSequence, 1);
}

TEST_F(PadTest, VsGamesGetTheirDeviceAtEveryReset) {
    PAD& p = MakePad(0x01);
    rom->gameCrc = 0x12345678;
    // Selected first to show that a VS reset replaces a device chosen earlier, even for a checksum
    // with no entry of its own.
    p.SelectExpansionDevice(kExpZapper);
    p.Reset();
    EXPECT_EQ(p.expansionType, kExpVsUnisystem);
    for (uint32_t crc : {0x17AE56BEu, 0xED588F00u, 0xFF5135A3u}) {
        rom->gameCrc = crc;
        p.SelectExpansionDevice(kExpNone);
        p.Reset();
        EXPECT_EQ(p.expansionType, kExpVsZapper) << std::hex << crc;
    }
}

// The automatic device choice at every reset, written out apart from the
// code's lists so that a slip in either shows.
TEST_F(PadTest, AutomaticDevicesAsWrittenOut) {
    struct Row {
        int type;
        std::vector<uint32_t> crcs;
    };
    const Row rows[] = {
      {3, {0x0A866C94, 0x0D3CF705, 0x1388AEB9, 0x163E86C0, 0x242A270C, 0x255B129C, 0x389960DB, 0x42D893E4, 0x51D2112F, 0x59E3343F, 0x7B5BD2DE, 0x8963AE6E, 0x90CA616D, 0x9EEF47AA, 0xBC1DCE96, 0xC2DB7551, 0xCB275051, 0xF2641AD0, 0xFB69C131, 0xFBFC6A6C}},  // Zapper
      {1, {0x35893B67, 0x6267FBD1}},  // Paddle
      {2, {0xAC98CD70, 0xDB9418E8, 0xFF6621CE}},  // HyperShot
      {4, {0x2D6B7E5A, 0x3AAEED3F, 0x868FCD89, 0xDA03D908, 0xDE34526E, 0xF050B611, 0xF9DEF527}},  // Keyboard
      {18, {0x41401C6D, 0x589B6B0D, 0x82F1FB96, 0x8B265862, 0xD5D6EAC4}},  // Supor keyboard; also PAL
      {5, {0x0B8F8128, 0x2989EAD6, 0xC68363F6}},  // CrazyClimber
      {6, {0x20D22251}},  // Toprider
      {7, {0x0CD00488}},  // SpaceShadowGun
      {8, {0x2330A5D3, 0x7E704A14, 0x8C8FA83B}},  // Family Trainer side A
      {9, {0x10BB8F9A, 0x28068B8C, 0x59794F2D, 0x8A5B72C0, 0xAD3DF455, 0xCA26A0F1, 0xF8DA2506}},  // Family Trainer side B
      {11, {0x7B44FB2A, 0x9FAE4D46}},  // Mahjang
      {10, {0x786148B6}},  // ExcitingBoxing
      {12, {0x9D048EA4, 0xC3C0811D}},  // OekakidsTablet
    };
    PAD& p = MakePad();
    for (const Row& row : rows) {
        for (uint32_t crc : row.crcs) {
            rom->gameCrc = crc;
            // A reset that matches nothing keeps the current device, so without this a missing
            // checksum would pass on the device left by the previous one. The PAL flag is cleared
            // for the same reason.
            p.SelectExpansionDevice(kExpNone);
            nes.palMode = 0;
            p.Reset();
            EXPECT_EQ(p.expansionType, row.type) << std::hex << crc;
            EXPECT_EQ(nes.palMode, row.type == kExpSuporKeyboard ? 1 : 0) << std::hex << crc;
            EXPECT_EQ(p.byteSequence, 0) << std::hex << crc;
        }
    }
    // The byte-sequence reader has no device; Gyromite is chosen last.
    rom->gameCrc = 0x67898319;
    p.SelectExpansionDevice(kExpNone);
    p.Reset();
    EXPECT_EQ(p.byteSequence, 1);
    EXPECT_EQ(p.expansionType, kExpNone);
    rom->gameCrc = 0x21B099F3;
    p.Reset();
    EXPECT_EQ(p.expansionType, kExpGyromite);
    // A game that matches nothing keeps the device it had.
    rom->gameCrc = 0x21B099F4;
    p.SelectExpansionDevice(kExpHyperShot);
    p.Reset();
    EXPECT_EQ(p.expansionType, kExpHyperShot);
}


}  // namespace
