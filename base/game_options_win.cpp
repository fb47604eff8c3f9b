/*
 * Moves the options record to and from one profile section per game. Each public call first makes
 * the file current, then builds the section name and hands it to a shared helper, with a flag that
 * keeps the video mode out of disk sections. Loading falls back on the machine defaults in the
 * record, so they must be set beforehand. Saving brackets its writes in one update, whose end
 * gives the result.
 */
#include <string>

#include "base/game_options.h"
#include "base/game_options_section.h"
#include "base/profile.h"

namespace {

const char kFile[] = "GameOption.ini";

void LoadSection(const std::string& section, bool withVideoMode) {
  GameOptions& o = gameOptions;
  const char* s = section.c_str();
  // Only methods 0-4 exist: another number (an edited file) would run frames
  // of the wrong length, so the game's own method stands instead.
  const int method = Profile::GetInt(s, "RenderMethod", o.defaultRenderMethod);
  // With a default of 2, a stored 4 is kept, while 5 or -1 gives 2.
  o.renderMethod = method >= 0 && method <= 4 ? method : o.defaultRenderMethod;
  o.irqType = Profile::GetInt(s, "IRQtype", o.defaultIrqType);
  o.frameIrq = Profile::GetInt(s, "FrameIRQ", o.defaultFrameIrq);
  if (withVideoMode) o.videoMode = Profile::GetInt(s, "VideoMode", o.defaultVideoMode);
}

void SaveSection(const std::string& section, const char* title, bool withVideoMode) {
  const GameOptions& o = gameOptions;
  const char* s = section.c_str();
  // A null title is stored as an empty one.
  Profile::WriteString(s, "Title", title ? title : "");
  Profile::WriteInt(s, "RenderMethod", o.renderMethod);
  Profile::WriteInt(s, "IRQtype", o.irqType);
  Profile::WriteInt(s, "FrameIRQ", o.frameIrq);
  if (withVideoMode) Profile::WriteInt(s, "VideoMode", o.videoMode);
}

}  // namespace

void GameOptions::Load(uint32_t gameCrc) {
  Profile::SetFile(kFile);
  LoadSection(GameOptionsSection(gameCrc), true);
}

void GameOptions::LoadDisk(uint32_t gameId, uint32_t makerId) {
  Profile::SetFile(kFile);
  LoadSection(GameOptionsDiskSection(gameId, makerId), false);
}

bool GameOptions::Save(const char* title, uint32_t gameCrc) {
  Profile::SetFile(kFile);
  Profile::BeginUpdate();
  SaveSection(GameOptionsSection(gameCrc), title, true);
  return Profile::EndUpdate();
}

bool GameOptions::SaveDisk(const char* title, uint32_t gameId, uint32_t makerId) {
  Profile::SetFile(kFile);
  Profile::BeginUpdate();
  SaveSection(GameOptionsDiskSection(gameId, makerId), title, false);
  return Profile::EndUpdate();
}
