#include "core/host_mouse.h"

// The native build runs headless: no mouse, no button ever down.
MouseButtons ReadHostMouseButtons() { return {}; }
