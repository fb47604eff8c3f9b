#pragma once
// The controller in the console's expansion port (or the VS System's coin
// and DIP inputs). The controller hub owns one device at a time.

#include <cstdint>

class NES;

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
    virtual void PollHost() {}
    virtual void SetSyncField(int field, int32_t value) {}
    virtual int32_t GetSyncField(int field) { return 0; }

protected:
    NES* nes;
};

// Creates the device of a type, or null for type 0, 17, numbers outside the
// list, and devices this build does not have.
EXPAD* MakeExpansionDevice(NES* owner, int type);
