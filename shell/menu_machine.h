// The loaded machine's fields that the menu rules read, apart from the main
// window so that the mapping is checked without one.
#pragma once

#include "shell/menu_state.h"

class NES;

// Fills the machine's part of the menu state: movie, tune, disk and tape,
// expansion device and TurboFile bank.
void ReadMachineIntoMenuContext(const NES& nes, MenuContext& c);
