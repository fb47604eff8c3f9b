#include "base/game_options.h"

// The native build has no settings files (the profile functions are
// Windows'): every game runs with the machine's own values, as with a
// missing "GameOption.ini", and saving stores nothing.

void GameOptions::Load(uint32_t) {
  GameOptions& o = gameOptions;
  o.renderMethod = o.defaultRenderMethod;
  o.irqType = o.defaultIrqType;
  o.frameIrq = o.defaultFrameIrq;
  o.videoMode = o.defaultVideoMode;
}

void GameOptions::LoadDisk(uint32_t, uint32_t) {
  GameOptions& o = gameOptions;
  o.renderMethod = o.defaultRenderMethod;
  o.irqType = o.defaultIrqType;
  o.frameIrq = o.defaultFrameIrq;
}

bool GameOptions::Save(const char*, uint32_t) { return true; }

bool GameOptions::SaveDisk(const char*, uint32_t, uint32_t) { return true; }
