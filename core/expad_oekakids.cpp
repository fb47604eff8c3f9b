// The Oekakids tablet: pen position and touch as an 18-bit word, clocked
// out by $4016 writes and read on bits 2-3 of $4017. The pen is the mouse;
// the aim cursor shows while it is above the drawing area.

#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/host_mouse.h"
#include "core/zapper_link.h"
#include "core/snapshot_copier.h"

namespace {

// Row 47 counts as above the drawing area, row 48 as inside it.
constexpr int kDrawingTop = 48;

int ClampAim(int32_t v) { return v < 0 ? -1 : (v > 255 ? 255 : int(v)); }

class OekakidsTablet final : public EXPAD {
public:
    using EXPAD::EXPAD;

    void PollHost() override {
        x = AimX();
        y = AimY();
        button = ReadMouseButtons().left ? 255 : 0;
    }
    void WritePort1(uint8_t data) override {
        GetZapperLink().SetZapperCursor(y < kDrawingTop ? 1 : 0);
        if (!(data & 1)) {
            output = 0;
            // Bit 1 marks the pen as over the drawing area or pressed, bit 0 as pressed; above the
            // area an unpressed pen gives 0 and a pressed one 3.
            const uint32_t touch = y >= kDrawingTop ? (button ? 3 : 2) : (button ? 3 : 0);
            const uint32_t px = x < 0 ? 0 : uint32_t(x * 240 / 256 + 8);
            int py = y < 0 ? 0 : y * 256 / 240 - 12;
            if (py < 0) py = 0;
            // The x value lands in bits 17-10, y in bits 9-2 and touch in bits 1-0. With x = 128,
            // y = 120 and the button down, px = 128, py = 116 and reg = 0x201D3.
            reg = (px << 8 | uint32_t(py)) << 2 | touch;
            return;
        }
        // Only a rising edge of bit 1 shifts, so repeated writes with it high keep the same bit.
        // The first edge moves bit 17 up to bit 18, where it is tested; a 1 is sent as 0 and a 0
        // as 0x08.
        if (!(last & 2) && (data & 2)) reg <<= 1;
        if (data & 2) output = (reg & (1u << 18)) ? 0 : 0x08;
        else output = 0x04;
        last = data;
    }
    uint8_t ReadPort2() override { return output; }
    void SetSyncField(int field, int32_t value) override {
        if (field == 0) x = ClampAim(value);
        if (field == 1) y = ClampAim(value);
        if (field == 2) button = value ? 255 : 0;
    }
    int32_t GetSyncField(int field) override {
        if (field == 0) return x;
        if (field == 1) return y;
        if (field == 2) return button;
        return 0;
    }

    void CopySnapshot(SnapshotCopier& copier) override {
        copier.Object(x);
        copier.Object(y);
        copier.Object(button);
        copier.Object(last);
        copier.Object(output);
        copier.Object(reg);
    }

private:
    int x = 0, y = 0;
    int button = 0;
    uint8_t last = 0;
    uint8_t output = 0;
    uint32_t reg = 0;
};

}  // namespace

EXPAD* NewOekakidsTablet(NES* nes) { return new OekakidsTablet(nes); }
