// The expansion controllers: what $4016 and $4017 give after the writes and
// strobes each device answers to, for known keys, mouse buttons and light;
// their sync fields through the hub's expansion word.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "core/expad.h"
#include "core/host_mouse.h"
#include "core/memory_map.h"
#include "core/pad.h"
#include "core/rom.h"
#include "core/zapper_link.h"
#include "media/input_state.h"
#include "tests/core/machine_stub.h"
#include "tests/core/test_images.h"

// Each test puts known host state into the key table, the fake mouse and the fake renderer, then
// drives one device through PAD and compares the port reads bit by bit. Connect comes first, since
// it makes the ROM and the pad that the other helpers use. Guns, the paddle, the tablet, mats and
// sticks take host state in PollHost, while the keyboards and the coin switches are looked up at
// the read. Writes to $4016 then latch, select or clock, and reads of $4016 and $4017 shift the
// answer out. Config, the input table, the mouse and MemoryMap are global, so the fixture resets
// or restores what the tests share.
QX_DEFINE_MACHINE_STUBS

namespace {

// Kept outside the fixture because FakeMouse takes no arguments and has no other way to reach it.
// SetUp clears it, so a button left down by one test is not held in the next.
MouseButtons g_mouse;
MouseButtons FakeMouse() { return g_mouse; }

// A renderer with a fake frame: the brightness under the aim comes from the
// colour of the frame's pixel there.
class FakeRenderer final : public ZapperLink {
public:
    // Mode and cursor are only recorded. Selecting a device sets both, while the tablet later
    // moves the cursor alone through SetZapperCursor, so the tests can tell which pointer the
    // player would see.
    void SetZapperMode(int m, int c) override {
        mode = m;
        cursor = c;
    }
    void SetZapperCursor(int c) override { cursor = c; }
    void SetZapperAim(int x, int y) override {
        aimX = x;
        aimY = y;
    }
    // An aim outside the 256 by 240 picture is dark, which also keeps the "no position" value of
    // -1 from indexing the frame. The mask keeps a colour within the 64 brightness entries.
    int GetZapperBrightness() override {
        if (aimX < 0 || aimX > 255 || aimY < 0 || aimY > 239) return 0;
        return brightness[frame[aimY][aimX] & 63];
    }
    // The size is taken from the member array. The parameter is really a pointer, so its sizeof
    // would copy just a few bytes.
    void CopyCurrentPalette(uint8_t quads[kCurrentPaletteEntries][4]) override {
        std::memcpy(quads, palette, sizeof palette);
    }

    // Until a test aims, -1 lies outside the picture and reads as dark. For mode and cursor it is
    // a value none of the tests expect.
    int mode = -1, cursor = -1, aimX = -1, aimY = -1;
    // Indexed by line first, then by column, and holding colour numbers that look up the
    // brightness table below.
    uint8_t frame[240][256] = {};
    int brightness[64] = {};
    uint8_t palette[kCurrentPaletteEntries][4] = {};
};

// Colours of the fake frame and their brightness.
constexpr uint8_t kBlack = 0x0F, kDim = 0x01, kGrey = 0x02, kNearWhite = 0x03, kWhite = 0x30;

class ExpadTest : public ::testing::Test {
protected:
    // Copies the whole configuration first, because tests overwrite key bindings in it. The
    // brightness values come in pairs around a limit: 63 and 64 for the Zapper's light, 253 and
    // later 254 for the Space Shadow Gun's. Black has no entry set and stays at 0.
    void SetUp() override {
        saved = std::make_unique<Config>(config);
        GetInputTable().Clear();
        config.chatWindowActive = 0;
        config.emulation.FourPlayer = 0;
        g_mouse = {};
        SetMouseButtonReader(FakeMouse);
        renderer.brightness[kDim] = 63;
        renderer.brightness[kGrey] = 64;
        renderer.brightness[kNearWhite] = 253;
        renderer.brightness[kWhite] = 255;
        SetZapperLink(&renderer);
        // This memory is static and outlives a test. The Turbo File test counts on finding zeros
        // in it before its first store.
        std::memset(MemoryMap::expansionRam, 0, sizeof MemoryMap::expansionRam);
    }
    // The pad goes first, so no device is left when the renderer link is withdrawn. The renderer
    // is a member of the fixture, so a link kept past this point would dangle.
    void TearDown() override {
        pad.reset();
        SetZapperLink(nullptr);
        SetMouseButtonReader(nullptr);
        GetInputTable().Clear();
        config = *saved;
    }

    // May be called again within a test: the new ROM and pad replace the old ones. The machine
    // gets its ROM before the pad is built on it. The type must be one that has a device, or the
    // expectation below fails; the two Vs. tests pass 1 for the header flags.
    PAD& Connect(int type, uint8_t flags7 = 0) {
        const std::string path = WriteTempFile("qx_expad_test.nes", MakeInes(1, 1, 0, flags7));
        rom = std::make_unique<ROM>(path.c_str());
        nes.rom = rom.get();
        pad = std::make_unique<PAD>(&nes);
        nes.pad = pad.get();
        pad->SelectExpansionDevice(type);
        EXPECT_NE(pad->device, nullptr) << type;
        return *pad;
    }
    // Writes the table directly, with 0x80 as the mark of a held key. Nothing is polled here, so a
    // device that samples in PollHost sees the change at its next frame.
    void Press(uint16_t code, bool down = true) { GetInputTable().code[code] = down ? 0x80 : 0; }
    void Release() { GetInputTable().Clear(); }
    // Pads for the next strobe.
    void Pads(uint8_t p1, uint8_t p2 = 0) {
        // Pad 1 is the low byte and pad 2 the next one, so Pads(0x01, 0x02) makes 0x0201. The word
        // has to be copied into the frame's input before a strobe can latch it.
        pad->SetSyncWord(p1 | uint32_t(p2) << 8);
        pad->CopyFrameInput();
    }
    // The pair of writes is one full strobe: bit 0 rises, then falls, and the reads after it start
    // at the first bit.
    void Strobe() {
        pad->Write(0x4016, 1);
        pad->Write(0x4016, 0);
    }
    // n reads of a port, bit `mask` of each, first read in bit 0.
    uint32_t Serial(uint16_t port, uint8_t mask, int n = 8) {
        uint32_t v = 0;
        // Every pass reads the port and so also clocks the device; eight passes use up a byte. A
        // device that sends its top bit first therefore arrives mirrored.
        for (int i = 0; i < n; i++) v |= uint32_t((pad->Read(port) & mask) != 0) << i;
        return v;
    }
    // A keyboard row: after 5, each 4 moves one row on and toggles the
    // column; 6 toggles the column alone.
    void Select(int row, int column) {
        pad->Write(0x4016, 5);
        for (int r = 0; r < row; r++) pad->Write(0x4016, 4);
        // After the 4s the column equals the lowest bit of the row. Select(2, 1) writes 5, 4, 4
        // and stands on row 2, column 0, so a 6 is needed; Select(1, 1) is already there after 5,
        // 4.
        if ((row & 1) != column) pad->Write(0x4016, 6);
    }
    // A keyboard cell read with the keys held.
    uint8_t ReadCell(int row, int column, const std::vector<uint16_t>& keys) {
        // Starts from no keys, so a case is not affected by the one before it. There is no
        // PollHost: the keyboards look at the table when the port is read.
        Release();
        for (uint16_t k : keys) Press(k);
        Select(row, column);
        return pad->Read(0x4017);
    }
    // The gun's line is the aim's line, as the frame loop reports it.
    void Aim(int x, int y, uint8_t colour, bool onLine = true) {
        // The machine and the renderer each hold the aim, and both must agree for the light to be
        // looked up at the right pixel.
        nes.zapperX = renderer.aimX = x;
        nes.zapperY = renderer.aimY = y;
        // A negative aim has no pixel to colour. There is no upper check, so callers must stay
        // within 255 and 239.
        if (x >= 0 && y >= 0) renderer.frame[y][x] = colour;
        nes.zapperLineHit = onLine ? 1 : 0;
    }

    // Members are destroyed from the last to the first, so the pad goes before the ROM and the
    // machine it was given pointers to.
    std::unique_ptr<Config> saved;
    FakeRenderer renderer;
    NES nes{NES::Bare{}};
    std::unique_ptr<ROM> rom;
    std::unique_ptr<PAD> pad;
};

// One pad is switched through the whole table, so each case also shows that pointer mode, cursor
// and light gun flag do not linger from the type before. The numbers 17, 19 and -1 have no device
// and must leave a null pointer with all three at 0.
TEST_F(ExpadTest, EveryTypeMakesItsDeviceAndPointerMode) {
    struct Case {
        int type;
        bool device;
        int mode, cursor, lightGun;
    } cases[] = {
        {kExpNone, false, 0, 0, 0},          {kExpPaddle, true, 1, 0, 0},
        {kExpHyperShot, true, 0, 0, 0},      {kExpZapper, true, 1, 1, 1},
        {kExpKeyboard, true, 0, 0, 0},       {kExpCrazyClimber, true, 0, 0, 0},
        {kExpToprider, true, 0, 0, 0},       {kExpSpaceShadowGun, true, 1, 1, 1},
        {kExpFamilyTrainerA, true, 0, 0, 0}, {kExpFamilyTrainerB, true, 0, 0, 0},
        {kExpExcitingBoxing, true, 0, 0, 0}, {kExpMahjang, true, 0, 0, 0},
        {kExpOekakidsTablet, true, 1, 0, 0}, {kExpTurboFile, true, 0, 0, 0},
        {kExpVsUnisystem, true, 0, 0, 0},    {kExpVsZapper, true, 1, 1, 1},
        {kExpGyromite, true, 0, 0, 0},       {17, false, 0, 0, 0},
        {kExpSuporKeyboard, true, 0, 0, 0},  {19, false, 0, 0, 0},
        {-1, false, 0, 0, 0},
    };
    // Starts from a gun because Connect expects a device, which the first case does not have. It
    // also leaves mode, cursor and light gun flag at 1, so the first case has something to clear.
    Connect(kExpZapper);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        pad->SelectExpansionDevice(c.type);
        EXPECT_EQ(pad->device != nullptr, c.device);
        EXPECT_EQ(renderer.mode, c.mode);
        EXPECT_EQ(renderer.cursor, c.cursor);
        EXPECT_EQ(pad->lightGun, c.lightGun);
    }
}

TEST_F(ExpadTest, ZapperTriggerAndLight) {
    // On $4017 bit 0x08 is set when no light is seen and bit 0x10 while the trigger is pulled, so
    // a hit is 0x10 and a miss 0x18. The order of the rows matters: the right button gives 0x18
    // even over white, and light stays unseen until a left press ends the off-screen shot.
    struct Case {
        const char* what;
        MouseButtons mouse;
        uint8_t colour;
        bool onLine;
        uint8_t port2;
    } cases[] = {
        {"idle, dark", {}, kBlack, true, 0x08},
        {"idle, white on the line", {}, kWhite, true, 0x00},
        {"idle, white off the line", {}, kWhite, false, 0x08},
        {"just too dim", {}, kDim, true, 0x08},
        {"just bright enough", {}, kGrey, true, 0x00},
        {"trigger, dark", {true, false}, kBlack, true, 0x18},
        {"trigger, light", {true, false}, kGrey, true, 0x10},
        {"right button: off the screen", {false, true}, kWhite, true, 0x18},
        {"after an off-screen shot", {}, kWhite, true, 0x08},
        {"a left press clears it", {true, false}, kWhite, true, 0x10},
        {"and light is seen again", {}, kWhite, true, 0x00},
    };
    Connect(kExpZapper);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Aim(100, 50, c.colour, c.onLine);
        g_mouse = c.mouse;
        pad->PollHost();
        EXPECT_EQ(pad->Read(0x4017), c.port2);
    }
}

TEST_F(ExpadTest, PaddleSendsItsPositionMostSignificantBitFirst) {
    // The value falls as the pointer moves right, and the ends are held: 0 gives the same 173 as
    // 32, and 255 the same 2 as 223. The order matters for -1, which has to repeat the 87 of the
    // row before it.
    struct Case {
        int x;
        uint8_t value;
    } cases[] = {
        {32, 173}, {0, 173}, {223, 2}, {255, 2}, {128, 87}, {-1, 87},  // outside: the last value
        {100, 113},
    };
    PAD& p = Connect(kExpPaddle);
    // Serial puts the first bit read at the bottom, while the paddle sends bit 7 first, so the
    // expected value is mirrored. 173 is 10101101 and is compared as 10110101, or 181.
    auto reversed = [](uint8_t v) {
        uint32_t r = 0;
        for (int i = 0; i < 8; i++) r |= uint32_t((v >> (7 - i)) & 1) << i;
        return r;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        nes.zapperX = c.x;
        p.PollHost();
        // A single write of 0 is enough here: the eight reads that follow begin again at the top
        // bit of the new position.
        p.Write(0x4016, 0);
        EXPECT_EQ(Serial(0x4017, 0x02), reversed(c.value));
        EXPECT_EQ(p.Read(0x4016) & 0x02, 0) << "fire not pressed";
    }
    // The position comes on $4017 and the fire button on $4016, both in bit 0x02. The left mouse
    // button is the fire button.
    g_mouse.left = true;
    p.PollHost();
    p.Write(0x4016, 0);
    EXPECT_EQ(p.Read(0x4016) & 0x02, 0x02);
}

// Four bits carry A and B of both pads, pad 1 in 0x02 and 0x04, pad 2 in 0x08 and 0x10. Start is
// pressed in the last case to show that it adds nothing: all four give 0x1E.
TEST_F(ExpadTest, HyperShotButtonsFromThePadsAtTheStrobe) {
    struct Case {
        uint8_t pad1, pad2, bits;
    } cases[] = {
        {0, 0, 0},
        {kPadBitA, 0, 0x02},
        {kPadBitB, 0, 0x04},
        {0, kPadBitA, 0x08},
        {0, kPadBitB, 0x10},
        {kPadBitA | kPadBitB | kPadBitStart, kPadBitA | kPadBitB, 0x1E},
    };
    Connect(kExpHyperShot);
    for (const Case& c : cases) {
        Pads(c.pad1, c.pad2);
        Strobe();
        EXPECT_EQ(pad->Read(0x4017) & 0x1E, c.bits) << int(c.pad1) << "," << int(c.pad2);
    }
}

TEST_F(ExpadTest, FamilyKeyboardRowsAndColumns) {
    Connect(kExpKeyboard);
    // A held key clears its bit, so an idle row reads 0x1E. F8 clears 0x02 and leaves 0x1C; Enter
    // also clears 0x04 and leaves 0x18. Row 0 reads 0 whatever is held, which later tells a return
    // to row 0 from an empty row.
    struct Case {
        int row, column;
        std::vector<uint16_t> keys;
        uint8_t value;
    } cases[] = {
        {0, 0, {0x42}, 0x00},                // row 0 reads 0
        {1, 1, {}, 0x1E},
        {1, 1, {0x42}, 0x1C},                // F8
        {1, 1, {0x42, 0x1C}, 0x18},          // F8, Enter
        {1, 0, {0x42}, 0x1E},                // F8 is not in column 0
        {1, 0, {0xCF}, 0x0E},                // End
        {1, 0, {0x2B}, 0x16},                // backslash
        {1, 0, {0x7D}, 0x16},                // the other backslash key
        {2, 1, {0x91, 0x27}, 0x0A},          // @ ;
        {8, 1, {0x9D}, 0x0E},                // R Ctrl counts as Ctrl
        {8, 0, {0x02, 0x03}, 0x06},          // 1 2
        {3, 0, {0x19}, 0x16},                // P
        {4, 1, {0x16}, 0x16},                // U
        {5, 0, {0x07}, 0x0E},                // 6
        {6, 0, {0x06}, 0x16},                // 5
        {7, 1, {0x1E}, 0x0E},                // A
        {9, 1, {0xC7, 0xCB}, 0x0C},          // Home Left
        {9, 0, {0xD0, 0x39, 0xD3, 0xD2}, 0x00},
        {10, 0, {0x42}, 0x1E},               // row 10 has no keys
        {10, 1, {0x42}, 0x1E},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadCell(c.row, c.column, c.keys), c.value) << c.row << "/" << c.column;
    // After 5, the first 4 selects row 1 in column 1.
    Release();
    Press(0x42);
    pad->Write(0x4016, 5);
    pad->Write(0x4016, 4);
    EXPECT_EQ(pad->Read(0x4017), 0x1C);
    // Row 10 wraps to row 0; any other value goes back to row 0.
    Select(10, 0);
    // Row 10 reads 0x1E here, so the 0x00 below proves the step to row 0.
    pad->Write(0x4016, 4);
    EXPECT_EQ(pad->Read(0x4017), 0x00);
    Select(1, 1);
    // With F8 still held, row 1 column 1 would read 0x1C. The 0x00 shows that the selection was
    // left.
    pad->Write(0x4016, 0x07);
    EXPECT_EQ(pad->Read(0x4017), 0x00);

    // Kana lock: Page Down locks, Page Up unlocks; row 8 column 0 bit 0x04.
    Release();
    Select(8, 0);
    EXPECT_EQ(pad->Read(0x4017), 0x1E);
    // The lock changes on the read itself: nothing is written or polled between the key press and
    // the next read. Locked, the cell loses 0x04 and goes from 0x1E to 0x1A.
    Press(0xD1);
    EXPECT_EQ(pad->Read(0x4017), 0x1A);
    Release();
    EXPECT_EQ(pad->Read(0x4017), 0x1A) << "stays locked";
    Press(0xC9);
    EXPECT_EQ(pad->Read(0x4017), 0x1E);
}

TEST_F(ExpadTest, SuporKeyboardRowsAndColumns) {
    Connect(kExpSuporKeyboard);
    // Idle reads 0xFF and a held key clears one of bits 1 to 4, so BackSpace and Page Down
    // together clear 0x04 and 0x08 and leave 0xF3. Row 10 column 0 reads 0xFD with or without
    // keys: its bit 0x02 is low whatever is pressed.
    struct Case {
        int row, column;
        std::vector<uint16_t> keys;
        uint8_t value;
    } cases[] = {
        {0, 0, {0x05}, 0xFF},
        {1, 1, {0x05}, 0xFD},           // 4
        {1, 0, {0x2F}, 0xEF},           // V
        {3, 1, {0x0E, 0xD1}, 0xF3},     // BackSpace, Page Down
        {6, 1, {0x3A}, 0xFB},           // Caps Lock
        {8, 0, {0x2A}, 0xEF},           // either Shift
        {8, 0, {0x36}, 0xEF},
        {10, 1, {0x05}, 0xFF},          // row 10
        {10, 0, {}, 0xFD},
        {10, 0, {0x05, 0x2F}, 0xFD},
        {12, 0, {0x45}, 0xEF},          // Num Lock
        {13, 1, {0x29, 0x39}, 0xED},    // ` Space
        {13, 0, {0x52}, 0xEF},          // Num 0
        {14, 0, {0x05}, 0xFF},          // past row 13: back to row 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadCell(c.row, c.column, c.keys), c.value) << c.row << "/" << c.column;
    // Values other than 4, 5 and 6 change nothing.
    Release();
    Press(0x52);
    // Ending on row 13 gives the stray write something to disturb. Num 0 clears 0x10 there, so
    // 0xEF afterwards means the row was kept, while row 0 would give 0xFF. On the Family keyboard
    // such a write returns to row 0.
    Select(13, 0);
    pad->Write(0x4016, 0x00);
    EXPECT_EQ(pad->Read(0x4017), 0xEF);
}

TEST_F(ExpadTest, CrazyClimberSticksAreThePadsDirections) {
    for (int k = 0; k < 8; k++) config.controller.ExpansionKeys[kKeysCrazyClimber][k] = uint16_t(0x10 + k);
    // Opposite directions held together cancel. Keys 6 and 7 drop out of {6, 7, 2} and leave key
    // 2's 0x20; {0, 1} and {4, 5} leave nothing.
    struct Case {
        std::vector<int> keys;
        uint8_t sticks;
    } cases[] = {
        {{}, 0x00},     {{0}, 0x40},       {{1}, 0x80},        {{0, 1}, 0x00},
        {{2, 4}, 0x24}, {{3, 5, 7}, 0x19}, {{6, 7, 2}, 0x20},  {{4, 5}, 0x00},
    };
    Connect(kExpCrazyClimber);
    for (const Case& c : cases) {
        Release();
        for (int k : c.keys) Press(uint16_t(0x10 + k));
        pad->PollHost();
        EXPECT_EQ(pad->GetExpansionSyncWord(), c.sticks);
        // The pads press Up and Down of their own to show that the sticks replace them, while A
        // and B still come through. With sticks 0x24, port 1 gives A with 0x20 and port 2 gives B
        // with 0x40.
        Pads(kPadBitA | kPadBitUp, kPadBitB | kPadBitDown);
        Strobe();
        // Pad 1's directions are the right stick, pad 2's the left one.
        EXPECT_EQ(Serial(0x4016, 0x01), uint32_t(kPadBitA | (c.sticks & 0xF0)));
        EXPECT_EQ(Serial(0x4017, 0x01), uint32_t(kPadBitB | (c.sticks & 0x0F) << 4));
    }
}

TEST_F(ExpadTest, TopriderSteeringPedalsAndSwitches) {
    const uint16_t kUp = 0x20, kDown = 0x21, kLeft = 0x22, kRight = 0x23, kA = 0x24, kB = 0x25,
                   kSelect = 0x26, kStart = 0x27;
    uint16_t* keys = config.controller.Keys[0];
    keys[kPadUp] = kUp;
    keys[kPadDown] = kDown;
    keys[kPadLeft] = kLeft;
    keys[kPadRight] = kRight;
    keys[kPadA] = kA;
    keys[kPadB] = kB;
    keys[kPadSelect] = kSelect;
    keys[kPadStart] = kStart;
    // The steps form one ride: each begins with the steering, throttle and brake the step before
    // it left. Steering moves one unit a frame: 20 frames right reach 20, 8 released frames leave
    // 12, 4 more leave 8. Pedals work alike: after 20 frames of throttle, 9 of brake leave
    // throttle 11 and brake 9. Up toggles its 0x40 when pressed and not while held, so it needs a
    // release before it can switch back.
    struct Step {
        const char* what;
        std::vector<uint16_t> held;
        int frames;
        uint8_t first, second;
    } steps[] = {
        {"at rest", {}, 1, 0x00, 0x00},
        {"right 20 frames", {kRight}, 20, 0x0A, 0x00},
        {"let go 8 frames", {}, 8, 0x02, 0x00},
        {"4 more", {}, 4, 0x08, 0x00},
        {"both ways cancel", {kLeft, kRight}, 8, 0x00, 0x00},
        {"left 11", {kLeft}, 11, 0x04, 0x00},
        {"left 6 more", {kLeft}, 6, 0x14, 0x00},
        {"throttle 20", {kA}, 20, 0x20, 0x02},  // steering back to 0
        {"brake 9, throttle 11", {kB}, 9, 0x00, 0x20},
        {"brake 17", {kB}, 8, 0x00, 0x01},
        {"brake 7, throttle off", {}, 10, 0x00, 0x20},
        {"Up once (brake 6)", {kUp}, 1, 0x40, 0x20},
        {"Up held", {kUp}, 3, 0x40, 0x00},
        {"Up again", {}, 1, 0x40, 0x00},
        {"Up toggles back", {kUp, kDown, kStart, kSelect}, 1, 0x80, 0xC0},
    };
    Connect(kExpToprider);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Release();
        for (uint16_t k : s.held) Press(k);
        for (int f = 0; f < s.frames; f++) pad->PollHost();
        // Both bytes come out of the same port, one in bit 0x10 and one in bit 0x08, so reading
        // the first also shifts the second away. A fresh write of 1 reloads them before the second
        // is read.
        pad->Write(0x4016, 1);
        EXPECT_EQ(Serial(0x4017, 0x10), s.first);
        pad->Write(0x4016, 1);
        EXPECT_EQ(Serial(0x4017, 0x08), s.second);
    }
    // Writes with bit 0 clear load nothing.
    pad->Write(0x4016, 1);
    pad->Write(0x4016, 0);
    EXPECT_EQ(Serial(0x4017, 0x10), 0x80u);
}

// The two bytes at each edge of the steering, throttle and brake ranges,
// from the word a movie or a peer sends.
TEST_F(ExpadTest, TopriderThresholds) {
    // Steering sets one bit from 5 units, another from 11 and both from 17: 0x08, 0x02, 0x0A to
    // the right and 0x10, 0x04, 0x14 to the left. The rows with both pedals show which one counts:
    // throttle 8 with brake 8 reports the throttle, throttle 24 with brake 9 the brake.
    struct Case {
        int steering, brake, throttle;
        uint8_t first, second;
    } cases[] = {
        {-17, 0, 0, 0x14, 0x00}, {-16, 0, 0, 0x04, 0x00}, {-11, 0, 0, 0x04, 0x00},
        {-10, 0, 0, 0x10, 0x00}, {-5, 0, 0, 0x10, 0x00},  {-4, 0, 0, 0x00, 0x00},
        {4, 0, 0, 0x00, 0x00},   {5, 0, 0, 0x08, 0x00},   {10, 0, 0, 0x08, 0x00},
        {11, 0, 0, 0x02, 0x00},  {16, 0, 0, 0x02, 0x00},  {17, 0, 0, 0x0A, 0x00},
        {0, 4, 7, 0x00, 0x00},   {0, 5, 7, 0x00, 0x20},   {0, 8, 8, 0x20, 0x08},
        {0, 0, 10, 0x20, 0x08},  {0, 0, 11, 0x20, 0x04},  {0, 0, 16, 0x20, 0x04},
        {0, 0, 17, 0x20, 0x02},  {0, 9, 24, 0x00, 0x20},  {0, 10, 0, 0x00, 0x20},
        {0, 11, 0, 0x00, 0x10},  {0, 16, 0, 0x00, 0x10},  {0, 17, 0, 0x00, 0x01},
    };
    Connect(kExpToprider);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steering << " " << c.brake << " " << c.throttle);
        // Steering is a signed byte at the bottom of the word, so -17 goes in as 0xEF and has to
        // be masked, or its sign would fill the pedal bytes. Brake 9 with throttle 24 makes
        // 0x00180900.
        pad->SetExpansionSyncWord(uint32_t(c.steering & 0xFF) | uint32_t(c.brake) << 8 |
                                  uint32_t(c.throttle) << 16);
        pad->Write(0x4016, 1);
        EXPECT_EQ(Serial(0x4017, 0x10), c.first);
        pad->Write(0x4016, 1);
        EXPECT_EQ(Serial(0x4017, 0x08), c.second);
    }
}

TEST_F(ExpadTest, SpaceShadowGun) {
    Connect(kExpSpaceShadowGun);
    // Pad 1's 0xA5 comes back as 0xA4 with its lowest bit cleared, and the right button sets bit 1
    // to make 0xA6. Unlike the Zapper's, this right button does not count as a shot off the
    // screen: white is still seen with it held.
    struct Case {
        MouseButtons mouse;
        uint8_t colour;
        uint8_t serial;  // bit 1 of $4016 after the strobe, pad 1 = 0xA5
        uint8_t port2;
    } cases[] = {
        {{}, kBlack, 0xA4, 0x08},
        {{true, false}, kBlack, 0xA4, 0x18},
        {{true, false}, kNearWhite, 0xA4, 0x18},
        {{true, false}, 40, 0xA4, 0x10},
        {{false, true}, kWhite, 0xA6, 0x00},
        {{true, true}, kWhite, 0xA6, 0x10},
    };
    // One step above kNearWhite's 253. The two rows on either side of the limit differ in nothing
    // but this colour, and bit 0x08 drops for the brighter one.
    renderer.brightness[40] = 254;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.serial) * 1000 + c.colour);
        Aim(20, 30, c.colour);
        g_mouse = c.mouse;
        // The poll has to come before the strobe, since the strobe latches the right button into
        // the serial byte.
        pad->PollHost();
        Pads(0xA5);
        Strobe();
        EXPECT_EQ(pad->Read(0x4017) & 0x18, c.port2);
        EXPECT_EQ(Serial(0x4016, 0x02), c.serial);
    }
}

TEST_F(ExpadTest, FamilyTrainerColumns) {
    for (int k = 0; k < 12; k++) config.controller.ExpansionKeys[kKeysFamilyTrainer][k] = uint16_t(0x40 + k);
    // A 0 in the written value picks the column: 0x03 keys 0 to 3, 0x05 keys 4 to 7, 0x06 keys 8
    // to 11. Held keys clear bits of 0x1E. On side A keys 0 and 3 clear 0x02 and 0x10, leaving
    // 0x0C; side B has the order of each column reversed, so key 0 clears 0x10.
    struct Case {
        int type;
        std::vector<int> keys;
        uint8_t write;
        uint8_t value;
    } cases[] = {
        {kExpFamilyTrainerA, {}, 0x03, 0x1E},
        {kExpFamilyTrainerA, {0}, 0x03, 0x1C},
        {kExpFamilyTrainerA, {0, 3}, 0x03, 0x0C},
        {kExpFamilyTrainerA, {0}, 0x05, 0x1E},
        {kExpFamilyTrainerA, {4, 7}, 0x05, 0x0C},
        {kExpFamilyTrainerA, {11}, 0x06, 0x0E},
        {kExpFamilyTrainerA, {8}, 0x00, 0x1C},  // the last column wins
        {kExpFamilyTrainerA, {0}, 0x07, 0x00},  // no column
        {kExpFamilyTrainerB, {0}, 0x03, 0x0E},  // key 0 is bit 3
        {kExpFamilyTrainerB, {3}, 0x03, 0x1C},
        {kExpFamilyTrainerB, {4}, 0x05, 0x0E},
        {kExpFamilyTrainerB, {8}, 0x06, 0x0E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + ":" + std::to_string(c.write));
        Connect(c.type);
        Release();
        for (int k : c.keys) Press(uint16_t(0x40 + k));
        pad->PollHost();
        pad->Write(0x4016, c.write);
        EXPECT_EQ(pad->Read(0x4017), c.value);
    }
}

TEST_F(ExpadTest, ExcitingBoxingSensors) {
    for (int k = 0; k < 8; k++) config.controller.ExpansionKeys[kKeysExcitingBoxing][k] = uint16_t(0x40 + k);
    // Bit 1 of the write picks the half: set for keys 0 to 3, clear for 4 to 7, so key 0 goes
    // unseen after a write of 0x00. The bit order differs between the halves: 0x02 is cleared by
    // key 3 in the first and by key 5 in the second.
    struct Case {
        std::vector<int> keys;
        uint8_t write, value;
    } cases[] = {
        {{}, 0x02, 0x1E}, {{}, 0x00, 0x1E},  {{0}, 0x02, 0x0E}, {{3}, 0x02, 0x1C},
        {{0}, 0x00, 0x1E}, {{4}, 0x00, 0x0E}, {{5}, 0x00, 0x1C}, {{6, 7}, 0x00, 0x12},
    };
    Connect(kExpExcitingBoxing);
    for (const Case& c : cases) {
        Release();
        for (int k : c.keys) Press(uint16_t(0x40 + k));
        pad->PollHost();
        pad->Write(0x4016, c.write);
        EXPECT_EQ(pad->Read(0x4017), c.value) << int(c.write);
    }
}

TEST_F(ExpadTest, MahjangBytes) {
    for (int k = 0; k < 21; k++) config.controller.ExpansionKeys[kKeysMahjang][k] = uint16_t(0x40 + k);
    Connect(kExpMahjang);
    for (int k : {0, 7, 8, 13, 14, 15, 20}) Press(uint16_t(0x40 + k));
    pad->PollHost();
    // Bits 1 and 2 of the write choose one of three bytes, and bit 0 makes no difference: 0x03
    // gives the same 0x84 as 0x02. With both bits clear, as in 0x00 and 0x08, no byte is loaded
    // and zeros come out.
    struct Case {
        uint8_t write;
        uint32_t bits;
    } cases[] = {{0x02, 0x84}, {0x04, 0x81}, {0x06, 0xC2}, {0x00, 0x00}, {0x03, 0x84}, {0x08, 0x00}};
    for (const Case& c : cases) {
        pad->Write(0x4016, c.write);
        EXPECT_EQ(Serial(0x4017, 0x02), c.bits) << int(c.write);
    }
    // The three bytes just read, packed with the first one lowest: 0x84, 0x81, 0xC2.
    EXPECT_EQ(pad->GetExpansionSyncWord(), 0xC28184u);
    // Keys 14 and 15 take the third byte's 0x40 and 0x80 in that order.
    Release();
    Press(0x40 + 14);
    pad->PollHost();
    pad->Write(0x4016, 0x06);
    EXPECT_EQ(Serial(0x4017, 0x02), 0x40u);
}

TEST_F(ExpadTest, OekakidsTabletWord) {
    Connect(kExpOekakidsTablet);
    // Latches the pen, then clocks the 18-bit word out (inverted, top first).
    auto ReadWord = [&]() {
        pad->Write(0x4016, 0);
        EXPECT_EQ(pad->Read(0x4017), 0);
        uint32_t word = 0;
        for (int i = 0; i < 18; i++) {
            // Bit 1 is brought low first so that the 3 below makes a rising edge. Each such edge
            // brings out one bit, starting with the first, and a 0 on the port stands for a 1 in
            // the word.
            pad->Write(0x4016, 1);
            EXPECT_EQ(pad->Read(0x4017), 0x04);
            pad->Write(0x4016, 3);
            word = word << 1 | (pad->Read(0x4017) == 0 ? 1 : 0);
        }
        return word;
    };
    // The word holds X, Y, a touch bit and the button, from the top down. The expected numbers fit
    // x * 240 / 256 + 8 and y * 256 / 240 - 12, rounded down and not below 0: 128, 120 gives 128
    // and 116. The touch bit is set inside the drawing area, or anywhere on the picture while the
    // button is held. The cursor is turned off inside the area.
    struct Case {
        int x, y;
        bool button;
        uint32_t word;
        int cursor;
    } cases[] = {
        {128, 120, true, (128u << 8 | 116) << 2 | 3, 0},
        {128, 120, false, (128u << 8 | 116) << 2 | 2, 0},
        {0, 48, false, (8u << 8 | 39) << 2 | 2, 0},
        {255, 239, false, (247u << 8 | 242) << 2 | 2, 0},
        {10, 10, false, (17u << 8 | 0) << 2 | 0, 1},   // above the drawing area
        {10, 10, true, (17u << 8 | 0) << 2 | 3, 1},
        {-1, -1, false, 0, 1},                          // off the tablet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        nes.zapperX = c.x;
        nes.zapperY = c.y;
        g_mouse.left = c.button;
        pad->PollHost();
        EXPECT_EQ(ReadWord(), c.word);
        EXPECT_EQ(renderer.cursor, c.cursor);
    }
    // A held clock line shifts only on its rising edge. X 163 is 160 on the
    // tablet: the word's second and third bits are 0 and 1.
    nes.zapperX = 163;
    nes.zapperY = 120;
    g_mouse.left = true;
    pad->PollHost();
    // The second 3 in a row is no edge, so the six writes bring out two bits. Had it shifted as
    // well, the third bit, a 1, would be standing on the port and read as 0.
    for (uint8_t write : {0, 1, 3, 3, 1, 3}) pad->Write(0x4016, write);
    EXPECT_EQ(pad->Read(0x4017), 0x08) << "second bit of the word is 0";
}

TEST_F(ExpadTest, TurboFileBitByBit) {
    Connect(kExpTurboFile);
    nes.turboFileBank = 1;
    // Banks are 8 KB each, so bank 1 starts at 8192.
    uint8_t* bank = MemoryMap::expansionRam + 8192;
    // After a reset the mask is 0: nothing is stored yet.
    pad->Write(0x4016, 0x07);
    pad->Write(0x4016, 0x03);
    EXPECT_EQ(bank[0], 0);
    // Bit 1 low: address 0, mask 1. Then 0x07, 0x03 store a 1 and move on:
    // the mask moves when bit 2 falls, so the stored bit reads back first.
    pad->Write(0x4016, 0x00);
    pad->Write(0x4016, 0x07);
    EXPECT_EQ(pad->Read(0x4016) & 0x04, 0x04);
    pad->Write(0x4016, 0x03);
    EXPECT_EQ(pad->Read(0x4016) & 0x04, 0x00);
    EXPECT_EQ(bank[0], 0x01);
    EXPECT_EQ(MemoryMap::expansionRam[0], 0) << "bank 0 untouched";
    // Seven more bits 0,1,0,1,0,1,1 finish the byte and step to the next.
    for (int bit : {0, 1, 0, 1, 0, 1, 1}) {
        pad->Write(0x4016, uint8_t(0x06 | bit));
        pad->Write(0x4016, 0x02);
    }
    // Bits go in lowest first: 1, then 0, 1, 0, 1, 0, 1, 1 add up to 1 + 4 + 16 + 64 + 128 = 213,
    // or 0xD5.
    EXPECT_EQ(bank[0], 0xD5);
    pad->Write(0x4016, 0x07);
    pad->Write(0x4016, 0x03);
    EXPECT_EQ(bank[1], 0x01);

    // Reading back: the read bit is the stored bit under the mask.
    pad->Write(0x4016, 0x00);
    uint32_t got = 0;
    for (int i = 0; i < 8; i++) {
        got |= uint32_t((pad->Read(0x4016) & 0x04) != 0) << i;
        pad->Write(0x4016, 0x02);  // clock without storing: bit 2 stays low
        // The clock cannot advance without storing, so the loop writes back the bit that is
        // already there. Any other value would change the byte while it is being read.
        pad->Write(0x4016, 0x06 | ((bank[0] >> i) & 1));  // rewrite the same bit
        pad->Write(0x4016, 0x02);
    }
    EXPECT_EQ(got, 0xD5u);

    // The bank number is kept in range.
    nes.turboFileBank = 5;
    pad->Write(0x4016, 0x00);
    EXPECT_EQ(pad->Read(0x4016) & 0x04, 0x04) << "bank 1 again";
}

TEST_F(ExpadTest, VsUnisystemCoinsAndSwitches) {
    for (int k = 0; k < 3; k++) config.controller.VsUnisystemKeys[k] = uint16_t(0x50 + k);
    // The two lowest DIP switches appear on $4016 as 0x08 and 0x10, the other six pass to $4017 in
    // place: 0xFF gives 0x18 and 0xFC. Coin keys add their bits, so switch 1 with the first key
    // makes 0x10 + 0x20 = 0x30. In the last row the game's checksum adds 0x80.
    struct Case {
        uint8_t dips;
        std::vector<uint16_t> keys;
        uint32_t crc;
        uint8_t port1, port2;
    } cases[] = {
        {0x00, {}, 0, 0x00, 0x00},
        {0x03, {}, 0, 0x18, 0x00},
        {0xFF, {}, 0, 0x18, 0xFC},
        {0x02, {0x50}, 0, 0x30, 0x00},
        {0x00, {0x51, 0x52}, 0, 0x44, 0x00},
        {0x04, {}, 0xC99EC059, 0x80, 0x04},
    };
    Connect(kExpVsUnisystem, 0x01);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.dips));
        Release();
        for (uint16_t k : c.keys) Press(k);
        nes.vsDipSwitches = c.dips;
        // Overrides the checksum of the loaded test ROM, so one row can show the behaviour tied to
        // a particular game.
        rom->gameCrc = c.crc;
        EXPECT_EQ(pad->Read(0x4016), c.port1);
        EXPECT_EQ(pad->Read(0x4017), c.port2);
    }
}

TEST_F(ExpadTest, VsZapperShiftsTriggerAndLightAtTheStrobe) {
    config.controller.VsUnisystemKeys[0] = 0x50;
    Connect(kExpVsZapper, 0x01);
    nes.vsDipSwitches = 0x01;
    // In the serial byte 0x10 is set in every row, 0x40 means light and 0x80 the trigger, so a hit
    // is 0xD0. Here the right button pulls no trigger, unlike on the plain Zapper, but it too
    // hides the light until the next left press.
    struct Case {
        const char* what;
        MouseButtons mouse;
        uint8_t colour;
        uint8_t serial;
    } cases[] = {
        {"idle", {}, kBlack, 0x10},
        {"idle over white", {}, kWhite, 0x50},
        {"trigger in the dark", {true, false}, kBlack, 0x90},
        {"trigger over grey", {true, false}, kGrey, 0xD0},
        {"trigger over too dim", {true, false}, kDim, 0x90},
        {"off the screen", {false, true}, kWhite, 0x10},
        {"then no light", {}, kWhite, 0x10},
        {"until a left press", {true, false}, kWhite, 0xD0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Aim(200, 100, c.colour);
        g_mouse = c.mouse;
        pad->PollHost();
        Strobe();
        uint32_t serial = 0;
        for (int i = 0; i < 8; i++) {
            // The DIP switch and the serial bit arrive in the same read. A second read would
            // already show the next bit, so both are taken from one value.
            const uint8_t v = pad->Read(0x4016);
            EXPECT_EQ(v & 0x08, 0x08) << "DIP switch 0";
            serial |= uint32_t(v & 1) << i;
        }
        EXPECT_EQ(serial, c.serial);
    }
    // A left press is consumed at the strobe: the next one shoots no more.
    g_mouse = {true, false};
    pad->PollHost();
    Strobe();
    // There is no poll between the two strobes. The first one used up the press, so the second
    // latches a byte with the trigger bit clear.
    Strobe();
    EXPECT_EQ(Serial(0x4016, 0x01) & 0x80, 0u);
    Release();
    Press(0x50);
    EXPECT_EQ(pad->Read(0x4016) & 0x20, 0x20) << "coin 1";
    nes.vsDipSwitches = 0xF4;
    EXPECT_EQ(pad->Read(0x4017), 0xF4);
}

TEST_F(ExpadTest, GyromiteReadsCommandsFromFlashes) {
    // Colour 0x30 is green enough, 0x0F is black, 0x2A only a little green.
    renderer.palette[0x30][1] = 200;
    renderer.palette[0x2A][1] = 16;
    renderer.palette[0x2A][0] = 1;
    Connect(kExpGyromite);
    auto Frame = [&](int bit) {
        // All 16 background entries must hold the same colour to count as a flash or a dark frame.
        // One poll takes in one frame, and so one bit.
        std::memset(MemoryMap::bgPalette, bit ? 0x30 : 0x0F, 16);
        pad->PollHost();
    };
    auto Send = [&](uint16_t command) {
        // A command is 13 frames long, lowest bit first.
        for (int i = 0; i < 13; i++) Frame((command >> i) & 1);
    };
    auto Buttons = [&]() {
        // Pad 2 is given all its buttons, so anything less in the answer must come from the robot.
        Pads(0, 0xFF);
        Strobe();
        return Serial(0x4017, 0x01);
    };
    EXPECT_EQ(Buttons(), 0u) << "the robot's byte replaces pad 2's";
    Send(0x0EE8);
    EXPECT_EQ(Buttons(), 0x01u);
    Send(0x0EE8);
    EXPECT_EQ(Buttons(), 0x00u) << "a command toggles its button";
    Send(0x0AE8);
    EXPECT_EQ(Buttons(), 0x80u);
    // Six dark frames are no command; the count starts over.
    for (int i = 0; i < 6; i++) Frame(0);
    Send(0x0FA8);
    EXPECT_EQ(Buttons(), 0x82u);
    // A frame in more than one colour restarts the sequence.
    for (int i = 0; i < 7; i++) Frame((0x0FA8 >> i) & 1);
    std::memset(MemoryMap::bgPalette, 0x30, 16);
    MemoryMap::bgPalette[5] = 0x0F;
    pad->PollHost();
    // The top byte of the sync field counts the bits received so far, the next one holds the
    // buttons, and the low half collects the bits. The mixed frame has put the count back from 7
    // to 0.
    EXPECT_EQ(pad->device->GetSyncField(0) >> 24, 0);
    Send(0x0FA8);
    EXPECT_EQ(Buttons(), 0x80u);
    // Green of 16 is no flash.
    std::memset(MemoryMap::bgPalette, 0x2A, 16);
    pad->PollHost();
    // The dim frame still counts as one received bit, a 0: count 1, buttons 0x80 and nothing
    // collected.
    EXPECT_EQ(pad->device->GetSyncField(0), int32_t(0x80 << 16 | 1 << 24));
}

TEST_F(ExpadTest, SyncWordsRoundTripAndNoPositionIsKept) {
    // For pointer devices X is the lowest byte, Y the next, and the top bit means there is no
    // position: 0x0001EF80 is X 128, Y 239 with a button bit above. Devices without a sync field
    // are listed with 0, so they must neither add bits nor fail.
    struct Case {
        int type;
        uint32_t word;
    } cases[] = {
        {kExpZapper, 0x00001234},          {kExpZapper, 0x0001EFFF},
        {kExpZapper, 0x80000000},          {kExpPaddle, 0x000000A0},
        {kExpPaddle, 0x000100FF},          {kExpPaddle, 0x80000000},
        {kExpSpaceShadowGun, 0x0003F00F},  {kExpSpaceShadowGun, 0x80000000},
        {kExpOekakidsTablet, 0x0001EF80},  {kExpOekakidsTablet, 0x80000000},
        {kExpVsZapper, 0x00015A5A},        {kExpVsZapper, 0x80000000},
        {kExpCrazyClimber, 0x000000A5},    {kExpToprider, 0xB1180CE8},
        {kExpFamilyTrainerA, 0x00000ABC},  {kExpFamilyTrainerB, 0x00000FFF},
        {kExpExcitingBoxing, 0x000000C3},  {kExpMahjang, 0x00FEDCBA},
        {kExpHyperShot, 0},                {kExpKeyboard, 0},
        {kExpTurboFile, 0},                {kExpVsUnisystem, 0},
        {kExpGyromite, 0},                 {kExpSuporKeyboard, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + ": " + std::to_string(c.word));
        Connect(c.type);
        pad->SetExpansionSyncWord(c.word);
        EXPECT_EQ(pad->GetExpansionSyncWord(), c.word);
        if (c.type == kExpZapper || c.type == kExpSpaceShadowGun || c.type == kExpVsZapper ||
            c.type == kExpOekakidsTablet || c.type == kExpPaddle) {
            // With the top bit set, the machine and the renderer must both end at -1, so an old
            // aim cannot stay behind in either of them.
            const bool none = c.word & 0x80000000u;
            const int x = none ? -1 : int(c.word & 0xFF), y = none ? -1 : int(c.word >> 8 & 0xFF);
            EXPECT_EQ(nes.zapperX, x);
            EXPECT_EQ(nes.zapperY, y);
            EXPECT_EQ(renderer.aimX, x);
            EXPECT_EQ(renderer.aimY, y);
        }
    }
    // Gyromite's field, read and written whole.
    Connect(kExpGyromite);
    pad->device->SetSyncField(0, 0x05A50015);
    EXPECT_EQ(pad->device->GetSyncField(0), 0x05A50015);
}

// Words from movies and peers are kept within each field's range before the
// devices shift or index with them.
TEST_F(ExpadTest, SyncValuesAreKeptInRange) {
    Connect(kExpGyromite);
    // A count above 12 cannot belong to a 13-bit sequence in progress, so count and collected bits
    // are both dropped while the buttons 0xA5 stay. The next value has a count of 12, which is
    // allowed, and its bits are cut to 12.
    pad->device->SetSyncField(0, int32_t(0xFFA5FFFF));  // count 255
    EXPECT_EQ(pad->device->GetSyncField(0), int32_t(0x00A50000));
    pad->device->SetSyncField(0, int32_t(0x0C00FFFF));  // count 12: buffer of 12 bits
    EXPECT_EQ(pad->device->GetSyncField(0), int32_t(0x0C000FFF));
    std::memset(MemoryMap::bgPalette, 0x0F, 16);
    pad->PollHost();  // the 13th bit: no command matches, the sequence ends
    EXPECT_EQ(pad->device->GetSyncField(0), int32_t(0));

    Connect(kExpToprider);
    // Steering and both pedals stop at 24, or 0x18, and the top byte is kept as it came. In the
    // other direction -128 becomes -24, which is stored as 0xE8.
    pad->SetExpansionSyncWord(0xFF7F7F7F);  // steering 127, brake and throttle 127
    EXPECT_EQ(pad->GetExpansionSyncWord(), 0xFF181818u);
    pad->SetExpansionSyncWord(0x00000080);  // steering -128
    EXPECT_EQ(pad->GetExpansionSyncWord(), 0x000000E8u);

    Connect(kExpFamilyTrainerA);
    // The mat has 12 keys, so 12 bits survive. The Mahjang field below keeps three whole bytes,
    // although 21 keys are bound.
    pad->SetExpansionSyncWord(0xFFFFFFFF);
    EXPECT_EQ(pad->GetExpansionSyncWord(), 0x00000FFFu);
    Connect(kExpMahjang);
    pad->SetExpansionSyncWord(0xFFFFFFFF);
    EXPECT_EQ(pad->GetExpansionSyncWord(), 0x00FFFFFFu);
}

}  // namespace
