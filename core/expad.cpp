#include "core/expad.h"

// The expansion controllers themselves are not part of this build yet: every
// type selects no device, and the ports read only the pads.
EXPAD* MakeExpansionDevice(NES*, int) { return nullptr; }
