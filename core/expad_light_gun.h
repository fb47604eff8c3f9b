#pragma once
// What the three light guns share: the aim point and the mouse buttons (bit 0
// left, bit 1 right), carried in sync fields 0 (X), 1 (Y) and 2 (buttons).

#include "core/expad.h"
#include "core/host_mouse.h"
#include "core/snapshot_copier.h"

class LightGun : public EXPAD {
public:
    using EXPAD::EXPAD;

    void PollHost() override {
        x = AimX();
        y = AimY();
        const MouseButtons m = ReadMouseButtons();
        buttons = (m.left ? 1 : 0) | (m.right ? 2 : 0);
    }
    void SetSyncField(int field, int32_t value) override {
        if (field == 0) x = value;
        if (field == 1) y = value;
        if (field == 2) buttons = value & 3;
    }
    int32_t GetSyncField(int field) override {
        if (field == 0) return x;
        if (field == 1) return y;
        if (field == 2) return buttons;
        return 0;
    }
    void CopySnapshot(SnapshotCopier& copier) override {
        copier.Object(x);
        copier.Object(y);
        copier.Object(buttons);
    }

protected:
    int x = 0, y = 0;
    int buttons = 0;
};
