// The HyperShot: two pairs of run and jump buttons, taken from the A and B
// buttons of pads 1 and 2 at the strobe and read on bits 1-4 of $4017.

#include "core/expad.h"
#include "core/expad_devices.h"
#include "core/pad.h"
#include "core/snapshot_copier.h"

namespace {

class HyperShot final : public EXPAD {
public:
    using EXPAD::EXPAD;

    void Reset() override { value = 0; }
    void OnLatch() override {
        value = uint8_t((Pad().port1 & 3) * 2 | (Pad().port2 & 3) * 8);
    }
    uint8_t ReadPort2() override { return value; }

    void CopySnapshot(SnapshotCopier& copier) override {
        copier.Object(value);
    }

private:
    uint8_t value = 0;
};

}  // namespace

EXPAD* NewHyperShot(NES* nes) { return new HyperShot(nes); }
