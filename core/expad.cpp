/*
 * Creates expansion devices from a constant table of makers and gives the device classes shared
 * helpers. The helpers read console state through nes, or host keys through the global config.
 * Devices such as the mahjong controller call ExpansionKeyBits from PollHost and keep the result
 * for later port accesses.
 */
#include "core/expad.h"

#include "base/config.h"
#include "core/expad_devices.h"
#include "core/nes.h"
#include "core/zapper_link.h"

namespace {

struct DeviceRow {
    int type;
    EXPAD* (*make)(NES*);
};
// Searched by type, not indexed, so row order is free and the unused number 17 needs no filler.
constexpr DeviceRow kDevices[] = {
    {kExpPaddle, NewPaddle},
    {kExpHyperShot, NewHyperShot},
    {kExpZapper, NewZapper},
    {kExpKeyboard, NewFamilyKeyboard},
    {kExpCrazyClimber, NewCrazyClimber},
    {kExpToprider, NewToprider},
    {kExpSpaceShadowGun, NewSpaceShadowGun},
    {kExpFamilyTrainerA, [](NES* n) { return NewFamilyTrainer(n, false); }},
    {kExpFamilyTrainerB, [](NES* n) { return NewFamilyTrainer(n, true); }},
    {kExpExcitingBoxing, NewExcitingBoxing},
    {kExpMahjang, NewMahjang},
    {kExpOekakidsTablet, NewOekakidsTablet},
    {kExpTurboFile, NewTurboFile},
    {kExpVsUnisystem, NewVsUnisystem},
    {kExpVsZapper, NewVsZapper},
    {kExpGyromite, NewGyromite},
    {kExpSuporKeyboard, NewSuporKeyboard},
};

// The "VS-Unisystem" key set: coin 1, coin 2, service.
constexpr int kVsCoin1Key = 0;
constexpr int kVsCoin2Key = 1;
constexpr int kVsServiceKey = 2;

}  // namespace

EXPAD* MakeExpansionDevice(NES* owner, int type) {
    for (const DeviceRow& row : kDevices) {
        if (row.type == type) return row.make(owner);
    }
    return nullptr;
}

PAD& EXPAD::Pad() const { return *nes->pad; }

// Brightness is fetched only once the line-hit flag is set; a value equal to the threshold counts.
bool EXPAD::SeesLight(int threshold) const {
    return nes->zapperLineHit && GetZapperLink().GetZapperBrightness() >= threshold;
}

int EXPAD::AimX() const { return nes->zapperX; }
int EXPAD::AimY() const { return nes->zapperY; }

// The table must hold at least count entries. With the Crazy Climber table, keys 0 and 2 give 0x40
// | 0x20 = 0x60.
uint32_t EXPAD::ExpansionKeyBits(int keySet, const uint32_t* bits, int count) {
    uint32_t pressed = 0;
    for (int k = 0; k < count; k++) {
        if (config.IsExpansionKeyDown(keySet, k)) pressed |= bits[k];
    }
    return pressed;
}

uint8_t EXPAD::VsCoinBits() {
    const uint16_t* keys = config.controller.VsUnisystemKeys;
    uint8_t bits = 0;
    if (config.IsKeyDown(kVsCoin1Key, keys)) bits |= 0x20;
    if (config.IsKeyDown(kVsCoin2Key, keys)) bits |= 0x40;
    if (config.IsKeyDown(kVsServiceKey, keys)) bits |= 0x04;
    return bits;
}
