// Per-game machine options, stored per game in "GameOption.ini" in the
// program folder.
#pragma once
#include <cstdint>

struct GameOptions {
  // The machine's own values for the loaded game, put here by the NES
  // constructor before it loads the options.
  int32_t defaultRenderMethod;
  int32_t defaultIrqType;
  int32_t defaultFrameIrq;
  int32_t defaultVideoMode;
  // The values in force (loaded from the file, edited by the options dialog).
  int32_t renderMethod;
  int32_t irqType;
  int32_t frameIrq;
  int32_t videoMode;  // 0 NTSC, 1 PAL

  // Each leaves "GameOption.ini" as the current profile file.
  // Section "%08X" of the game CRC: current = stored value, or the default.
  static void Load(uint32_t gameCrc);
  // Section "%08X%08X" (game id, maker id); VideoMode is not stored for disks
  // and is left as it is.
  static void LoadDisk(uint32_t gameId, uint32_t makerId);
  // Writes "Title" and the current values, the file whole: false when it
  // could not be written (it is then as it was).
  static bool Save(const char* title, uint32_t gameCrc);
  static bool SaveDisk(const char* title, uint32_t gameId, uint32_t makerId);
};

// The one process-wide record the operations above work on.
extern GameOptions gameOptions;
