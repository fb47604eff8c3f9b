#pragma once
// The controller hub: four pad bytes and the microphone bit read from the
// host once per frame, the serial streams the game reads at $4016/$4017
// (two pads, the four-player adapter or the VS System layouts), and one
// expansion controller.

#include <cstdint>

#include "core/expad.h"

class NES;

// Pad byte bits.
enum PadBit : uint8_t {
    kPadBitA = 0x01,
    kPadBitB = 0x02,
    kPadBitSelect = 0x04,
    kPadBitStart = 0x08,
    kPadBitUp = 0x10,
    kPadBitDown = 0x20,
    kPadBitLeft = 0x40,
    kPadBitRight = 0x80,
};
constexpr uint8_t kMicrophoneBit = 0x04;

// The 32-bit input of one frame: pad 1 in bits 0-7, pad 2 with the
// microphone (0x04) in bits 8-15, pad 3 in 16-23, pad 4 in 24-31.
using PadSyncWord = uint32_t;
using ExpansionSyncWord = uint32_t;

// The hub's own state, in one plain block that a run-ahead snapshot copies
// out and back.
struct PadState {
    // -1 use the "FourPlayer" setting, 0 off, 1 on.
    int fourPlayerOverride = -1;
    // Shift registers, read least significant bit first.
    uint32_t port1 = 0, port2 = 0, pad3Reg = 0, pad4Reg = 0;
    uint8_t pads[4] = {};
    uint8_t microphone = 0;
    uint8_t latched[4] = {};
    uint8_t latchedMicrophone = 0;
    int expansionType = 0;
    uint8_t rapidCount[4][2] = {};
    uint8_t strobe = 0;
    int lightGun = 0;
    int vsLayout = 0;
    int byteSequence = 0;
    uint8_t nsfKeys = 0;
};

class PAD : public PadState {
public:
    explicit PAD(NES* owner);
    virtual ~PAD();

    PAD(const PAD&) = delete;
    PAD& operator=(const PAD&) = delete;

    void Reset();
    void SelectExpansionDevice(int type);
    void PollHost();
    PadSyncWord GetSyncWord() const;
    void SetSyncWord(PadSyncWord word);
    ExpansionSyncWord GetExpansionSyncWord() const;
    void SetExpansionSyncWord(ExpansionSyncWord word);
    void CopyFrameInput();
    void Write(uint16_t addr, uint8_t data);
    uint8_t Read(uint16_t addr);
    int IsFourPlayer() const;

    NES* nes;
    // Owned; run-ahead copies its fields through EXPAD::CopySnapshot.
    EXPAD* device = nullptr;

private:
    void Latch();
    bool IsVsGame() const;
};
