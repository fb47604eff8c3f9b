/*
 * Turns host input into the bits a game reads at $4016 and $4017. PollHost builds the pad bytes,
 * CopyFrameInput freezes them into the latched copies, and the end of a strobe pulse in Write
 * loads the shift registers from those copies, which Read then empties one bit per access. A sync
 * word therefore has to be set after PollHost and before CopyFrameInput to replace the frame's
 * input. Reset picks an expansion device by game checksum, and that device joins in polling,
 * latching and port access.
 */
#include "core/pad.h"

#include "base/config.h"
#include "core/nes.h"
#include "core/rom.h"
#include "core/zapper_link.h"

namespace {

// Rapid-fire patterns by speed, one entry per frame (1 = pressed).
struct RapidPattern {
    uint8_t length;
    // Entries past length are zero and stay unread, because PollHost wraps its counter at length
    // first.
    uint8_t on[6];
};
constexpr RapidPattern kRapidPatterns[4] = {
    {6, {1, 1, 1, 0, 0, 0}},
    {4, {1, 1, 0, 0}},
    {3, {1, 1, 0}},
    {2, {1, 0}},
};

// Buttons of the controller key sets and the pad bits they set.
struct ButtonBit {
    int button;
    uint8_t bit;
};
constexpr ButtonBit kButtonBits[] = {
    {kPadUp, kPadBitUp},   {kPadDown, kPadBitDown},     {kPadLeft, kPadBitLeft},
    {kPadRight, kPadBitRight}, {kPadA, kPadBitA},       {kPadB, kPadBitB},
    {kPadSelect, kPadBitSelect}, {kPadStart, kPadBitStart},
};

// Games that bring their expansion controller along, looked up in this
// order at every reset.
struct AutoDevice {
    int type;  // -1: the byte-sequence reader, no device
    // Short lists are padded with zeros, which Reset skips; otherwise a checksum of 0 would match
    // the first short row.
    uint32_t crcs[20];
};
constexpr AutoDevice kAutoDevices[] = {
    {kExpZapper, {0x0A866C94, 0x0D3CF705, 0x1388AEB9, 0x163E86C0, 0x242A270C, 0x255B129C,
                  0x389960DB, 0x42D893E4, 0x51D2112F, 0x59E3343F, 0x7B5BD2DE, 0x8963AE6E,
                  0x90CA616D, 0x9EEF47AA, 0xBC1DCE96, 0xC2DB7551, 0xCB275051, 0xF2641AD0,
                  0xFB69C131, 0xFBFC6A6C}},
    {kExpPaddle, {0x35893B67, 0x6267FBD1}},
    {kExpHyperShot, {0xAC98CD70, 0xDB9418E8, 0xFF6621CE}},
    {kExpKeyboard, {0x2D6B7E5A, 0x3AAEED3F, 0x868FCD89, 0xDA03D908, 0xDE34526E, 0xF050B611,
                    0xF9DEF527}},
    {kExpSuporKeyboard, {0x41401C6D, 0x589B6B0D, 0x82F1FB96, 0x8B265862, 0xD5D6EAC4}},
    {kExpCrazyClimber, {0x0B8F8128, 0x2989EAD6, 0xC68363F6}},
    {kExpToprider, {0x20D22251}},
    {kExpSpaceShadowGun, {0x0CD00488}},
    {kExpFamilyTrainerA, {0x2330A5D3, 0x7E704A14, 0x8C8FA83B}},
    {kExpFamilyTrainerB, {0x10BB8F9A, 0x28068B8C, 0x59794F2D, 0x8A5B72C0, 0xAD3DF455, 0xCA26A0F1,
                          0xF8DA2506}},
    {kExpMahjang, {0x7B44FB2A, 0x9FAE4D46}},
    {kExpExcitingBoxing, {0x786148B6}},
    {kExpOekakidsTablet, {0x9D048EA4, 0xC3C0811D}},
    {-1, {0x67898319}},
};

constexpr uint32_t kVsZapperGames[] = {0x17AE56BE, 0xED588F00, 0xFF5135A3};
constexpr uint32_t kGyromiteCrc = 0x21B099F3;

// These types exchange a position and buttons through the expansion sync word; every other type
// goes through HasWordDevice or sends 0.
bool IsPointingDevice(int type) {
    return type == kExpPaddle || type == kExpZapper || type == kExpSpaceShadowGun ||
           type == kExpOekakidsTablet || type == kExpVsZapper;
}

bool HasWordDevice(int type) {
    // The range test relies on the numeric order of the kExp constants: a type numbered between
    // these two also sends its field 0 as the whole word.
    return type == kExpCrazyClimber || type == kExpToprider ||
           (type >= kExpFamilyTrainerA && type <= kExpMahjang);
}

}  // namespace

PAD::PAD(NES* owner) : nes(owner) {}

PAD::~PAD() {
    delete device;
    device = nullptr;
    // The link is not a member, so its mode has to be cleared here explicitly.
    GetZapperLink().SetZapperMode(0, 0);
}

bool PAD::IsVsGame() const { return nes && nes->rom && (nes->rom->header[7] & 0x01); }

int PAD::IsFourPlayer() const {
    return fourPlayerOverride >= 0 ? fourPlayerOverride : config.emulation.FourPlayer;
}

// Later checks override earlier ones: the checksum table, then the VS System choice, then
// Gyromite. If none applies, the device selected before stays.
void PAD::Reset() {
    port1 = port2 = 0;
    strobe = 0;
    byteSequence = 0;
    for (auto& r : rapidCount) r[0] = r[1] = 0;

    if (!nes || !nes->rom) return;
    const uint32_t crc = nes->rom->gameCrc;
    for (const AutoDevice& row : kAutoDevices) {
        bool hit = false;
        for (uint32_t c : row.crcs) {
            if (c != 0 && c == crc) hit = true;
        }
        if (!hit) continue;
        // This row only raises the byteSequence flag and leaves the current device alone.
        if (row.type < 0) {
            byteSequence = 1;
        } else {
            SelectExpansionDevice(row.type);
            if (row.type == kExpSuporKeyboard) nes->SetPalMode(1);
        }
        break;
    }
    if (IsVsGame()) {
        bool zapper = false;
        for (uint32_t c : kVsZapperGames) zapper = zapper || c == crc;
        SelectExpansionDevice(zapper ? kExpVsZapper : kExpVsUnisystem);
    }
    if (crc == kGyromiteCrc) SelectExpansionDevice(kExpGyromite);
}

// The old device and link mode are cleared before the new one is made, so a type for which
// MakeExpansionDevice returns null ends with no device and no light gun, though expansionType
// still records it.
void PAD::SelectExpansionDevice(int type) {
    expansionType = type;
    delete device;
    device = nullptr;
    lightGun = 0;
    ZapperLink& link = GetZapperLink();
    link.SetZapperMode(0, 0);
    device = MakeExpansionDevice(nes, type);
    if (!device) return;
    switch (type) {
    case kExpPaddle:
    case kExpOekakidsTablet:
        link.SetZapperMode(1, 0);
        break;
    case kExpZapper:
    case kExpSpaceShadowGun:
    case kExpVsZapper:
        lightGun = 1;
        link.SetZapperMode(1, 1);
        break;
    default:
        break;
    }
    device->Reset();
}

void PAD::PollHost() {
    for (int i = 0; i < 4; i++) {
        uint8_t bits = 0;
        for (const ButtonBit& b : kButtonBits) {
            if (config.IsPadButtonDown(i, b.button)) bits |= b.bit;
        }
        // Left and right held together cancel out; up and down are passed on as they are.
        if ((bits & (kPadBitLeft | kPadBitRight)) == (kPadBitLeft | kPadBitRight))
            bits &= ~(kPadBitLeft | kPadBitRight);
        for (int r = 0; r < 2; r++) {
            const uint8_t bit = r == 0 ? kPadBitA : kPadBitB;
            uint8_t& counter = rapidCount[i][r];
            if (!config.IsPadButtonDown(i, r == 0 ? kPadRapidA : kPadRapidB)) {
                // Letting go restarts the pattern, so the next press begins on a pressed frame.
                counter = 0;
                continue;
            }
            int speed = config.controller.Rapid[i][r];
            if (speed > 3 || speed < 0) speed = 3;
            const RapidPattern& p = kRapidPatterns[speed];
            // Checked before use because the speed may have changed since the last frame: a
            // counter of 5 from speed 0 would lie outside the two entries of speed 3.
            if (counter >= p.length) counter = 0;
            // The pattern overrides the plain button: with A and rapid A both held, speed 1 still
            // gives two frames on and two off.
            if (p.on[counter]) bits |= bit; else bits &= ~bit;
            counter++;
        }
        pads[i] = bits;
    }
    microphone = config.IsPadButtonDown(1, kPadMicrophone) ? kMicrophoneBit : 0;
    if (device) device->PollHost();

    uint8_t keys = 0;
    for (int k = 0; k < 6; k++) {
        if (config.IsKeyDown(k, config.controller.NsfControllerKeys)) keys |= 1 << k;
    }
    // Opposing keys cancel here in both pairs, bits 2 and 3 and bits 4 and 5.
    if ((keys & 0x0C) == 0x0C) keys &= ~0x0C;
    if ((keys & 0x30) == 0x30) keys &= ~0x30;
    nsfKeys = keys;
}

PadSyncWord PAD::GetSyncWord() const {
    // The casts come before the shifts so that a pad 4 byte of 0x80 or more does not shift into
    // the sign bit of an int.
    return pads[0] | uint32_t(pads[1] | microphone) << 8 | uint32_t(pads[2]) << 16 |
           uint32_t(pads[3]) << 24;
}

void PAD::SetSyncWord(PadSyncWord word) {
    pads[0] = word & 0xFF;
    pads[1] = (word >> 8) & 0xFF;
    // The microphone shares bit 0x04 with pad 2's Select, so this bit of the word sets both.
    microphone = (word >> 8) & kMicrophoneBit;
    pads[2] = (word >> 16) & 0xFF;
    pads[3] = (word >> 24) & 0xFF;
}

ExpansionSyncWord PAD::GetExpansionSyncWord() const {
    if (!device) return 0;
    if (IsPointingDevice(expansionType)) {
        const int32_t x = device->GetSyncField(0), y = device->GetSyncField(1);
        // Bit 31 alone means no position; the buttons are not sent in that case.
        if (x == -1 || y == -1) return 0x80000000u;
        // X goes in bits 0-7, Y in 8-15 and buttons from 16 up: x 0x40, y 0x80 with the trigger
        // held gives 0x18040.
        uint32_t word = (x & 0xFF) | (y & 0xFF) << 8;
        const int32_t buttons = device->GetSyncField(2);
        if (expansionType == kExpSpaceShadowGun) word |= uint32_t(buttons) << 16;
        else if (buttons) word |= 0x10000;
        return word;
    }
    if (HasWordDevice(expansionType)) return static_cast<uint32_t>(device->GetSyncField(0));
    return 0;
}

void PAD::SetExpansionSyncWord(ExpansionSyncWord word) {
    if (!device) return;
    if (IsPointingDevice(expansionType)) {
        int x = -1, y = -1;
        if (!(word & 0x80000000u)) {
            x = word & 0xFF;
            y = (word >> 8) & 0xFF;
        }
        device->SetSyncField(0, x);
        device->SetSyncField(1, y);
        if (nes) {
            // The aim is kept in the device, the NES object and the link, and all three must
            // agree.
            nes->zapperX = x;
            nes->zapperY = y;
        }
        GetZapperLink().SetZapperAim(x, y);
        device->SetSyncField(2, expansionType == kExpSpaceShadowGun ? (word >> 16) & 0xFF
                                                                     : (word >> 16) & 1);
    } else if (HasWordDevice(expansionType)) {
        device->SetSyncField(0, static_cast<int32_t>(word));
    }
}

void PAD::CopyFrameInput() {
    // The game sees only these copies, so polling again does not change what a later strobe loads.
    for (int i = 0; i < 4; i++) latched[i] = pads[i];
    latchedMicrophone = microphone;
}

void PAD::Latch() {
    const uint8_t a1 = latched[0], a2 = latched[1], a3 = latched[2], a4 = latched[3];
    if (IsVsGame()) {
        // In layouts 0-5 Start moves to bit 2 or 3 and Select is dropped. In layout 0, A with
        // Start (0x09) becomes 0x05.
        const uint32_t s1 = (a1 >> 3) & 1, s2 = (a2 >> 3) & 1;
        const uint32_t c1 = a1 & 0xF3, c2 = a2 & 0xF3;
        auto swapSelectStart = [](uint8_t a) -> uint32_t {
            return (a & 0xF3) | ((a & kPadBitSelect) << 1) | ((a & kPadBitStart) >> 1);
        };
        switch (vsLayout) {
        case 0: port1 = c1 + s1 * 4; port2 = c2 + s2 * 4; break;
        case 1: port1 = c2 + s1 * 4; port2 = c1 + s2 * 4; break;
        case 2: port1 = c1 | (s1 * 4 + s2 * 8); port2 = c2; break;
        case 3: port1 = c2 | (s1 * 4 + s2 * 8); port2 = c1; break;
        case 4: port1 = c1 + s1 * 4 + 8; port2 = c2 + s2 * 4 + 8; break;
        case 5: port1 = c2 + s1 * 4 + 8; port2 = c1 + s2 * 4 + 8; break;
        case 6: port1 = swapSelectStart(a1); port2 = swapSelectStart(a2); break;
        default: port1 = port2 = 0; break;
        }
    } else if (IsFourPlayer()) {
        // Each port streams 24 bits: its own pad, the extra pad, then a signature whose set bit
        // arrives on read 20 at $4016 and read 19 at $4017.
        port1 = a1 | uint32_t(a3) << 8 | 0x08u << 16;
        port2 = a2 | uint32_t(a4) << 8 | 0x04u << 16;
    } else {
        port1 = a1;
        port2 = a2;
    }
    // Pads 3 and 4 also appear on bit 1 of the ports, whichever layout was chosen above.
    pad3Reg = a3;
    pad4Reg = a4;
}

void PAD::Write(uint16_t addr, uint8_t data) {
    if (addr == 0x4016) {
        if (data & 1) {
            // Loading waits for the falling edge: a write with bit 0 clear reloads the registers
            // only if strobe was set before.
            strobe = 1;
        } else if (strobe) {
            strobe = 0;
            Latch();
            if (device) device->OnLatch();
        }
        if (device) device->WritePort1(data);
    } else if (addr == 0x4017) {
        if (device) device->WritePort2(data);
    }
}

uint8_t PAD::Read(uint16_t addr) {
    uint8_t value = 0;
    if (addr == 0x4016) {
        value = (port1 & 1) | (pad3Reg & 1) << 1;
        // Zeros shift in from the top, so a two-pad stream reads 0 after its eighth bit.
        port1 >>= 1;
        pad3Reg >>= 1;
        if (!IsVsGame()) value |= latchedMicrophone;
        if (device) value |= device->ReadPort1();
    } else if (addr == 0x4017) {
        value = (port2 & 1) | (pad4Reg & 1) << 1;
        port2 >>= 1;
        pad4Reg >>= 1;
        if (device) value |= device->ReadPort2();
        // The byte-sequence player's bit is added by the bus, which owns
        // the reader's state.
    }
    return value;
}
