// The Famicom keyboard: nine rows of two columns selected by $4016 writes,
// read on bits 1-4 of $4017 (a pressed key reads 0). Page Down locks kana,
// Page Up unlocks it.

#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/expad_keyboard.h"
#include "core/snapshot_copier.h"

namespace {

// Host scan codes by key name.
constexpr MatrixKey K(uint8_t code, uint8_t alternate = 0) { return {code, alternate}; }

constexpr int kRows = 9;  // rows 1-9; row 0 and row 10 have no keys
constexpr MatrixRow kKeys[kRows] = {
    // column 1: 0x02, 0x04, 0x08, 0x10        column 0: 0x02, 0x04, 0x08, 0x10
    {{K(0x42), K(0x1C), K(0x1A), K(0x1B)}, {K(0x58), K(0x36), K(0x2B, 0x7D), K(0xCF)}},  // F8 Enter [ ]  F12 RShift \ End
    {{K(0x41), K(0x91), K(0x92), K(0x27)}, {K(0x93), K(0x35), K(0x0C), K(0x90)}},        // F7 @ : ;  _ / - ^
    {{K(0x40), K(0x18), K(0x26), K(0x25)}, {K(0x34), K(0x33), K(0x19), K(0x0B)}},        // F6 O L K  . , P 0
    {{K(0x3F), K(0x17), K(0x16), K(0x24)}, {K(0x32), K(0x31), K(0x0A), K(0x09)}},        // F5 I U J  M N 9 8
    {{K(0x3E), K(0x15), K(0x22), K(0x23)}, {K(0x30), K(0x2F), K(0x08), K(0x07)}},        // F4 Y G H  B V 7 6
    {{K(0x3D), K(0x14), K(0x13), K(0x20)}, {K(0x21), K(0x2E), K(0x06), K(0x05)}},        // F3 T R D  F C 5 4
    {{K(0x3C), K(0x11), K(0x1F), K(0x1E)}, {K(0x2D), K(0x2C), K(0x12), K(0x04)}},        // F2 W S A  X Z E 3
    {{K(0x3B), K(0x01), K(0x10), K(0x1D, 0x9D)}, {K(0x2A), kKanaLockKey, K(0x02), K(0x03)}},  // F1 ESC Q Ctrl  LShift kana 1 2
    {{K(0xC7), K(0xC8), K(0xCD), K(0xCB)}, {K(0xD0), K(0x39), K(0xD3), K(0xD2)}},        // Home Up Right Left  Down Space Del Ins
};

constexpr uint8_t kPageUp = 0xC9;
constexpr uint8_t kPageDown = 0xD1;
constexpr int kLastRow = 10;

class FamilyKeyboard final : public EXPAD {
public:
    using EXPAD::EXPAD;

    void Reset() override {
        row = 0;
        column = 0;
        kanaLock = false;
    }
    void WritePort1(uint8_t data) override {
        switch (data) {
        case 5:
            row = 0;
            column = 0;
            break;
        case 4:
            row = row >= kLastRow ? 0 : row + 1;
            column ^= 1;
            break;
        case 6:
            column ^= 1;
            break;
        default:
            row = 0;
            break;
        }
    }
    uint8_t ReadPort2() override {
        const InputState& input = GetInputTable();
        if (input.IsDown(kPageDown)) kanaLock = true;
        if (input.IsDown(kPageUp)) kanaLock = false;
        if (row == 0) return 0;
        if (row > kRows) return 0x1E;
        const MatrixRow& keys = kKeys[row - 1];
        return uint8_t(0x1E & ~PressedMatrixBits(column ? keys.column1 : keys.column0, kanaLock));
    }

    void CopySnapshot(SnapshotCopier& copier) override {
        copier.Object(row);
        copier.Object(column);
        copier.Object(kanaLock);
    }

private:
    int row = 0;     // 0-10
    int column = 0;  // 0 or 1
    bool kanaLock = false;
};

}  // namespace

EXPAD* NewFamilyKeyboard(NES* nes) { return new FamilyKeyboard(nes); }
