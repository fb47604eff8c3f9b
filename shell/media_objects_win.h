// The process-wide DirectX objects the main window creates its devices on:
// the renderer, the input object and the sound object.
#pragma once

#include "media/ddraw_win.h"
#include "media/dinput_win.h"
#include "media/dsound_win.h"

extern CDirectInput directInput;
extern CDirectSound directSound;

// Releases the renderer, sound and input devices (start-up failures and
// shutdown), in that order.
void ReleaseMediaObjects();
