// The command dispatch against a host that records what it is asked to do:
// every identifier of the table, the patterns' conditions (no game, netplay
// active, full screen with the menu bar detached), the state slot files, the
// file dialog rules and the features that are not built yet.
#include "shell/menu_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/app_paths.h"
#include "base/config.h"
#include "base/messages.h"
#include "lang/resource_ids.h"
#include "tests/core/test_images.h"

namespace {

// Codes whose pointer argument is a text (message, path), and codes that
// carry a value there.
bool TextCode(int code) {
  // The trace prints the pointer of these codes as a quoted string, so it is read up to its
  // terminating zero. A code that carries a number must not be listed here, or that number would
  // be read as an address.
  static const std::set<int> codes = {4, 18, 19, 24, 25, 26, 28, 30, 31, 33};
  return codes.count(code) != 0;
}
// These codes print the pointer word even when it is zero: the first disk item gives "cmd 20 value
// 0", where a null test alone would leave just "cmd 20".
bool ValueCode(int code) {
  static const std::set<int> codes = {5, 20, 21, 22, 34};
  return codes.count(code) != 0;
}

// Answers the commands from its public fields and adds one entry to the trace for each request.
// The plain state queries, such as ThreadExists or StateSlot, leave no entry, so an expected trace
// lists actions, questions and probes but not how often the state was looked at.
class RecordingHost : public CommandHost {
 public:
  // The state the commands see.
  bool thread = true;
  // False also empties RomFolder and RomBaseName, so a command that builds a file name without a
  // machine gets no folder and no name.
  bool machine = true;
  bool net = false;
  bool fullScreen = false;
  bool detached = false;
  bool waveRecording = false;
  // SetStateSlot writes this, so a changed slot lasts into the next command unless the test sets
  // it back.
  int slot = 0;
  std::string romFolder = "/roms/";
  std::string romBase = "game";
  // The answers.
  bool fileChosen = true;
  // Differs from every suggested name, so a trace shows whether the command used the file that was
  // picked or the one it proposed.
  std::string chosenFile = "/picked/file.ext";
  bool yes = true;
  // The tests use 0 for a file that may be loaded at once, -1 for one that is missing or
  // unreadable, and a message number such as 34 for one that needs a question first.
  int stateProbe = 0;
  int movieProbe = 0;

  std::vector<std::string> trace;

  bool ThreadExists() override { return thread; }
  bool HasMachine() override { return machine; }
  bool NetplayActive() override { return net; }
  bool FullScreen() override { return fullScreen; }
  bool MenuBarDetached() override { return detached; }
  bool WaveRecording() override { return waveRecording; }
  int StateSlot() override { return slot; }
  void SetStateSlot(int s) override {
    slot = s;
    Add("slot " + std::to_string(s));
  }
  std::string RomFolder() override { return machine ? romFolder : ""; }
  std::string RomBaseName() override { return machine ? romBase : ""; }

  void Pause() override { Add("pause"); }
  void Resume() override { Add("resume"); }
  // Builds entries such as cmd 19 "/roms/game.st0" int 0: the code, then the pointer in the form
  // its code calls for, then the integer.
  void SendCommand(int code, const void* pointer, int integer) override {
    std::string e = "cmd " + std::to_string(code);
    if (TextCode(code)) {
      // A null text gets its own word, because a std::string must not be built from a null
      // pointer.
      e += pointer ? " \"" + std::string(static_cast<const char*>(pointer)) + "\"" : " null";
    } else if (ValueCode(code) || pointer != nullptr) {
      // Going through intptr_t turns the word back into the number it carries. A real address sent
      // with a code outside both lists also lands here and shows up as a number that no
      // expectation holds.
      e += " value " + std::to_string(reinterpret_cast<intptr_t>(pointer));
    }
    // -1 counts as no integer and is left out, so a trace cannot tell an explicit -1 from an
    // omitted argument.
    if (integer != -1) e += " int " + std::to_string(integer);
    Add(e);
  }
  void SetDialogModeIfFullscreen(int on) override { Add("dialog-mode " + std::to_string(on)); }
  void ApplyWindowZoom() override { Add("zoom window"); }
  void CopyToRenderer(Toggle t) override { Add(std::string("renderer ") + ToggleKey(t)); }
  void SetRendererFilter(int f) override { Add("renderer filter " + std::to_string(f)); }
  // Returns at once, so the entries that follow "dialog" in a trace are what the command does
  // after the dialog has closed.
  int RunDialog(DialogId id) override {
    Add("dialog " + std::to_string(int(id)));
    return 1;
  }
  void ShowToolWindow(ToolId id) override { Add("tool " + std::to_string(int(id))); }
  void ShowView(ToolId id) override { Add("view " + std::to_string(int(id))); }
  void SetMessageFilter(bool on) override { Add(on ? "filter on" : "filter off"); }
  bool AskFile(const FileDialogSpec& spec, const std::string& folder, const std::string& name,
               std::string* file) override {
    // Folder and name are recorded as the command passed them, which is how the tests see the
    // folder settings and the suggested file name.
    Add("ask " + std::string(spec.extension) + " in " + folder + " as " + name);
    // A cancelled dialog leaves *file as it was, so a command has to go by the return value and
    // not by the string.
    if (fileChosen) *file = chosenFile;
    return fileChosen;
  }
  bool AskYesNo(int message) override {
    Add("ask message " + std::to_string(message));
    return yes;
  }
  void ShowErrorMessage(int message) override { Add("error " + std::to_string(message)); }
  int ProbeStateFile(const std::string& file) override {
    // Probes are recorded as well, so a trace proves that a file was examined before its command
    // was sent.
    Add("probe state " + file);
    return stateProbe;
  }
  int ProbeMovieFile(const std::string& file) override {
    Add("probe movie " + file);
    return movieProbe;
  }
  void EnableAllCheats(bool enable) override { Add(enable ? "cheats on" : "cheats off"); }
  void LoadGenieFile(const std::string& file) override { Add("genie " + file); }
  void RunSpecial(Special s, int index) override {
    Add("special " + std::to_string(int(s)) + " " + std::to_string(index));
  }

 private:
  void Add(const std::string& e) { trace.push_back(e); }
};

// An empty list gives an empty string, so "" in an expectation means that nothing was asked of the
// host.
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& e : v) s += (s.empty() ? "" : " | ") + e;
  return s;
}

// Gives each test a new host and default settings. Within one test both carry over from one Run to
// the next.
class MenuCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The commands read and write the global config, so it is saved here and put back in TearDown;
    // otherwise flipped settings would leak into later tests.
    saved_ = config;
    config = Config();
    // The ROM's own folders for every kind of file unless a test says otherwise.
    config.path.SavePathUse = config.path.StatePathUse = config.path.MoviePathUse = 0;
    config.path.WavePathUse = config.path.CheatPathUse = 0;
    // On by default, so that a state or movie of another game leads to a question; the probe tests
    // switch it off row by row.
    config.emulation.CrcCheck = 1;
    // Marking every feature ready lets the tests reach all commands whatever the default readiness
    // is. TearDown resets it, since it is kept outside the fixture.
    for (int f = 0; f < int(Feature::kCount); f++) SetFeatureReadyForTesting(Feature(f), true);
  }
  void TearDown() override {
    config = saved_;
    ResetFeatureReadinessForTesting();
  }
  // Only the trace is cleared here. The slot, the answers and the settings stay, which the toggle
  // test relies on when it runs the same command twice.
  std::string Run(int identifier) {
    host.trace.clear();
    DispatchCommand(identifier, host);
    return Join(host.trace);
  }

  RecordingHost host;
  Config saved_;
};

// Where every identifier goes with a game running in a window. "%d" stands
// for the identifier's index in its range.
struct Expectation {
  // Both ends belong to the range; a single command has the same identifier in both.
  int first;
  int last;
  // An empty trace marks a command that only changes a setting. That is not the same as having no
  // row, and EveryTableRowHasItsExpectation keeps the two apart.
  const char* trace;
};

// Ranges must not overlap, because the lookup stops at the first match. The expansion items take
// two rows, as IDM_EXPANSION_FIRST + 6 is no command. The second row counts from 0 again, so its
// "%d+7" turns IDM_EXPANSION_FIRST + 7 into 0 + 7 = 7, the item's own number.
const Expectation kExpected[] = {
    {IDM_OPEN, IDM_OPEN, "special 0 0"},
    {IDM_CLOSE, IDM_CLOSE, "special 1 0"},
    {IDM_EXIT, IDM_EXIT, "special 2 0"},
    {IDM_LAUNCHER, IDM_LAUNCHER, "tool 0"},
    {IDM_ROM_INFO, IDM_ROM_INFO, "dialog 0"},
    {IDM_WAVE_RECORD, IDM_WAVE_RECORD,
     "ask wav in /roms/ as game.wav | cmd 28 \"/picked/file.ext\""},
    {IDM_ABOUT, IDM_ABOUT, "dialog 1"},
    {IDM_HELP, IDM_HELP, "special 3 0"},
    {IDM_NETPLAY_START, IDM_NETPLAY_START, "special 8 0"},
    {IDM_NETPLAY_END, IDM_NETPLAY_END, "special 9 0"},
    {IDM_NETPLAY_CHAT, IDM_NETPLAY_CHAT, "special 10 0"},
    {IDM_MOVIE_RECORD, IDM_MOVIE_RECORD,
     "pause | ask qmv in /roms/ as game.qmv | cmd 25 \"/picked/file.ext\" | resume"},
    {IDM_MOVIE_APPEND, IDM_MOVIE_APPEND,
     "pause | ask qmv in /roms/ as game.qmv | probe movie /picked/file.ext | "
     "cmd 26 \"/picked/file.ext\" | resume"},
    {IDM_MOVIE_PLAY, IDM_MOVIE_PLAY,
     "pause | ask qmv in /roms/ as game.qmv | probe movie /picked/file.ext | "
     "cmd 24 \"/picked/file.ext\" | resume"},
    {IDM_MOVIE_STOP, IDM_MOVIE_STOP, "cmd 27"},
    {IDM_MOVIE_INFO, IDM_MOVIE_INFO, "dialog 2"},
    {IDM_AVI_CONVERT, IDM_AVI_CONVERT, "special 7 0"},
    {IDM_HW_RESET, IDM_HW_RESET, "cmd 12"},
    {IDM_SW_RESET, IDM_SW_RESET, "cmd 13"},
    {IDM_PAUSE, IDM_PAUSE, "cmd 6"},
    {IDM_QUICK_LOAD, IDM_QUICK_LOAD,
     "probe state /roms/game.st0 | cmd 18 \"/roms/game.st0\" int 0"},
    {IDM_QUICK_SAVE, IDM_QUICK_SAVE, "cmd 19 \"/roms/game.st0\" int 0"},
    {IDM_STATE_SLOT_FIRST, IDM_STATE_SLOT_FIRST + 9, "slot %d | cmd 4 \"State Slot #%d\""},
    {IDM_DISK_EJECT, IDM_DISK_SIDE_FIRST + 7, "cmd 20 value %d"},
    {IDM_EXPANSION_FIRST, IDM_EXPANSION_FIRST + 5, "cmd 21 value %d"},
    {IDM_EXPANSION_FIRST + 7, IDM_EXPANSION_FIRST + 15, "cmd 21 value %d+7"},
    {IDM_STATE_LOAD_FIRST, IDM_STATE_LOAD_FIRST + 9,
     "probe state /roms/game.st%d | cmd 18 \"/roms/game.st%d\" int %d"},
    {IDM_STATE_SAVE_FIRST, IDM_STATE_SAVE_FIRST + 9, "cmd 19 \"/roms/game.st%d\" int %d"},
    {IDM_TAPE_PLAY, IDM_TAPE_PLAY,
     "pause | ask qtp in /roms/ as game.qtp | cmd 30 \"/picked/file.ext\" | resume"},
    {IDM_TAPE_RECORD, IDM_TAPE_RECORD,
     "pause | ask qtp in /roms/ as game.qtp | cmd 31 \"/picked/file.ext\" | resume"},
    {IDM_TAPE_STOP, IDM_TAPE_STOP, "cmd 32"},
    {IDM_BARCODE, IDM_BARCODE, "tool 1"},
    {IDM_VS_DIP_SWITCH, IDM_VS_DIP_SWITCH, "pause | cmd 17 | dialog 3 | resume"},
    {IDM_TURBOFILE_BANK_FIRST, IDM_TURBOFILE_BANK_FIRST + 3, "cmd 34 value %d"},
    {IDM_CFG_EMULATOR, IDM_CFG_EMULATOR, "pause | cmd 17 | dialog 4 | resume"},
    {IDM_CFG_GRAPHICS, IDM_CFG_GRAPHICS, "dialog 5"},
    {IDM_CFG_SOUND, IDM_CFG_SOUND, "dialog 6"},
    {IDM_CFG_CONTROLLER, IDM_CFG_CONTROLLER, "filter on | dialog 7 | filter off"},
    {IDM_CFG_SHORTCUT, IDM_CFG_SHORTCUT, "filter on | dialog 8 | filter off"},
    {IDM_CFG_FOLDER, IDM_CFG_FOLDER, "dialog 9"},
    {IDM_CFG_LANGUAGE, IDM_CFG_LANGUAGE, "dialog 10"},
    {IDM_CFG_MOVIE, IDM_CFG_MOVIE, "dialog 11"},
    {IDM_CFG_GAME_OPTION, IDM_CFG_GAME_OPTION, "pause | cmd 17 | dialog 12 | resume"},
    {IDM_CFG_JOY_AXIS, IDM_CFG_JOY_AXIS, "dialog 13"},
    {IDM_PALETTE_EDIT, IDM_PALETTE_EDIT, "tool 2"},
    {IDM_ZOOM_FIRST, IDM_ZOOM_FIRST + 3, "zoom window | cmd 4 \"Screen Zoom *%d+1\""},
    {IDM_CHANNEL_FIRST, IDM_CHANNEL_FIRST + 13, "cmd 22 value %d"},
    {IDM_RECENT_FILE_FIRST, IDM_RECENT_FILE_FIRST + 9, "special 4 %d"},
    {IDM_RECENT_FOLDER_FIRST, IDM_RECENT_FOLDER_FIRST + 9, "special 5 %d"},
    {IDM_CHEAT_SEARCH, IDM_CHEAT_SEARCH, "tool 3"},
    {IDM_CHEAT_LIST, IDM_CHEAT_LIST, "pause | cmd 17 | dialog 14 | resume"},
    {IDM_GENIE_FILE, IDM_GENIE_FILE,
     "pause | ask gen in /roms/ as game.gen | cmd 17 | genie /picked/file.ext | resume"},
    {IDM_CHEAT_ENABLE_ALL, IDM_CHEAT_ENABLE_ALL, "pause | cmd 17 | cheats on | resume"},
    {IDM_CHEAT_DISABLE_ALL, IDM_CHEAT_DISABLE_ALL, "pause | cmd 17 | cheats off | resume"},
    {IDM_AUTO_IPS, IDM_AUTO_IPS, ""},  // a setting only
    {IDM_VIEW_PATTERN, IDM_VIEW_PATTERN, "view 4"},
    {IDM_VIEW_NAMETABLE, IDM_VIEW_NAMETABLE, "view 5"},
    {IDM_VIEW_PALETTE, IDM_VIEW_PALETTE, "view 6"},
    {IDM_VIEW_MEMORY, IDM_VIEW_MEMORY, "view 7"},
    {IDM_AUTO_MOVIE_CHAT, IDM_AUTO_MOVIE_CHAT, "pause | dialog 15 | cmd 17 | resume"},
    {IDM_KAILLERA, IDM_KAILLERA, "special 11 0"},
    {IDM_CHAT_WINDOW, IDM_CHAT_WINDOW, "special 12 0"},
    {IDM_MATTERBRIDGE, IDM_MATTERBRIDGE, "special 13 0"},
    {IDM_NETPLAY_ENCRYPTION, IDM_NETPLAY_ENCRYPTION, "special 14 0"},
    {IDM_STATE_NEXT, IDM_STATE_NEXT, "slot 1 | cmd 4 \"State Slot #1\""},
    {IDM_STATE_PREV, IDM_STATE_PREV, "slot 9 | cmd 4 \"State Slot #9\""},
    {IDM_THROTTLE, IDM_THROTTLE, "cmd 8"},
    {IDM_FULLSCREEN, IDM_FULLSCREEN, "special 6 0"},
    {IDM_FPS_DISP, IDM_FPS_DISP, ""},
    {IDM_ASPECT, IDM_ASPECT, "pause | renderer Aspect | zoom window | resume"},
    {IDM_TVFRAME, IDM_TVFRAME, "pause | renderer TVFrameMode | resume"},
    {IDM_SCANLINE, IDM_SCANLINE, "pause | renderer ScanlineMode | resume"},
    {IDM_ALLLINE, IDM_ALLLINE, "pause | renderer AllLine | zoom window | resume"},
    {IDM_SPRITEMAX, IDM_SPRITEMAX, ""},
    {IDM_SYNCDRAW, IDM_SYNCDRAW, "pause | renderer SyncDraw | resume"},
    {IDM_MAXZOOM, IDM_MAXZOOM, "pause | renderer MaxZoom | resume"},
    {IDM_SNAPSHOT, IDM_SNAPSHOT, "cmd 23"},
    {IDM_FRAMESKIP_AUTO, IDM_FRAMESKIP_AUTO, "cmd 9"},
    {IDM_FRAMESKIP_UP, IDM_FRAMESKIP_UP, "cmd 10"},
    {IDM_FRAMESKIP_DOWN, IDM_FRAMESKIP_DOWN, "cmd 11"},
    {IDM_LEFTCLIP, IDM_LEFTCLIP, ""},
    {IDM_ONE_FRAME, IDM_ONE_FRAME, "cmd 7"},
    {IDM_FILTER_FIRST, IDM_FILTER_FIRST + 6,
     "cmd 4 \"%filter\" | pause | renderer filter %d | resume"},
};

// Fills in "%d" (the index), "%d+k" and "%filter" for one identifier.
std::string Expand(const char* pattern, int index) {
  // With index 2, "cmd 21 value %d+7" becomes "cmd 21 value 9" and "Screen Zoom *%d+1" becomes
  // "Screen Zoom *3". Everything else is copied one character at a time.
  std::string out;
  for (const char* p = pattern; *p;) {
    // Searching backwards from position 0 can match only at the start, so this is true just where
    // the placeholder begins at p.
    if (std::string(p).rfind("%filter", 0) == 0) {
      out += FilterMessage(index);
      // The length of "%filter"; it has to change together with the placeholder.
      p += 7;
    } else if (p[0] == '%' && p[1] == 'd') {
      p += 2;
      int add = 0;
      if (*p == '+') {
        // atoi stops at the first character that is no digit, so the quote after "%d+1" does no
        // harm. It does not move p, which is why the loop below steps over the same digits.
        add = std::atoi(p + 1);
        p++;
        while (*p >= '0' && *p <= '9') p++;
      }
      out += std::to_string(index + add);
    } else {
      out += *p++;
    }
  }
  return out;
}

// Returns null for an identifier that must do nothing, which the callers treat as an expectation
// of its own.
const Expectation* ExpectationFor(int identifier) {
  for (const Expectation& e : kExpected)
    if (identifier >= e.first && identifier <= e.last) return &e;
  return nullptr;
}

TEST_F(MenuCommands, EveryIdentifierGoesWhereItBelongs) {
  // Walks every number from 32768 to 38911 and not just the named commands, so a table range that
  // is one too long shows up as an unexpected trace.
  for (int id = 32768; id < 38912; id++) {
    // The slot items store their number in the host. Without this reset, the quick load, quick
    // save and next or previous slot rows, which are written for slot 0, would depend on the
    // identifiers run before them.
    host.slot = 0;
    const Expectation* e = ExpectationFor(id);
    const std::string trace = Run(id);
    if (e == nullptr) {
      EXPECT_EQ(trace, "") << "identifier " << id << " is no command";
      continue;
    }
    // The index counts from the start of the row: IDM_STATE_SAVE_FIRST + 3 gives 3, so both the
    // file ending .st3 and the integer 3 are expected.
    EXPECT_EQ(trace, Expand(e->trace, id - e->first)) << "identifier " << id;
  }
}

TEST_F(MenuCommands, EveryTableRowHasItsExpectation) {
  // The expectation list above is written from the command list, not from
  // the table: a row it misses (or a range that differs) shows here.
  for (int i = 0; i < CommandTableSize(); i++) {
    const CommandRow& row = CommandTable()[i];
    for (int id = row.first; id <= row.last; id++) {
      // A kNothing row leaves an empty trace, just like an unknown identifier, so it must have no
      // entry in the expectation list.
      if (row.action == Action::kNothing) {
        EXPECT_EQ(ExpectationFor(id), nullptr) << id;
      } else {
        // This catches what the sweep above cannot: if IDM_AUTO_IPS were missing from the list,
        // its empty trace would still pass there as "no command".
        EXPECT_NE(ExpectationFor(id), nullptr) << id;
      }
    }
  }
}

TEST_F(MenuCommands, SettingsFlipAndReachTheRenderer) {
  struct Case {
    int id;
    // Points into the global config, so the loop can preset the setting and read back what the
    // command made of it.
    int32_t* value;
  } cases[] = {
      {IDM_FPS_DISP, &config.graphics.FPSDisp},      {IDM_SPRITEMAX, &config.graphics.SpriteMax},
      {IDM_LEFTCLIP, &config.graphics.LeftClip},     {IDM_ASPECT, &config.graphics.Aspect},
      {IDM_ALLLINE, &config.graphics.AllLine},       {IDM_TVFRAME, &config.graphics.TVFrameMode},
      {IDM_SCANLINE, &config.graphics.ScanlineMode}, {IDM_SYNCDRAW, &config.graphics.SyncDraw},
      {IDM_MAXZOOM, &config.graphics.MaxZoom},       {IDM_AUTO_IPS, &config.emulation.AutoIPS},
  };
  for (const Case& c : cases) {
    *c.value = 0;
    Run(c.id);
    EXPECT_EQ(*c.value, 1) << c.id;
    Run(c.id);
    EXPECT_EQ(*c.value, 0) << c.id;
    // A hand-edited value other than 0 or 1 counts as on.
    *c.value = 7;
    // Here 7 must become 0. Computing 1 - 7 = -6 or 7 ^ 1 = 6 would pass the 0 and 1 checks above
    // but fail this one, so the flip has to test for zero.
    Run(c.id);
    EXPECT_EQ(*c.value, 0) << c.id;
  }
  // The renderer has the new value when it copies: the flip comes first.
  for (int filter = 0; filter < kFilterCount; filter++) {
    // A filter item stores its index instead of flipping a value, so choosing the same filter
    // again would leave it selected.
    Run(IDM_FILTER_FIRST + filter);
    EXPECT_EQ(config.graphics.GraphicsFilter, filter);
  }
  // In full screen the window keeps its size.
  host.fullScreen = true;
  // In a window the same command has "zoom window" before the resume; here that step must be
  // missing while the renderer still gets the new value.
  EXPECT_EQ(Run(IDM_ASPECT), "pause | renderer Aspect | resume");
}

// The traces also fix how the steps nest. Where a command pauses, dialog mode starts after the
// pause and ends before the resume; where it filters messages, the filter is switched on and off
// inside dialog mode. Undoing them in another order fails the comparison.
TEST_F(MenuCommands, PatternConditions) {
  struct Case {
    const char* what;
    int id;
    // A row with thread and machine both false stands for no game. The wave row with only the
    // thread true shows that this command needs both.
    bool thread, machine, net, detached;
    const char* trace;
  } cases[] = {
      // N: nothing while netplay is active.
      {"N barcode", IDM_BARCODE, true, true, true, false, ""},
      {"N DIP switches", IDM_VS_DIP_SWITCH, true, true, true, false, ""},
      {"N emulator settings", IDM_CFG_EMULATOR, true, true, true, false, ""},
      {"N sound settings", IDM_CFG_SOUND, true, true, true, false, ""},
      {"N game options", IDM_CFG_GAME_OPTION, true, true, true, false, ""},
      {"N cheat search", IDM_CHEAT_SEARCH, true, true, true, false, ""},
      {"N cheat list", IDM_CHEAT_LIST, true, true, true, false, ""},
      {"N genie", IDM_GENIE_FILE, true, true, true, false, ""},
      {"N cheats on", IDM_CHEAT_ENABLE_ALL, true, true, true, false, ""},
      {"N auto movie chat", IDM_AUTO_MOVIE_CHAT, true, true, true, false, ""},
      // Not N: the thread decides about link-busy commands itself.
      {"reset while net", IDM_HW_RESET, true, true, true, false, "cmd 12"},
      {"graphics while net", IDM_CFG_GRAPHICS, false, false, true, false, "dialog 5"},
      // G: a thread with a machine.
      {"G rom info", IDM_ROM_INFO, false, false, false, false, ""},
      {"G movie info", IDM_MOVIE_INFO, false, false, false, false, ""},
      {"G barcode", IDM_BARCODE, false, false, false, false, ""},
      {"G cheat list", IDM_CHEAT_LIST, false, false, false, false, ""},
      {"G cheats off", IDM_CHEAT_DISABLE_ALL, false, false, false, false, ""},
      {"G view", IDM_VIEW_MEMORY, false, false, false, false, ""},
      {"G genie", IDM_GENIE_FILE, false, false, false, false, ""},
      // No game needed.
      {"launcher", IDM_LAUNCHER, false, false, false, false, "tool 0"},
      {"palette editor", IDM_PALETTE_EDIT, false, false, false, false, "tool 2"},
      {"about", IDM_ABOUT, false, false, false, false, "dialog 1"},
      {"emulator settings", IDM_CFG_EMULATOR, false, false, false, false,
       "pause | cmd 17 | dialog 4 | resume"},
      // File commands need a thread (the wave one a machine too).
      {"movie without a game", IDM_MOVIE_PLAY, false, false, false, false, ""},
      {"tape without a game", IDM_TAPE_RECORD, false, false, false, false, ""},
      {"wave without a game", IDM_WAVE_RECORD, false, false, false, false, ""},
      {"wave without a machine", IDM_WAVE_RECORD, true, false, false, false, ""},
      {"state slot without a game", IDM_STATE_SAVE_FIRST + 3, false, false, false, false, ""},
      {"quick load without a game", IDM_QUICK_LOAD, false, false, false, false, ""},
      // D: dialog mode around every window while the menu bar is detached.
      {"D cheat list", IDM_CHEAT_LIST, true, true, false, true,
       "pause | cmd 17 | dialog-mode 1 | dialog 14 | dialog-mode 0 | resume"},
      {"D shortcut keys", IDM_CFG_SHORTCUT, true, true, false, true,
       "dialog-mode 1 | filter on | dialog 8 | filter off | dialog-mode 0"},
      {"D rom info", IDM_ROM_INFO, true, true, false, true,
       "dialog-mode 1 | dialog 0 | dialog-mode 0"},
      {"D movie", IDM_MOVIE_RECORD, true, true, false, true,
       "pause | dialog-mode 1 | ask qmv in /roms/ as game.qmv | cmd 25 \"/picked/file.ext\" | "
       "dialog-mode 0 | resume"},
      {"D wave", IDM_WAVE_RECORD, true, true, false, true,
       "dialog-mode 1 | ask wav in /roms/ as game.wav | cmd 28 \"/picked/file.ext\" | "
       "dialog-mode 0"},
      // The Game Genie dialog pauses but leaves dialog mode alone.
      {"genie detached", IDM_GENIE_FILE, true, true, false, true,
       "pause | ask gen in /roms/ as game.gen | cmd 17 | genie /picked/file.ext | resume"},
  };
  for (const Case& c : cases) {
    // All the flags are set again for each row, so no row depends on the one before it.
    host.thread = c.thread;
    host.machine = c.machine;
    host.net = c.net;
    host.detached = c.detached;
    // Full screen follows the detached flag, so no row has a detached menu bar in a window.
    host.fullScreen = c.detached;
    EXPECT_EQ(Run(c.id), c.trace) << c.what;
  }
}

TEST_F(MenuCommands, CommandsOfFeaturesNotBuiltDoNothing) {
  // SetUp marked everything ready, which would hide the default readiness that the first loop is
  // about.
  ResetFeatureReadinessForTesting();
  // Every feature is built: no item is grayed for want of its layer.
  for (int i = 0; i < CommandTableSize(); i++) {
    const CommandRow& row = CommandTable()[i];
    EXPECT_TRUE(FeatureReady(row.feature)) << row.first << " (" << FeatureName(row.feature) << ")";
    // The whole range is checked, not just its first identifier, because each item is grayed on
    // its own.
    for (int id = row.first; id <= row.last; id++) EXPECT_TRUE(CommandAvailable(id)) << id;
  }
  // A feature marked unready grays its items, and its commands do nothing.
  int unready = 0;
  for (int i = 0; i < CommandTableSize(); i++) {
    const CommandRow& row = CommandTable()[i];
    // These rows depend on no feature, so there is nothing to switch off for them.
    if (row.feature == Feature::kAlways) continue;
    SetFeatureReadyForTesting(row.feature, false);
    // Two things are required of each item: it is reported as unavailable, and dispatching it
    // anyway leaves the trace empty. Graying alone would not stop a command that arrives by
    // another way than the menu.
    for (int id = row.first; id <= row.last; id++) {
      EXPECT_FALSE(CommandAvailable(id)) << id;
      unready++;
      EXPECT_EQ(Run(id), "") << id << " (" << FeatureName(row.feature) << ")";
    }
    // Put back before the next row, so that one feature is off at a time and the checks after the
    // loop find their items available again.
    SetFeatureReadyForTesting(row.feature, true);
  }
  // What the window always offers: opening, closing, pausing and resetting.
  for (int id : {IDM_OPEN, IDM_CLOSE, IDM_EXIT, IDM_HW_RESET, IDM_SW_RESET, IDM_PAUSE, IDM_THROTTLE,
                 IDM_FULLSCREEN, IDM_FPS_DISP, IDM_WAVE_RECORD, IDM_CHANNEL_FIRST, IDM_ZOOM_FIRST,
                 IDM_FILTER_FIRST})
    EXPECT_TRUE(CommandAvailable(id)) << id;
  // Screenshots, the cheat list operations and Game Genie files, and the
  // expansion controllers with the TurboFile bank.
  for (int id : {IDM_SNAPSHOT, IDM_GENIE_FILE, IDM_CHEAT_ENABLE_ALL, IDM_CHEAT_DISABLE_ALL,
                 IDM_EXPANSION_FIRST, IDM_EXPANSION_FIRST + 3, IDM_EXPANSION_FIRST + 15,
                 IDM_TURBOFILE_BANK_FIRST, IDM_TURBOFILE_BANK_FIRST + 3})
    EXPECT_TRUE(CommandAvailable(id)) << id;
  // Identifiers the program does not know are not ours to gray.
  EXPECT_TRUE(CommandAvailable(1));
  // The own netplay and Kaillera are played from the menu.
  for (int id : {IDM_NETPLAY_START, IDM_NETPLAY_END, IDM_NETPLAY_ENCRYPTION, IDM_KAILLERA})
    EXPECT_TRUE(CommandAvailable(id)) << id;
  // Guards the loop above: if every row were kAlways, it would skip them all and pass without
  // having checked anything.
  EXPECT_GT(unready, 0);
}

// Each network capability turns on its own items when it is built, and no
// other capability's.
TEST_F(MenuCommands, EachNetworkCapabilityOwnsItsItems) {
  struct Case {
    int id;
    Feature feature;
  };
  const Case cases[] = {
      {IDM_NETPLAY_START, Feature::kNetplay},  {IDM_NETPLAY_END, Feature::kNetplay},
      {IDM_NETPLAY_ENCRYPTION, Feature::kNetplay}, {IDM_NETPLAY_CHAT, Feature::kChat},
      {IDM_CHAT_WINDOW, Feature::kChat},       {IDM_KAILLERA, Feature::kKaillera},
      {IDM_MATTERBRIDGE, Feature::kChatBridge},
  };
  const Feature network[] = {Feature::kNetplay, Feature::kChat, Feature::kKaillera,
                             Feature::kChatBridge};
  // Checks the table first: each identifier must have a row that names the right feature. The loop
  // after it then checks that availability really follows that feature.
  for (const Case& c : cases) {
    const CommandRow* row = FindCommand(c.id);
    // An ASSERT, because the next line reads through the pointer.
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_EQ(row->feature, c.feature) << c.id;
  }
  for (Feature built : network) {
    // One of the four is ready in each pass. With only kChat built, IDM_NETPLAY_CHAT and
    // IDM_CHAT_WINDOW must be available and the other five identifiers must not.
    for (Feature f : network) SetFeatureReadyForTesting(f, f == built);
    for (const Case& c : cases)
      EXPECT_EQ(CommandAvailable(c.id), c.feature == built)
          << c.id << " with only " << FeatureName(built) << " built";
  }
}

TEST_F(MenuCommands, SlotsWrapAndZoomWaitsForTheWindow) {
  host.slot = 9;
  // The slots run from 0 to 9, so 9 + 1 wraps to 0. The step back needs care: in C++ (0 - 1) % 10
  // is -1, not the 9 expected below.
  EXPECT_EQ(Run(IDM_STATE_NEXT), "slot 0 | cmd 4 \"State Slot #0\"");
  host.slot = 0;
  EXPECT_EQ(Run(IDM_STATE_PREV), "slot 9 | cmd 4 \"State Slot #9\"");
  // Quick commands use the current slot; the slot menus do not change it.
  host.slot = 5;
  EXPECT_EQ(Run(IDM_QUICK_SAVE), "cmd 19 \"/roms/game.st5\" int 5");
  EXPECT_EQ(Run(IDM_STATE_LOAD_FIRST + 2),
            "probe state /roms/game.st2 | cmd 18 \"/roms/game.st2\" int 2");
  EXPECT_EQ(host.slot, 5);

  config.general.ScreenZoom = 0;
  // In full screen the zoom item does nothing at all: no request reaches the host and ScreenZoom
  // keeps its 0.
  host.fullScreen = true;
  EXPECT_EQ(Run(IDM_ZOOM_FIRST + 2), "");
  EXPECT_EQ(config.general.ScreenZoom, 0);
  host.fullScreen = false;
  Run(IDM_ZOOM_FIRST + 2);
  // The setting holds the item's index, one less than the factor in the message: this item stores
  // 2 and announces "Screen Zoom *3".
  EXPECT_EQ(config.general.ScreenZoom, 2);
}

TEST_F(MenuCommands, StateLoadAsksOnlyAboutAnotherGamesState) {
  struct Case {
    int probe;
    // 0 drops the question: probe 34 then leads straight to cmd 18, although that row would have
    // answered no.
    int crcCheck;
    // The answer counts only when a question is asked. No ends the command there, with nothing
    // sent to the thread.
    bool yes;
    const char* trace;
  } cases[] = {
      // A missing or unreadable file still goes to the thread, which loads nothing.
      {-1, 1, true, "probe state /roms/game.st0 | cmd 18 \"/roms/game.st0\" int 0"},
      {0, 1, true, "probe state /roms/game.st0 | cmd 18 \"/roms/game.st0\" int 0"},
      {34, 1, false, "probe state /roms/game.st0 | ask message 34"},
      {34, 1, true,
       "probe state /roms/game.st0 | ask message 34 | cmd 18 \"/roms/game.st0\" int 0"},
      {34, 0, false, "probe state /roms/game.st0 | cmd 18 \"/roms/game.st0\" int 0"},
  };
  for (const Case& c : cases) {
    host.stateProbe = c.probe;
    host.yes = c.yes;
    config.emulation.CrcCheck = c.crcCheck;
    EXPECT_EQ(Run(IDM_QUICK_LOAD), c.trace) << c.probe << " " << c.crcCheck;
  }
}

TEST_F(MenuCommands, MoviePlayAndAppendFollowTheProbe) {
  // The part that all rows share. Each rest ends in "resume", so the pause is undone after a
  // refusal or a no as well as after a command.
  const std::string ask = "pause | ask qmv in /roms/ as game.qmv | probe movie /picked/file.ext";
  struct Case {
    int id;
    // 35 and 36 lead to a question and 37 to a refusal without one. Append shows its own messages,
    // three numbers higher: 35 becomes 38, 36 becomes 39 and 37 becomes 40. -1 and 4 are not shown
    // as messages but decide which command is sent.
    int probe;
    int crcCheck;
    bool yes;
    const char* rest;
  } cases[] = {
      // No readable movie: the thread says why it is refused.
      {IDM_MOVIE_PLAY, -1, 1, true, " | cmd 24 \"/picked/file.ext\" | resume"},
      {IDM_MOVIE_PLAY, 37, 1, true, " | error 37 | resume"},
      {IDM_MOVIE_PLAY, 35, 1, false, " | ask message 35 | resume"},
      {IDM_MOVIE_PLAY, 36, 1, true, " | ask message 36 | cmd 24 \"/picked/file.ext\" | resume"},
      {IDM_MOVIE_PLAY, 35, 0, false, " | cmd 24 \"/picked/file.ext\" | resume"},
      // There but held by another program: the thread says it cannot open it.
      {IDM_MOVIE_PLAY, 4, 1, true, " | cmd 24 \"/picked/file.ext\" | resume"},
      // No usable movie to append to: a new recording.
      {IDM_MOVIE_APPEND, -1, 1, true, " | cmd 25 \"/picked/file.ext\" | resume"},
      // A movie there that cannot be opened now is no reason to record a new
      // one over it: the append says why it cannot go on.
      {IDM_MOVIE_APPEND, 4, 1, true, " | cmd 26 \"/picked/file.ext\" | resume"},
      {IDM_MOVIE_APPEND, 37, 1, true, " | error 40 | resume"},
      {IDM_MOVIE_APPEND, 35, 1, false, " | ask message 38 | resume"},
      {IDM_MOVIE_APPEND, 36, 1, true, " | ask message 39 | cmd 26 \"/picked/file.ext\" | resume"},
      {IDM_MOVIE_APPEND, 36, 0, false, " | cmd 26 \"/picked/file.ext\" | resume"},
  };
  for (const Case& c : cases) {
    host.movieProbe = c.probe;
    host.yes = c.yes;
    config.emulation.CrcCheck = c.crcCheck;
    EXPECT_EQ(Run(c.id), ask + c.rest) << c.id << " probe " << c.probe;
  }
  // A cancelled dialog sends nothing and resumes.
  host.fileChosen = false;
  // Without a file there is nothing to probe either, so the resume follows the file dialog
  // directly.
  EXPECT_EQ(Run(IDM_MOVIE_PLAY), "pause | ask qmv in /roms/ as game.qmv | resume");
}

TEST_F(MenuCommands, WaveRecordingStopsOnTheSecondChoice) {
  // One menu item serves both ways. While the host is recording it sends code 29 at once and shows
  // no file dialog.
  host.waveRecording = true;
  EXPECT_EQ(Run(IDM_WAVE_RECORD), "cmd 29");
  host.waveRecording = false;
  host.fileChosen = false;
  EXPECT_EQ(Run(IDM_WAVE_RECORD), "ask wav in /roms/ as game.wav");
}

TEST_F(MenuCommands, SoundChannelsPastTheFourteenAreIgnored) {
  // Indexes run from 0 to 13, so this is the last channel; the next two numbers must leave the
  // trace empty.
  EXPECT_EQ(Run(IDM_CHANNEL_FIRST + 13), "cmd 22 value 13");
  EXPECT_EQ(Run(IDM_CHANNEL_FIRST + 14), "");
  EXPECT_EQ(Run(IDM_CHANNEL_FIRST + 15), "");
  // Device type 6 has no item, unlike its neighbours.
  EXPECT_EQ(Run(IDM_EXPANSION_FIRST + 6), "");
  // The gap at 6 shifts nothing: each item beside it still sends its own number.
  EXPECT_EQ(Run(IDM_EXPANSION_FIRST + 5), "cmd 21 value 5");
}

TEST_F(MenuCommands, FilesGoToTheirSettingsFolders) {
  const std::string base = TestTempDir() + "menu-folders/";
  SetProgramFolder(base.c_str());
  // StatePath and MoviePath are relative and have to be completed with the program folder.
  // WavePath already begins with base, which must not be put in front a second time.
  std::snprintf(config.path.StatePath, sizeof config.path.StatePath, "state/");
  std::snprintf(config.path.WavePath, sizeof config.path.WavePath, "%s", (base + "wave/").c_str());
  std::snprintf(config.path.MoviePath, sizeof config.path.MoviePath, "movie/");
  // Makes only the outer folder; the ones inside it are left to the functions under test. The
  // result is not checked, so a folder from an earlier run is accepted.
  mkdir(base.c_str(), 0777);

  // SetUp turned these off. Each kind of file has its own switch, and a path setting has no effect
  // until its switch is on.
  config.path.StatePathUse = 1;
  config.path.WavePathUse = 1;
  config.path.MoviePathUse = 1;
  // Receives the stat results. The rmdir below clears a folder left by an earlier run, so the
  // first stat shows whether asking for the name alone created it.
  struct stat st;
  // A report of the name leaves a missing folder missing.
  rmdir((base + "state").c_str());
  // The last argument false asks for the name without making the folder; left out, as in the
  // second call, the folder is made. Slot 10 is written as the single digit A.
  EXPECT_EQ(StateSlotFile("/roms/", "My Game", 10, false), base + "state/My Game.stA");
  EXPECT_NE(stat((base + "state").c_str(), &st), 0);
  EXPECT_EQ(StateSlotFile("/roms/", "My Game", 10), base + "state/My Game.stA");
  // The net state uses "n" where a slot file has its digit. As n is no hexadecimal digit, the two
  // names cannot collide.
  EXPECT_EQ(NetStateFile("/roms/", "My Game"), base + "state/My Game.stn");
  // The folders are made when missing.
  EXPECT_EQ(stat((base + "state").c_str(), &st), 0);
  // The setting replaces only the folder; the suggested name still comes from the game.
  EXPECT_EQ(Run(IDM_WAVE_RECORD),
            "ask wav in " + base + "wave/ as game.wav | cmd 28 \"/picked/file.ext\"");
  EXPECT_EQ(stat((base + "wave").c_str(), &st), 0);
  host.fileChosen = false;
  EXPECT_EQ(Run(IDM_MOVIE_PLAY), "pause | ask qmv in " + base + "movie/ as game.qmv | resume");

  // Off: the ROM's own folder; one hexadecimal digit per slot.
  config.path.StatePathUse = 0;
  EXPECT_EQ(StateSlotFile("/roms/", "game", 0), "/roms/game.st0");
  EXPECT_EQ(NetStateFile("/roms/", "game"), "/roms/game.stn") << "the direct link's state";
  EXPECT_EQ(StateSlotFile("/roms/", "game", 9), "/roms/game.st9");
  // The folder is used as passed, with its own separators, so it has to end in one. Slot 15 gives
  // an upper-case F.
  EXPECT_EQ(StateSlotFile("C:\\roms\\", "game", 15), "C:\\roms\\game.stF");
  // TearDown does not restore the program folder, so the test clears it itself.
  SetProgramFolder("");
}

TEST_F(MenuCommands, DroppedFilesAreTriedAsStateThenMovie) {
  struct Case {
    // The state probe comes first. Results 0 and 34 both settle the file as a state, and the movie
    // probe is not run; only -1 passes the file on to it.
    int stateProbe, movieProbe;
    // Without a thread, or while netplay is active, the file is not even probed.
    bool thread, net;
    const char* trace;
  } cases[] = {
      {0, 0, true, false, "probe state /d/x | cmd 18 \"/d/x\""},
      {34, 0, true, false, "probe state /d/x | ask message 34 | cmd 18 \"/d/x\""},
      {-1, 0, true, false, "probe state /d/x | probe movie /d/x | cmd 24 \"/d/x\""},
      {-1, 37, true, false, "probe state /d/x | probe movie /d/x | error 37"},
      {-1, -1, true, false, "probe state /d/x | probe movie /d/x"},
      {0, 0, false, false, ""},
      {0, 0, true, true, ""},
  };
  for (const Case& c : cases) {
    host.stateProbe = c.stateProbe;
    host.movieProbe = c.movieProbe;
    host.thread = c.thread;
    host.net = c.net;
    // OnDroppedGameFile is called directly and not through Run, so the trace has to be cleared
    // here.
    host.trace.clear();
    // A dropped state belongs to no slot, so its cmd 18 entry has no "int" part, unlike the one
    // from a quick load.
    OnDroppedGameFile("/d/x", host);
    EXPECT_EQ(Join(host.trace), c.trace) << c.stateProbe << " " << c.movieProbe;
  }
}

TEST(MenuCommandFiles, AviConversionCommandLine) {
  // The flag becomes 1 or 0, and both paths are put in quotes, so "a b.nes" stays a single
  // argument.
  EXPECT_EQ(AviConvertCommandLine("C:\\Q\\Quenatrix.exe", true, "C:\\roms\\a b.nes"),
            "\"C:\\Q\\Quenatrix.exe\" --avi-convert 1 \"C:\\roms\\a b.nes\"");
  EXPECT_EQ(AviConvertCommandLine("C:\\Q\\Quenatrix.exe", false, "x.nes"),
            "\"C:\\Q\\Quenatrix.exe\" --avi-convert 0 \"x.nes\"");
  // The program path must be shorter than 260 characters.
  EXPECT_EQ(AviConvertCommandLine(std::string(260, 'a'), false, "x.nes"), "");
  // The limit counts the path without its quotes: 259 characters still pass, while 260 give an
  // empty string, which a caller has to take as failure.
  EXPECT_NE(AviConvertCommandLine(std::string(259, 'a'), false, "x.nes"), "");
}

}  // namespace
