#pragma once
// The controller in the console's expansion port (or the VS System's coin
// and DIP inputs). The controller hub owns one device at a time; the devices
// live one per file in core/expad_*.cpp.

#include <cstdint>

class NES;
class PAD;
class SnapshotCopier;

enum ExpansionDeviceType : int {
    kExpNone = 0,
    kExpPaddle = 1,
    kExpHyperShot = 2,
    kExpZapper = 3,
    kExpKeyboard = 4,
    kExpCrazyClimber = 5,
    kExpToprider = 6,
    kExpSpaceShadowGun = 7,
    kExpFamilyTrainerA = 8,
    kExpFamilyTrainerB = 9,
    kExpExcitingBoxing = 10,
    kExpMahjang = 11,
    kExpOekakidsTablet = 12,
    kExpTurboFile = 13,
    kExpVsUnisystem = 14,
    kExpVsZapper = 15,
    kExpGyromite = 16,
    kExpSuporKeyboard = 18,
};

class EXPAD {
public:
    explicit EXPAD(NES* owner) : nes(owner) {}
    virtual ~EXPAD() = default;
    virtual void Reset() {}
    // After the hub latched the pads (falling edge of $4016 bit 0).
    virtual void OnLatch() {}
    virtual uint8_t ReadPort1() { return 0; }
    virtual uint8_t ReadPort2() { return 0; }
    virtual void WritePort1(uint8_t data) {}
    virtual void WritePort2(uint8_t data) {}
    // Once per frame: the host's mouse and keys.
    virtual void PollHost() {}
    // The fields movies and netplay carry (PAD::GetExpansionSyncWord). A
    // value set here may come from a file or a peer: devices keep it within
    // the field's range.
    virtual void SetSyncField(int field, int32_t value) {}
    virtual int32_t GetSyncField(int field) { return 0; }
    // Run-ahead: visits every field of the device (core/snapshot_copier.h).
    // Each device names its own, so none is forgotten by default.
    virtual void CopySnapshot(SnapshotCopier& copier) = 0;

protected:
    PAD& Pad() const;
    // The light gun sees a pixel at least this bright under its aim on the
    // line being drawn.
    bool SeesLight(int threshold) const;
    // The host's aim point (-1 outside the picture).
    int AimX() const;
    int AimY() const;
    // Bits of the pressed keys of an expansion key set (kKeysCrazyClimber ..
    // kKeysMahjang of base/config.h): key k sets bits[k].
    static uint32_t ExpansionKeyBits(int keySet, const uint32_t* bits, int count);
    // The VS System's coin and service inputs: 0x20 coin 1, 0x40 coin 2,
    // 0x04 service.
    static uint8_t VsCoinBits();

    NES* nes;
};

// Creates the device of a type, or null for type 0, 17 and numbers outside
// the list.
EXPAD* MakeExpansionDevice(NES* owner, int type);
