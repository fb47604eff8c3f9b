// The menu rules: which items are enabled and ticked in which state, the
// items of features not built yet, and the captions of the state slot items.
#include "shell/menu_state.h"

#include <gtest/gtest.h>

#include <string>

#include "base/config.h"
#include "lang/resource_ids.h"
#include "shell/menu_commands.h"

namespace {

// Readies every feature before each test, so a grayed item comes from the state rules and not from
// a feature that is not built. The configuration is global and some tests write to it, hence the
// copy kept here.
class MenuState : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = config;
    for (int f = 0; f < int(Feature::kCount); f++) SetFeatureReadyForTesting(Feature(f), true);
  }
  // Runs after a failed expectation too, so neither changed settings nor forced readiness reach
  // the tests that follow.
  void TearDown() override {
    config = saved_;
    ResetFeatureReadinessForTesting();
  }
  // "on"/"off" for the enabled state ("-" left alone), then "+"/"." for the
  // tick ("" left alone).
  static std::string Show(int id, const MenuContext& c) {
    const MenuItemState s = MenuItemStateFor(id, c);
    // The enabled state and the tick are decided apart, so all combinations can be told from the
    // text: "-+" is a tick on an item whose enabled state is left alone, "off+" an item both
    // grayed and ticked.
    std::string text = s.setEnabled ? (s.enabled ? "on" : "off") : "-";
    if (s.setChecked) text += s.checked ? "+" : ".";
    return text;
  }
  Config saved_;
};

MenuContext NoGame() { return MenuContext(); }

// The plain cartridge game most contexts below start from: one or two fields are changed on top,
// so a differing result points at those fields.
MenuContext Running() {
  MenuContext c;
  c.thread = true;
  c.game = true;
  return c;
}

TEST_F(MenuState, EnableRules) {
  MenuContext net = Running();
  net.net = true;
  MenuContext playing = Running();
  playing.moviePlays = true;
  MenuContext nsf = Running();
  nsf.nsf = true;
  MenuContext disk = Running();
  disk.diskImage = true;
  // Two sides make the item at offset 1 the last one enabled; offset 2, the third side, must be
  // grayed.
  disk.diskSides = 2;
  MenuContext tape = Running();
  tape.tapeRuns = true;
  MenuContext turbo = Running();
  // turboFileBank keeps its default, so bank 0 carries the tick with or without this device; the
  // device only decides whether the bank items are enabled.
  turbo.expansionType = 13;
  MenuContext full = Running();
  full.fullScreen = true;
  // Built without a thread or a game: starting netplay needs the link window, not a running
  // cartridge.
  MenuContext link;
  link.linkWindow = true;
  MenuContext linkGame = Running();
  linkGame.linkWindow = true;
  MenuContext ownRecording = linkGame;
  ownRecording.movieRecords = true;
  // Copied from ownRecording, so movieRecords is still set. The automatic flag alone turns the
  // netplay item from "off" to "on".
  MenuContext autoRecording = ownRecording;
  autoRecording.automaticMovie = true;
  MenuContext kaillera = link;
  kaillera.kailleraRunning = true;
  MenuContext own = Running();
  // State 1 is the program's own netplay game and state 2, below, a Kaillera game; the encryption
  // item tells them apart.
  own.netplayState = 1;
  MenuContext kailleraGame = Running();
  kailleraGame.netplayState = 2;
  MenuContext chat;
  chat.canTypeChat = true;
  chat.chatRouteActive = true;

  struct Case {
    const char* what;
    int id;
    MenuContext context;
    // The expected text in the notation of Show. An item without a tick rule has no second mark,
    // so a tick added by mistake fails as well.
    const char* shown;
  } cases[] = {
      {"open without a game", IDM_OPEN, NoGame(), "on"},
      {"close without a game", IDM_CLOSE, NoGame(), "off"},
      {"close", IDM_CLOSE, Running(), "on"},
      {"reset without a game", IDM_HW_RESET, NoGame(), "off"},
      {"pause", IDM_PAUSE, Running(), "on"},
      {"exit is left alone", IDM_EXIT, NoGame(), "-"},
      {"throttle without a game", IDM_THROTTLE, NoGame(), "off"},
      {"throttle", IDM_THROTTLE, Running(), "on"},
      {"frame skip without a game", IDM_FRAMESKIP_UP, NoGame(), "off"},
      {"one frame without a game", IDM_ONE_FRAME, NoGame(), "off"},
      {"a channel without a game", IDM_CHANNEL_FIRST + 3, NoGame(), "off"},
      {"a channel", IDM_CHANNEL_FIRST + 3, Running(), "on"},
      {"leftclip is left alone", IDM_LEFTCLIP, NoGame(), "-"},
      {"movie play during netplay", IDM_MOVIE_PLAY, net, "off"},
      {"movie play", IDM_MOVIE_PLAY, Running(), "on"},
      {"movie stop without a movie", IDM_MOVIE_STOP, Running(), "off"},
      {"movie stop while one plays", IDM_MOVIE_STOP, playing, "on"},
      {"movie info while one plays", IDM_MOVIE_INFO, playing, "on"},
      {"quick save of a tune", IDM_QUICK_SAVE, nsf, "off"},
      {"quick load", IDM_QUICK_LOAD, Running(), "on"},
      {"eject a cartridge", IDM_DISK_EJECT, Running(), "off"},
      {"eject a disk", IDM_DISK_EJECT, disk, "on"},
      {"side 2 of two", IDM_DISK_SIDE_FIRST + 1, disk, "on"},
      {"side 3 of two", IDM_DISK_SIDE_FIRST + 2, disk, "off"},
      {"tape stop without a tape", IDM_TAPE_STOP, Running(), "off"},
      {"tape stop while it runs", IDM_TAPE_STOP, tape, "on"},
      {"TurboFile bank without one", IDM_TURBOFILE_BANK_FIRST, Running(), "off+"},
      {"TurboFile bank 0", IDM_TURBOFILE_BANK_FIRST, turbo, "on+"},
      {"TurboFile bank 1", IDM_TURBOFILE_BANK_FIRST + 1, turbo, "on."},
      {"zoom in a window", IDM_ZOOM_FIRST + 1, Running(), "on."},
      {"zoom in full screen", IDM_ZOOM_FIRST + 1, full, "off."},
      {"cheat search during netplay", IDM_CHEAT_SEARCH, net, "off"},
      {"game options", IDM_CFG_GAME_OPTION, Running(), "on"},
      {"views without a game", IDM_VIEW_MEMORY, NoGame(), "off"},
      {"snapshot", IDM_SNAPSHOT, Running(), "on"},
      {"netplay without the socket layer", IDM_NETPLAY_START, NoGame(), "off"},
      {"netplay", IDM_NETPLAY_START, link, "on"},
      {"netplay while recording a movie", IDM_NETPLAY_START, ownRecording, "off"},
      {"netplay while an automatic movie records", IDM_NETPLAY_START, autoRecording, "on"},
      {"end netplay without a link", IDM_NETPLAY_END, Running(), "off"},
      {"end netplay", IDM_NETPLAY_END, net, "on"},
      {"chat", IDM_NETPLAY_CHAT, chat, "on"},
      {"kaillera while its client runs", IDM_KAILLERA, kaillera, "off"},
      {"chat window", IDM_CHAT_WINDOW, chat, "on"},
      // Encryption only during an own netplay game, not a Kaillera game.
      {"encryption in an own game", IDM_NETPLAY_ENCRYPTION, own, "on"},
      {"encryption in a Kaillera game", IDM_NETPLAY_ENCRYPTION, kailleraGame, "off"},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(c.id, c.context), c.shown) << c.what;
}

// Ticks come partly from the context and partly from the global configuration. The slot,
// expansion, zoom and filter values are 3, 5, 2 and 4, all different, so a tick taken from the
// wrong one of them lands on another item and fails.
TEST_F(MenuState, Ticks) {
  MenuContext c = Running();
  c.stateSlot = 3;
  c.waveRecording = true;
  c.expansionType = 5;
  // Full screen also grays the zoom items, which is why the chosen zoom shows "off+" below: the
  // tick stays on a grayed item.
  c.fullScreen = true;
  config.general.ScreenZoom = 2;
  config.emulation.AutoIPS = 1;
  config.graphics.FPSDisp = 1;
  // Zero gives the unticked case, next to FPSDisp, which is 1 and ticked.
  config.graphics.TVFrameMode = 0;
  config.graphics.GraphicsFilter = 4;
  struct Case {
    int id;
    const char* shown;
  } cases[] = {
      {IDM_WAVE_RECORD, "on+"},
      {IDM_STATE_SLOT_FIRST + 3, "-+"},
      {IDM_STATE_SLOT_FIRST + 4, "-."},
      {IDM_EXPANSION_FIRST + 5, "on+"},
      {IDM_EXPANSION_FIRST, "on."},
      {IDM_ZOOM_FIRST + 2, "off+"},
      {IDM_AUTO_IPS, "-+"},
      {IDM_FULLSCREEN, "-+"},
      {IDM_FPS_DISP, "-+"},
      {IDM_TVFRAME, "-."},
      {IDM_FILTER_FIRST + 4, "-+"},
      {IDM_FILTER_FIRST, "-."},
      // Not ticked by the rules: left alone.
      {IDM_ASPECT, "-"},
  };
  for (const Case& k : cases) EXPECT_EQ(Show(k.id, c), k.shown) << k.id;
  // Without a game the expansion tick sits on None; the wave tick needs a thread.
  MenuContext none;
  // A type other than 0 is needed here: with 0 the first item would be ticked anyway, and the row
  // could not show that the missing game decides.
  none.expansionType = 5;
  none.waveRecording = true;
  EXPECT_EQ(Show(IDM_EXPANSION_FIRST, none), "off+");
  EXPECT_EQ(Show(IDM_WAVE_RECORD, none), "off.");
}

// The spectator flag counts together with a netplay state. Opening, resetting and loading are
// grayed, while pausing and saving stay enabled.
TEST_F(MenuState, SpectatorsCannotOpenResetOrLoad) {
  MenuContext c = Running();
  c.netplayState = 1;
  c.spectator = true;
  // Both ends of the ten load slots are tried, offsets 0 and 9, so a range cut short at either end
  // shows.
  for (int id : {IDM_OPEN, IDM_HW_RESET, IDM_SW_RESET, IDM_QUICK_LOAD, IDM_STATE_LOAD_FIRST,
                 IDM_STATE_LOAD_FIRST + 9})
    EXPECT_EQ(Show(id, c), "off") << id;
  EXPECT_EQ(Show(IDM_PAUSE, c), "on");
  EXPECT_EQ(Show(IDM_STATE_SAVE_FIRST, c), "on");
  // The spectator flag stays set on purpose: outside a netplay game it must no longer gray the
  // Open item.
  c.netplayState = 0;
  EXPECT_EQ(Show(IDM_OPEN, c), "on");
}

// The thread drops what it is sent while it does not run, and the commands
// that need a game return without one: their items are grayed, not left
// to do nothing.
TEST_F(MenuState, CommandsThatNeedTheThreadAreGrayedWithoutIt) {
  for (int i = 0; i < CommandTableSize(); i++) {
    const CommandRow& row = CommandTable()[i];
    // The row's own game flag is the starting value; the switch only adds rows whose action needs
    // the thread, and its default case leaves the flag's answer standing.
    bool needsThread = (row.patterns & kGameRequired) != 0;
    switch (row.action) {
      case Action::kThreadCommand:
      case Action::kThreadCommandValue:
      case Action::kQuickLoad:
      case Action::kQuickSave:
      case Action::kLoadSlot:
      case Action::kSaveSlot:
      case Action::kFileCommand:
      case Action::kCheatsAll:
      case Action::kView:
        needsThread = true;
        break;
      default:
        break;
    }
    if (!needsThread) continue;
    // A row covers the identifiers from first to last, both included, so every item of a group
    // such as the slots is checked.
    for (int id = row.first; id <= row.last; id++) {
      const MenuItemState s = MenuItemStateFor(id, NoGame());
      // Both parts matter: an item the rules leave alone would keep whatever state the menu had,
      // so being merely not enabled is not enough.
      EXPECT_TRUE(s.setEnabled && !s.enabled) << id;
    }
  }
}

TEST_F(MenuState, ItemsOfFeaturesNotBuiltAreGrayed) {
  // Takes back the readiness SetUp forced on, so the loop meets the features as they are really
  // built.
  ResetFeatureReadinessForTesting();
  // Thread, game, net and link are all present, so an item cannot be gray for want of one of
  // these.
  MenuContext c = Running();
  c.net = true;
  c.linkWindow = true;
  for (int i = 0; i < CommandTableSize(); i++) {
    const CommandRow& row = CommandTable()[i];
    // Once every feature is ready the loop checks nothing, and only the two expectations after it
    // still count.
    if (FeatureReady(row.feature)) continue;
    for (int id = row.first; id <= row.last; id++) {
      const MenuItemState s = MenuItemStateFor(id, c);
      EXPECT_TRUE(s.setEnabled && !s.enabled) << id << " (" << FeatureName(row.feature) << ")";
    }
  }
  // Built commands keep their own rules.
  EXPECT_EQ(Show(IDM_PAUSE, c), "on");
  EXPECT_EQ(Show(IDM_EXIT, c), "-");
}

TEST(MenuCaptions, StateSlotItems) {
  SlotFileTime missing;
  SlotFileTime saved;
  saved.exists = true;
  // Month, day, hour, minute and second have one digit each, so the expected 2026/03/07 09:05:01
  // also proves the padding with zeros.
  saved.year = 2026;
  saved.month = 3;
  saved.day = 7;
  saved.hour = 9;
  saved.minute = 5;
  saved.second = 1;
  const uint16_t altNum1 = 0x8000 | 0x4F;
  struct Case {
    const char* caption;
    bool game;
    // A reference, so the rows use the two file records declared above, which must live as long as
    // the table.
    const SlotFileTime& file;
    uint16_t binding;
    const char* want;
  } cases[] = {
      {"Slot&1", false, saved, altNum1, "Slot&1\tAlt+Num 1"},
      {"Slot&1", true, missing, 0, "Slot&1 not exist"},
      {"Slot&1", true, saved, 0, "Slot&1 2026/03/07 09:05:01"},
      // A caption written before keeps only its first word.
      {"Slot&1 2025/01/01 00:00:00\tAlt+Num 1", true, missing, altNum1,
       "Slot&1 not exist\tAlt+Num 1"},
      {"Slot&1\tF5", false, missing, 0, "Slot&1"},
      {" leading blank", true, saved, altNum1, ""},
      {"", true, saved, 0, ""},
  };
  // The caption is rebuilt from its first word, ended by a blank or a tab. With a game the file's
  // time or "not exist" follows, then a tab and the key text if the binding is not 0. Without a
  // game the file is not mentioned, even when it exists. An empty first word gives an empty
  // caption, key text included.
  for (const Case& c : cases)
    EXPECT_EQ(SlotItemCaption(c.caption, c.game, c.file, c.binding), c.want) << c.caption;
}

TEST(MenuCaptions, KeyTextsAndSlotItems) {
  EXPECT_EQ(CaptionWithKey("&Open...", 0x4018), "&Open...\tCtrl+O");
  // Binding 0 means no key, and then no tab is added either.
  EXPECT_EQ(CaptionWithKey("&Open...", 0), "&Open...");
  for (int first : {IDM_STATE_SLOT_FIRST, IDM_STATE_LOAD_FIRST, IDM_STATE_SAVE_FIRST}) {
    EXPECT_TRUE(IsStateSlotItem(first + 9));
    EXPECT_EQ(StateSlotOfItem(first + 7), 7);
    // Each group holds ten items, offsets 0 to 9. The identifier right after a group must not
    // count as a slot, so no other slot group may begin there.
    EXPECT_FALSE(IsStateSlotItem(first + 10));
  }
  EXPECT_FALSE(IsStateSlotItem(IDM_QUICK_LOAD));
}

}  // namespace
