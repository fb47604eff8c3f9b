// The Supor keyboard (a PC-style keyboard for the Famicom's educational
// clones): thirteen rows of two columns selected by $4016 writes, read as a
// whole byte on $4017 (a pressed key clears its bit).

#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/expad_keyboard.h"
#include "core/snapshot_copier.h"

namespace {

constexpr MatrixKey K(uint8_t code, uint8_t alternate = 0) { return {code, alternate}; }

constexpr int kRows = 13;      // rows 1-13
constexpr int kBlankRow = 10;  // reads 0xFF in column 1, 0xFD in column 0
constexpr MatrixRow kKeys[kRows] = {
    // column 1: 0x02, 0x04, 0x08, 0x10        column 0: 0x02, 0x04, 0x08, 0x10
    {{K(0x05), K(0x22), K(0x21), K(0x2E)}, {K(0x3C), K(0x12), K(0x06), K(0x2F)}},  // 4 G F C  F2 E 5 V
    {{K(0x03), K(0x20), K(0x1F), K(0xCF)}, {K(0x3B), K(0x11), K(0x04), K(0x2D)}},  // 2 D S End  F1 W 3 X
    {{K(0xD2), K(0x0E), K(0xD1), K(0xCD)}, {K(0x42), K(0xC9), K(0xD3), K(0xC7)}},  // Ins BS PgDn Right  F8 PgUp Del Home
    {{K(0x0A), K(0x17), K(0x26), K(0x33)}, {K(0x3F), K(0x18), K(0x0B), K(0x34)}},  // 9 I L ,  F5 O 0 .
    {{K(0x1B), K(0x1C), K(0xC8), K(0xCB)}, {K(0x41), K(0x1A), K(0x2B), K(0xD0)}},  // ] Enter Up Left  F7 [ \ Down
    {{K(0x10), K(0x3A), K(0x2C), K(0x0F)}, {K(0x01), K(0x1E), K(0x02), K(0x1D)}},  // Q Caps Z Tab  Esc A 1 LCtrl
    {{K(0x08), K(0x15), K(0x25), K(0x32)}, {K(0x3E), K(0x16), K(0x09), K(0x24)}},  // 7 Y K M  F4 U 8 J
    {{K(0x0C), K(0x27), K(0x28), K(0x35)}, {K(0x40), K(0x19), K(0x0D), K(0x36, 0x2A)}},  // - ; ' /  F6 P = Shift
    {{K(0x14), K(0x23), K(0x31), K(0x39)}, {K(0x3D), K(0x13), K(0x07), K(0x30)}},  // T H N Space  F3 R 6 B
    {{}, {}},                                                                      // row 10
    {{K(0x38), K(0x4B), K(0x47), K(0x57)}, {K(0x58), K(0x4F), K(0x50), K(0x48)}},  // LAlt Num4 Num7 F11  F12 Num1 Num2 Num8
    {{K(0x4A), K(0x4E), K(0x37), K(0x49)}, {K(0x44), K(0x4C), K(0xB5), K(0x45)}},  // Num- Num+ * Num9  F10 Num5 Num/ NumLock
    {{K(0x29), K(0x4D), K(0xC5), K(0x39)}, {K(0x43), K(0x51), K(0x53), K(0x52)}},  // ` Num6 Pause Space  F9 Num3 Num. Num0
};

class SuporKeyboard final : public EXPAD {
public:
    using EXPAD::EXPAD;

    void Reset() override {
        row = 0;
        column = 0;
    }
    void WritePort1(uint8_t data) override {
        switch (data) {
        case 4:
            row = row + 1 > kRows ? 0 : row + 1;
            column ^= 1;
            break;
        case 5:
            row = 0;
            column = 0;
            break;
        case 6:
            column ^= 1;
            break;
        default:
            break;
        }
    }
    uint8_t ReadPort2() override {
        if (row == kBlankRow) return column ? 0xFF : 0xFD;
        if (row < 1 || row > kRows) return 0xFF;
        const MatrixRow& keys = kKeys[row - 1];
        return uint8_t(0xFF & ~PressedMatrixBits(column ? keys.column1 : keys.column0, false));
    }

    void CopySnapshot(SnapshotCopier& copier) override {
        copier.Object(row);
        copier.Object(column);
    }

private:
    int row = 0;  // 0-13
    int column = 0;
};

}  // namespace

EXPAD* NewSuporKeyboard(NES* nes) { return new SuporKeyboard(nes); }
