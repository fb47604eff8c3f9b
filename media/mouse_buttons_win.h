#pragma once
// The host's mouse buttons for the pointing controllers: pressed while the
// asynchronous key state of the button is negative.

#include "core/host_mouse.h"

MouseButtons ReadWindowsMouseButtons();
