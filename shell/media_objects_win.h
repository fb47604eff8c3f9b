// The process-wide DirectX objects the main window creates its devices on:
// the renderer, the input object and the sound object.
#pragma once

#include "media/ddraw_win.h"
#include "media/dinput_win.h"
#include "media/dsound_win.h"
#include "media/wave_writer.h"

extern CDirectInput directInput;
extern CDirectSound directSound;
// The WAV recorder the emulation thread feeds while it records.
extern WaveWriter waveWriter;

// Releases the renderer, sound and input devices (start-up failures and
// shutdown), in that order.
void ReleaseMediaObjects();
