/*
 * Lets the device table name each maker without seeing any device class; forward declarations
 * suffice for the pointers.
 */
#pragma once
// The makers of the expansion devices, one per core/expad_*.cpp file.

class EXPAD;
class NES;

EXPAD* NewPaddle(NES* nes);
EXPAD* NewHyperShot(NES* nes);
EXPAD* NewZapper(NES* nes);
EXPAD* NewFamilyKeyboard(NES* nes);
EXPAD* NewSuporKeyboard(NES* nes);
EXPAD* NewCrazyClimber(NES* nes);
EXPAD* NewToprider(NES* nes);
EXPAD* NewSpaceShadowGun(NES* nes);
// The extra argument doesn't fit the table's function pointer, so lambdas there supply it.
EXPAD* NewFamilyTrainer(NES* nes, bool sideB);
EXPAD* NewExcitingBoxing(NES* nes);
EXPAD* NewMahjang(NES* nes);
EXPAD* NewOekakidsTablet(NES* nes);
EXPAD* NewTurboFile(NES* nes);
EXPAD* NewVsUnisystem(NES* nes);
EXPAD* NewVsZapper(NES* nes);
EXPAD* NewGyromite(NES* nes);
