#include "shell/media_objects_win.h"

// Built during static initialisation, after the renderer; each takes a COM
// reference that its destruction gives back.
CDirectInput directInput;
CDirectSound directSound;
// Its destruction closes a recording still open.
WaveWriter waveWriter;

void ReleaseMediaObjects() {
  directDraw.ReleaseDirectDraw();
  directSound.Release();
  directInput.Release();
}
