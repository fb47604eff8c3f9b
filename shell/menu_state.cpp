/*
 * Works out from a table how a menu item should look. MenuItemStateFor handles a spectator's
 * barred items first, then takes the first table rule whose range holds the identifier and
 * evaluates its enable and tick kinds separately, and last grays whatever CommandAvailable
 * refuses. Nearly everything comes from the MenuContext passed in, but the zoom, IPS, FPS, TV
 * frame and filter ticks read the global config. The slot helpers are a separate path: they map an
 * item to its slot and rebuild its caption from the caption's first word.
 */
#include "shell/menu_state.h"

#include <cstdio>

#include "base/config.h"
#include "lang/resource_ids.h"
#include "media/key_names.h"
#include "shell/menu_commands.h"

namespace {

// The conditions for enabling an item. kUnchanged makes MenuItemStateFor leave the enabled state
// alone, while kAlways actively enables the item. The kinds marked "with a game" fall back to the
// thread test alone when no machine is loaded.
enum class Enable : uint8_t {
  kUnchanged,
  kAlways,
  kThread,
  kNetplayStart,  // link window, no netplay, no movie of the player's own
  kNet,
  kNetOrChat,
  kThreadNotNet,
  kMovieOrThread,  // with a game: a movie runs
  kThreadNotNsf,   // with a game: not a tune
  kDiskSide,       // with a game: a disk image with that side
  kTapeOrThread,   // with a game: the tape runs
  kTurboFile,      // the TurboFile is the expansion controller
  kWindowed,
  kKaillera,
  kChatRoute,
  kOwnNetplay,
};

// What an item's tick follows. kUnchanged leaves the tick alone; every other kind sets or clears
// it explicitly, so in a group of choices the previously ticked item loses its tick.
enum class Tick : uint8_t {
  kUnchanged,
  kWaveRecording,
  kStateSlot,
  kExpansion,
  kTurboFileBank,
  kZoom,
  kAutoIps,
  kFullScreen,
  kFpsDisp,
  kTvFrameMode,
  kFilter,
};

// Both ends of the identifier range are inclusive, so a single item has first equal to last.
struct MenuRule {
  uint16_t first;
  uint16_t last;
  Enable enable;
  Tick tick;
};

// FindRule takes the first match, so where ranges overlap the earlier row hides the later one
// completely, both its enable and its tick part. A range also covers every identifier between its
// ends, so a new command numbered inside one inherits that rule.
constexpr MenuRule kMenuRules[] = {
    {IDM_OPEN, IDM_OPEN, Enable::kAlways, Tick::kUnchanged},
    {IDM_CLOSE, IDM_CLOSE, Enable::kThread, Tick::kUnchanged},
    {IDM_ROM_INFO, IDM_ROM_INFO, Enable::kThread, Tick::kUnchanged},
    {IDM_WAVE_RECORD, IDM_WAVE_RECORD, Enable::kThread, Tick::kWaveRecording},
    {IDM_NETPLAY_START, IDM_NETPLAY_START, Enable::kNetplayStart, Tick::kUnchanged},
    {IDM_NETPLAY_END, IDM_NETPLAY_END, Enable::kNet, Tick::kUnchanged},
    {IDM_NETPLAY_CHAT, IDM_NETPLAY_CHAT, Enable::kNetOrChat, Tick::kUnchanged},
    {IDM_MOVIE_RECORD, IDM_MOVIE_PLAY, Enable::kThreadNotNet, Tick::kUnchanged},
    {IDM_MOVIE_STOP, IDM_MOVIE_INFO, Enable::kMovieOrThread, Tick::kUnchanged},
    {IDM_AVI_CONVERT, IDM_AVI_CONVERT, Enable::kAlways, Tick::kUnchanged},
    {IDM_HW_RESET, IDM_PAUSE, Enable::kThread, Tick::kUnchanged},
    // Throttle, frame skip, one frame and the channel flags belong to the
    // emulation thread: without a game there is nothing for them to act on.
    {IDM_THROTTLE, IDM_THROTTLE, Enable::kThread, Tick::kUnchanged},
    {IDM_FRAMESKIP_AUTO, IDM_FRAMESKIP_DOWN, Enable::kThread, Tick::kUnchanged},
    {IDM_ONE_FRAME, IDM_ONE_FRAME, Enable::kThread, Tick::kUnchanged},
    {IDM_CHANNEL_FIRST, IDM_CHANNEL_FIRST + 15, Enable::kThread, Tick::kUnchanged},
    {IDM_QUICK_LOAD, IDM_QUICK_SAVE, Enable::kThreadNotNsf, Tick::kUnchanged},
    {IDM_STATE_SLOT_FIRST, IDM_STATE_SLOT_FIRST + 9, Enable::kUnchanged, Tick::kStateSlot},
    {IDM_DISK_EJECT, IDM_DISK_SIDE_FIRST + 7, Enable::kDiskSide, Tick::kUnchanged},
    {IDM_EXPANSION_FIRST, IDM_EXPANSION_FIRST + 15, Enable::kThread, Tick::kExpansion},
    {IDM_STATE_LOAD_FIRST, IDM_STATE_LOAD_FIRST + 9, Enable::kThread, Tick::kUnchanged},
    {IDM_STATE_SAVE_FIRST, IDM_STATE_SAVE_FIRST + 9, Enable::kThread, Tick::kUnchanged},
    {IDM_TAPE_PLAY, IDM_TAPE_RECORD, Enable::kThreadNotNet, Tick::kUnchanged},
    {IDM_TAPE_STOP, IDM_TAPE_STOP, Enable::kTapeOrThread, Tick::kUnchanged},
    {IDM_BARCODE, IDM_BARCODE, Enable::kThreadNotNet, Tick::kUnchanged},
    {IDM_VS_DIP_SWITCH, IDM_VS_DIP_SWITCH, Enable::kThreadNotNet, Tick::kUnchanged},
    {IDM_TURBOFILE_BANK_FIRST, IDM_TURBOFILE_BANK_FIRST + 3, Enable::kTurboFile,
     Tick::kTurboFileBank},
    {IDM_CFG_GAME_OPTION, IDM_CFG_GAME_OPTION, Enable::kThreadNotNet, Tick::kUnchanged},
    {IDM_ZOOM_FIRST, IDM_ZOOM_FIRST + 3, Enable::kWindowed, Tick::kZoom},
    {IDM_CHEAT_SEARCH, IDM_CHEAT_DISABLE_ALL, Enable::kThreadNotNet, Tick::kUnchanged},
    {IDM_AUTO_IPS, IDM_AUTO_IPS, Enable::kUnchanged, Tick::kAutoIps},
    {IDM_VIEW_PATTERN, IDM_VIEW_PALETTE, Enable::kThread, Tick::kUnchanged},
    {IDM_VIEW_MEMORY, IDM_VIEW_MEMORY + 1, Enable::kThread, Tick::kUnchanged},
    {IDM_KAILLERA, IDM_KAILLERA, Enable::kKaillera, Tick::kUnchanged},
    {IDM_CHAT_WINDOW, IDM_CHAT_WINDOW, Enable::kChatRoute, Tick::kUnchanged},
    {IDM_NETPLAY_ENCRYPTION, IDM_NETPLAY_ENCRYPTION, Enable::kOwnNetplay, Tick::kUnchanged},
    {IDM_FULLSCREEN, IDM_FULLSCREEN, Enable::kUnchanged, Tick::kFullScreen},
    {IDM_FPS_DISP, IDM_FPS_DISP, Enable::kUnchanged, Tick::kFpsDisp},
    {IDM_TVFRAME, IDM_TVFRAME, Enable::kUnchanged, Tick::kTvFrameMode},
    {IDM_SNAPSHOT, IDM_SNAPSHOT, Enable::kThread, Tick::kUnchanged},
    {IDM_FILTER_FIRST, IDM_FILTER_FIRST + kFilterCount - 1, Enable::kUnchanged, Tick::kFilter},
};

// Null means the table does not know the identifier; the caller then leaves the item alone unless
// its command is unavailable.
const MenuRule* FindRule(int id) {
  for (const MenuRule& rule : kMenuRules)
    if (id >= rule.first && id <= rule.last) return &rule;
  return nullptr;
}

// The items a netplay spectator may not use: opening, resets, loading.
bool SpectatorBarred(int id) {
  return id == IDM_OPEN || id == IDM_HW_RESET || id == IDM_SW_RESET || id == IDM_QUICK_LOAD ||
         (id >= IDM_STATE_LOAD_FIRST && id <= IDM_STATE_LOAD_FIRST + 9);
}

constexpr int kTurboFileType = 13;

bool Enabled(Enable rule, int id, const MenuContext& c) {
  switch (rule) {
    case Enable::kUnchanged:
    case Enable::kAlways:
      return true;
    case Enable::kThread:
      return c.thread;
    // Movies matter only while a thread exists. Playback blocks netplay even when the movie is
    // automatic; recording blocks it only when it is not automatic.
    case Enable::kNetplayStart:
      return c.linkWindow && !c.net &&
             (!c.thread || (!c.moviePlays && !(c.movieRecords && !c.automaticMovie)));
    case Enable::kNet:
      return c.net;
    case Enable::kNetOrChat:
      return c.net || c.canTypeChat;
    case Enable::kThreadNotNet:
      return c.thread && !c.net;
    case Enable::kMovieOrThread:
      return c.game ? (c.moviePlays || c.movieRecords) : c.thread;
    case Enable::kThreadNotNsf:
      return c.game ? (c.thread && !c.nsf) : c.thread;
    // The distance from IDM_DISK_EJECT is the number of sides needed. Eject itself is at distance
    // 0 and needs only a disk image with some side; with diskSides at 2, the item at distance 2 is
    // enabled and the one at distance 3 is grayed.
    case Enable::kDiskSide:
      return c.game ? (c.thread && c.diskImage && !c.nsf && c.diskSides != 0 &&
                       c.diskSides >= id - IDM_DISK_EJECT)
                    : c.thread;
    case Enable::kTapeOrThread:
      return c.game ? c.tapeRuns : c.thread;
    // Unlike the other machine rules this has no fallback without a game: thread, game and
    // matching expansion device are all required.
    case Enable::kTurboFile:
      return c.thread && c.game && c.expansionType == kTurboFileType;
    case Enable::kWindowed:
      return !c.fullScreen;
    case Enable::kKaillera:
      return c.linkWindow && !c.net && !c.kailleraRunning;
    case Enable::kChatRoute:
      return c.chatRouteActive;
    // Kaillera play is state 2, so this stays grayed there as well as with no netplay.
    case Enable::kOwnNetplay:
      return c.netplayState == 1;
  }
  return true;
}

bool Ticked(Tick rule, int id, const MenuContext& c) {
  switch (rule) {
    case Tick::kUnchanged:
      return false;
    case Tick::kWaveRecording:
      return c.thread && c.waveRecording;
    // Choice items compare their own identifier with first plus the current value: with stateSlot
    // 3 only IDM_STATE_SLOT_FIRST + 3 is ticked. A value outside the range simply ticks nothing.
    case Tick::kStateSlot:
      return id == IDM_STATE_SLOT_FIRST + c.stateSlot;
    // Without a game the expansion type counts as 0, so the first item carries the tick whatever
    // the context still holds.
    case Tick::kExpansion:
      return id == IDM_EXPANSION_FIRST + (c.game ? c.expansionType : 0);
    case Tick::kTurboFileBank:
      return id == IDM_TURBOFILE_BANK_FIRST + c.turboFileBank;
    case Tick::kZoom:
      return id == IDM_ZOOM_FIRST + config.general.ScreenZoom;
    case Tick::kAutoIps:
      return config.emulation.AutoIPS != 0;
    case Tick::kFullScreen:
      return c.fullScreen;
    case Tick::kFpsDisp:
      return config.graphics.FPSDisp != 0;
    case Tick::kTvFrameMode:
      return config.graphics.TVFrameMode != 0;
    case Tick::kFilter:
      return id == IDM_FILTER_FIRST + config.graphics.GraphicsFilter;
  }
  return false;
}

}  // namespace

MenuItemState MenuItemStateFor(int id, const MenuContext& context) {
  MenuItemState state;
  // The early return grays the item, since enabled starts as false, and keeps the table from
  // enabling it again. The tick is left untouched. The spectator flag alone is not enough: a
  // netplay game must be running too.
  if (context.netplayState != 0 && context.spectator && SpectatorBarred(id)) {
    state.setEnabled = true;
    return state;
  }
  if (const MenuRule* rule = FindRule(id)) {
    if (rule->enable != Enable::kUnchanged) {
      state.setEnabled = true;
      state.enabled = Enabled(rule->enable, id, context);
    }
    if (rule->tick != Tick::kUnchanged) {
      state.setChecked = true;
      state.checked = Ticked(rule->tick, id, context);
    }
  }
  // Comes last so that it overrides an enabling rule; a tick set above is kept.
  if (!CommandAvailable(id)) {
    state.setEnabled = true;
    state.enabled = false;
  }
  return state;
}

bool IsStateSlotItem(int id) {
  return (id >= IDM_STATE_SLOT_FIRST && id < IDM_STATE_SLOT_FIRST + kStateSlots) ||
         (id >= IDM_STATE_LOAD_FIRST && id < IDM_STATE_LOAD_FIRST + kStateSlots) ||
         (id >= IDM_STATE_SAVE_FIRST && id < IDM_STATE_SAVE_FIRST + kStateSlots);
}

// An identifier outside the three ranges also gives 0, which is a real slot, so ask
// IsStateSlotItem first.
int StateSlotOfItem(int id) {
  for (int first : {IDM_STATE_SLOT_FIRST, IDM_STATE_LOAD_FIRST, IDM_STATE_SAVE_FIRST})
    if (id >= first && id < first + kStateSlots) return id - first;
  return 0;
}

// The key text is appended without looking for an earlier one, so a caption that already has a tab
// and key would get a second.
std::string CaptionWithKey(const std::string& caption, uint16_t binding) {
  if (binding == 0) return caption;
  return caption + "\t" + ShortcutKeyToText(binding);
}

// Cutting back to the first word drops the time and key added last time, so the function can be
// run on its own output: "Slot3 not exist" becomes "Slot3" before the new time is added. A caption
// starting with a blank or tab has an empty first word.
std::string SlotItemCaption(const std::string& caption, bool gameRuns, const SlotFileTime& file,
                            uint16_t binding) {
  const std::string word = caption.substr(0, caption.find_first_of(" \t"));
  if (word.empty()) return std::string();
  std::string text = word;
  if (gameRuns) {
    if (file.exists) {
      // With a four-digit year the text takes 20 characters plus the NUL; snprintf cuts anything
      // longer than the buffer.
      char time[48];
      std::snprintf(time, sizeof time, " %04d/%02d/%02d %02d:%02d:%02d", file.year, file.month,
                    file.day, file.hour, file.minute, file.second);
      text += time;
    } else {
      text += " not exist";
    }
  }
  return CaptionWithKey(text, binding);
}
