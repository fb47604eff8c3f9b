// The shortcut table and the poll: edges, auto-repeat, modifiers, the codes
// it watches, the keyboard controller, and keys held while polling was off.
#include "shell/shortcut_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "base/config.h"
#include "lang/resource_ids.h"
#include "shell/menu_commands.h"

namespace {

// DirectInput scan codes.
constexpr uint16_t kKeyS = 0x1F, kKeyP = 0x19, kKeyT = 0x14, kKeyO = 0x18, kKeyEnter = 0x1C;
// These are codes like those of other keys: a modifier counts as held when its own entry in the
// input state is down. The right Ctrl code is the left one plus 0x80.
constexpr uint16_t kLeftCtrl = 0x1D, kRightCtrl = 0x9D, kLeftShift = 0x2A, kRightAlt = 0xB8;

TEST(ShortcutTableRows, ShapeAndKnownRows) {
  std::set<int> commands, slots;
  int rows = 0;
  // A row with command 0 ends the table, so the loop needs no count. The count it finds is
  // compared with kShortcutRows below.
  for (const ShortcutRow* row = ShortcutTable; row->command != 0; ++row) {
    rows++;
    // insert returns false in second for a value already present, so a repeated command or slot
    // fails here. Two rows with one slot would share a single binding.
    EXPECT_TRUE(commands.insert(row->command).second) << "command " << row->command;
    EXPECT_TRUE(slots.insert(row->slot).second) << "slot " << row->slot;
    // A slot and its alternate both lie inside the settings.
    EXPECT_LT(row->slot + kShortcutAlternateOffset, kShortcutSlots) << row->command;
    // Main slots lie in two bands, 0 to 127 and 256 to 383. The alternate binding of a row sits
    // kShortcutAlternateOffset above its main slot.
    EXPECT_TRUE((row->slot < 128) || (row->slot >= 256 && row->slot < 384)) << row->slot;
    // Every key reaches a command the window knows.
    EXPECT_NE(FindCommand(row->command), nullptr) << row->command;
  }
  EXPECT_EQ(rows, kShortcutRows);
  EXPECT_EQ(ShortcutTable[kShortcutRows].command, 0);

  // Every row, in order: command, name string, slot.
  struct Known {
    // Rows are compared by index, so a row added to the table must be added here at the same
    // place. Slots do not follow the row order: command 36881 with slot 23 comes before 36866 with
    // slot 19.
    int command, name, slot;
  } known[kShortcutRows] = {
      {32768, 1040, 0}, {32769, 1041, 1}, {32784, 1044, 2}, {32976, 1048, 3},
      {32977, 1049, 4}, {32978, 1050, 5}, {36593, 1760, 6}, {36592, 1761, 7},
      {32800, 1045, 8}, {32808, 1046, 9}, {32770, 1055, 15}, {33024, 1056, 16},
      {33025, 1057, 17}, {33026, 1058, 18}, {36881, 1063, 23}, {36866, 1059, 19},
      {36882, 1064, 24}, {36877, 1060, 20}, {36878, 1061, 21}, {36879, 1062, 22},
      {33027, 1072, 32}, {33028, 1073, 33}, {36864, 1074, 34}, {36865, 1075, 35},
      {33040, 1088, 36}, {33041, 1089, 37}, {33042, 1090, 38}, {33043, 1091, 39},
      {33044, 1092, 40}, {33045, 1093, 41}, {33046, 1094, 42}, {33047, 1095, 43},
      {33048, 1096, 44}, {33049, 1097, 45}, {33088, 1216, 256}, {33089, 1217, 257},
      {33090, 1218, 258}, {33091, 1219, 259}, {33092, 1220, 260}, {33093, 1221, 261},
      {33094, 1222, 262}, {33095, 1223, 263}, {33096, 1224, 264}, {33097, 1225, 265},
      {33104, 1232, 266}, {33105, 1233, 267}, {33106, 1234, 268}, {33107, 1235, 269},
      {33108, 1236, 270}, {33109, 1237, 271}, {33110, 1238, 272}, {33111, 1239, 273},
      {33112, 1240, 274}, {33113, 1241, 275}, {33056, 1104, 48}, {33057, 1105, 49},
      {33058, 1106, 50}, {33059, 1107, 51}, {33060, 1108, 52}, {33061, 1109, 120},
      {33062, 1110, 121}, {33063, 1111, 122}, {33064, 1112, 123}, {32994, 1121, 56},
      {32992, 1122, 57}, {32993, 1123, 58}, {32995, 1124, 59}, {32996, 1120, 60},
      {33000, 1125, 61}, {33312, 1136, 64}, {33313, 1137, 65}, {33314, 1138, 66},
      {33315, 1139, 67}, {36867, 1144, 68}, {33328, 1168, 72}, {33329, 1169, 73},
      {33330, 1170, 74}, {33331, 1171, 75}, {33332, 1172, 76}, {33333, 1173, 77},
      {33334, 1174, 78}, {33335, 1175, 79}, {33336, 1176, 80}, {33337, 1177, 81},
      {33338, 1178, 82}, {33339, 1179, 83}, {33340, 1180, 84}, {33341, 1181, 85},
      {33152, 1128, 90}, {33153, 1129, 91}, {33154, 1130, 92}, {36876, 1152, 96},
      {36868, 1153, 97}, {36869, 1154, 98}, {36870, 1155, 99}, {36871, 1156, 100},
      {36872, 1157, 101}, {36873, 1158, 102}, {36880, 1161, 105}, {36874, 1159, 103},
      {36875, 1160, 104}, {34816, 1184, 110}, {34817, 1185, 111}, {34819, 1186, 112},
      {34820, 1187, 113}, {34818, 1188, 114}, {35072, 1200, 116}, {35073, 1201, 117},
      {35074, 1202, 118}, {35088, 1203, 119},
  };
  for (int i = 0; i < kShortcutRows; i++) {
    const Known& k = known[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    EXPECT_EQ(ShortcutTable[i].command, k.command);
    EXPECT_EQ(ShortcutTable[i].nameString, k.name);
    EXPECT_EQ(ShortcutTable[i].slot, k.slot);
    const ShortcutRow* row = FindShortcutRow(k.command);
    ASSERT_NE(row, nullptr) << k.command;
    // The lookup must return the table's own row, not just one with equal values.
    EXPECT_EQ(row, &ShortcutTable[i]);
  }
  EXPECT_EQ(FindShortcutRow(IDM_ABOUT), nullptr);
}

// The built-in bindings of the keys the GUI tests press.
TEST(ShortcutTableRows, DefaultKeys) {
  Config defaults;
  const uint16_t* t = defaults.shortcut.Tbl;
  // A binding is one number: the scan code with the modifier's flag or-ed in. A plain key, such as
  // P for pause, is its scan code alone.
  EXPECT_EQ(t[FindShortcutRow(IDM_OPEN)->slot], kShortcutCtrl | kKeyO);
  EXPECT_EQ(t[FindShortcutRow(IDM_PAUSE)->slot], kKeyP);
  EXPECT_EQ(t[FindShortcutRow(IDM_FULLSCREEN)->slot], kShortcutAlt | kKeyEnter);
}

// The fixture plays keyboard and clock: tests set codes in input, call At with a time of their
// choosing and compare the commands posted. A press is a change between two polls, so tests poll
// once with the key up before pressing it. Times must also be at least 20 ms apart, or the poll
// does nothing.
class Poll : public ::testing::Test {
 protected:
  Poll() {
    input.Clear();
    poll.Reset();
    poll.SetEnabled(true);
  }
  // One poll at `t` ms; the commands it posted.
  std::vector<int> At(uint32_t t, bool chat = false, bool keyboard = false) {
    // Record appends while the poll runs, so the commands of the previous poll have to be cleared
    // first.
    posted.clear();
    poll.Poll(input, t, chat, keyboard, bindings, &Record, this);
    return posted;
  }
  // The poll takes a plain function and a pointer that it hands back, so this is static and finds
  // the fixture through self.
  static void Record(void* self, int command) {
    static_cast<Poll*>(self)->posted.push_back(command);
  }
  void Bind(int command, uint16_t code, bool alternate = false) {
    // Without alternate this sets the main binding. The command must have a row in the table, as
    // the lookup's result is used unchecked.
    bindings[FindShortcutRow(command)->slot + (alternate ? kShortcutAlternateOffset : 0)] = code;
  }
  void Down(uint16_t code) { input.code[code] = 0x80; }
  void Up(uint16_t code) { input.code[code] = 0; }

  InputState input;
  ShortcutPoll poll;
  uint16_t bindings[kShortcutSlots] = {};
  std::vector<int> posted;
};

using Fired = std::vector<int>;

TEST_F(Poll, HeldKeyFiresOnceThenRepeats) {
  Bind(IDM_PAUSE, kKeyP);
  At(0);
  Down(kKeyP);
  std::vector<uint32_t> times;
  // The press is seen at 20, the first repeat comes at 20 + 280 = 300, and then one every 100 ms
  // up to 600.
  for (uint32_t t = 20; t <= 620; t += 20)
    if (!At(t).empty()) times.push_back(t);
  // The press, then 280 ms later, then every 100 ms.
  EXPECT_EQ(times, (std::vector<uint32_t>{20, 300, 400, 500, 600}));
  Up(kKeyP);
  EXPECT_EQ(At(640), Fired{});
  // The release was seen by the poll at 640, so this is a new press and fires at once, without
  // waiting for a repeat time.
  Down(kKeyP);
  EXPECT_EQ(At(660), Fired{IDM_PAUSE});
}

TEST_F(Poll, PollsLessThanTwentyMillisecondsApartDoNothing) {
  Bind(IDM_PAUSE, kKeyP);
  At(1000);
  Down(kKeyP);
  // At 1019 only 19 ms have passed. The skipped poll neither loses the press nor restarts the
  // interval, or 1020 would come just 1 ms after it and fire nothing.
  EXPECT_EQ(At(1019), Fired{});
  EXPECT_EQ(At(1020), Fired{IDM_PAUSE});
  // The tick count wrapping around is still 20 ms.
  ShortcutPoll wrap;
  wrap.SetEnabled(true);
  wrap.Reset();
  Up(kKeyP);
  posted.clear();
  // From 0xFFFFFFF0 to 4 is 16 ms to the wrap and 4 after it. Unsigned subtraction gives 20, so
  // the second poll counts.
  wrap.Poll(input, 0xFFFFFFF0u, false, false, bindings, &Record, this);
  Down(kKeyP);
  wrap.Poll(input, 4, false, false, bindings, &Record, this);
  EXPECT_EQ(posted, Fired{IDM_PAUSE});
}

TEST_F(Poll, ModifiersMustMatchExactly) {
  Bind(IDM_QUICK_SAVE, kShortcutCtrl | kKeyS);
  Bind(IDM_QUICK_LOAD, kKeyS);
  Bind(IDM_FULLSCREEN, kShortcutAlt | kKeyEnter);
  // Held modifiers are reduced to one before the comparison: Shift outranks Ctrl, and Ctrl
  // outranks Alt. Alt+Enter therefore does not fire with Ctrl also down, and plain S does not fire
  // while Ctrl is held.
  struct Case {
    std::vector<uint16_t> held;
    uint16_t key;
    Fired fired;
  } cases[] = {
      {{}, kKeyS, {IDM_QUICK_LOAD}},
      {{kLeftCtrl}, kKeyS, {IDM_QUICK_SAVE}},
      {{kRightCtrl}, kKeyS, {IDM_QUICK_SAVE}},
      // Shift wins over Ctrl: Ctrl+S does not fire with Shift also down.
      {{kLeftCtrl, kLeftShift}, kKeyS, {}},
      {{kRightAlt}, kKeyEnter, {IDM_FULLSCREEN}},
      {{kRightAlt, kLeftCtrl}, kKeyEnter, {}},
      {{}, kKeyEnter, {}},
  };
  uint32_t t = 0;
  for (const Case& c : cases) {
    // Releasing everything and polling once makes the key of each case a fresh press, even when
    // the case before used the same key.
    input.Clear();
    At(t += 20);
    for (uint16_t h : c.held) Down(h);
    At(t += 20);  // the modifiers alone fire nothing
    Down(c.key);
    EXPECT_EQ(At(t += 20), c.fired) << "key " << c.key << " with " << c.held.size() << " held";
  }
}

TEST_F(Poll, WhichCodesCanFire) {
  struct Case {
    // Keyboard keys and controller buttons share one code space, so a button is bound and pressed
    // just like a key. In the last row code 0 is down and the binding is 0, yet nothing fires: 0
    // means unbound.
    uint16_t binding;
    uint16_t pressed;
    bool fires;
  } cases[] = {
      {kKeyO, kKeyO, true},
      // The 0x1000 bit is no modifier: such a binding never matches.
      {uint16_t(0x1000 | kKeyO), kKeyO, false},
      // Controllers 0-7 are watched, 8 and above are not.
      {JoystickInputCode(7, kJoySubButton + 31), JoystickInputCode(7, kJoySubButton + 31), true},
      {JoystickInputCode(8, kJoySubButton), JoystickInputCode(8, kJoySubButton), false},
      {0, 0, false},
  };
  uint32_t t = 0;
  for (const Case& c : cases) {
    input.Clear();
    std::fill(std::begin(bindings), std::end(bindings), 0);
    Bind(IDM_THROTTLE, c.binding);
    At(t += 20);
    Down(c.pressed);
    EXPECT_EQ(!At(t += 20).empty(), c.fires) << std::hex << c.binding;
  }
  // The alternate binding of a row fires its command too.
  input.Clear();
  // The last case left the main binding at 0, so only the alternate can fire here.
  Bind(IDM_THROTTLE, kKeyS, true);
  At(t += 20);
  Down(kKeyS);
  EXPECT_EQ(At(t += 20), Fired{IDM_THROTTLE});
}

TEST_F(Poll, KeysHeldWhilePollingWasOffDoNotFireLater) {
  Bind(IDM_PAUSE, kKeyP);
  Bind(IDM_OPEN, kKeyO);
  At(0);
  Down(kKeyP);
  EXPECT_EQ(At(20), Fired{IDM_PAUSE});
  // A menu opens; O is pressed meanwhile, P stays held.
  poll.SetEnabled(false);
  // Polls go on while the poll is disabled. They post nothing, but O goes down between two of
  // them.
  At(40);
  Down(kKeyO);
  At(60);
  poll.SetEnabled(true);
  // Neither fires, not even as a repeat of P.
  for (uint32_t t = 80; t <= 800; t += 20) EXPECT_EQ(At(t), Fired{}) << t;
  // A key held across the pause fires again only after a poll has seen it released, hence the poll
  // at 820 between release and press.
  Up(kKeyO);
  At(820);
  Down(kKeyO);
  EXPECT_EQ(At(840), Fired{IDM_OPEN});

  // The same while chat is typed.
  input.Clear();
  At(860);
  Down(kKeyP);
  // The chat flag holds back the press at 880. At 900 the flag is off again, but P is still down
  // from before and must not fire late.
  EXPECT_EQ(At(880, true), Fired{});
  EXPECT_EQ(At(900), Fired{});
}

TEST_F(Poll, KeyboardControllerKeepsPlainKeys) {
  Bind(IDM_PAUSE, kKeyP);
  Bind(IDM_FULLSCREEN, kShortcutAlt | kKeyEnter);
  At(0, false, true);
  Down(kKeyP);
  // With the keyboard controller on, a key without a modifier belongs to the emulated machine, so
  // P posts nothing. The Alt combination below still fires.
  EXPECT_EQ(At(20, false, true), Fired{});
  Down(kRightAlt);
  Down(kKeyEnter);
  EXPECT_EQ(At(40, false, true), Fired{IDM_FULLSCREEN});
}

TEST_F(Poll, TheBareTKeyOfTheChatCommandIsLeftToTheWindow) {
  Bind(IDM_NETPLAY_CHAT, kKeyT);
  At(0);
  Down(kKeyT);
  // The chat command is the exception among plain keys: bound to T alone, it is not posted by the
  // poll. With Ctrl added it fires like the others.
  EXPECT_EQ(At(20), Fired{});
  // The emulated keyboard does not take Alt combinations, so nothing here.
  Up(kKeyT);
  // This poll sees T released, so the press after the new binding counts as a fresh one.
  At(40);
  Bind(IDM_NETPLAY_CHAT, kShortcutCtrl | kKeyT);
  Down(kLeftCtrl);
  Down(kKeyT);
  EXPECT_EQ(At(60), Fired{IDM_NETPLAY_CHAT});
}

// The window asks whether a key it was handed is a shortcut, to let it go
// no further (an Alt shortcut must not open the menu of its mnemonic too).
TEST_F(Poll, TheWindowKnowsWhichKeysAreShortcuts) {
  constexpr uint16_t kKeyM = 0x32, kKeyF10 = 0x44;
  Bind(IDM_MOVIE_INFO, kShortcutAlt | kKeyM);
  Bind(IDM_QUICK_SAVE, kShortcutCtrl | kKeyS, true);
  Bind(IDM_PAUSE, kKeyF10);
  Bind(IDM_NETPLAY_CHAT, kKeyT);
  // This is written to the slot directly to show that the extra 0x1000 bit keeps Alt+O from
  // matching here too, as it does in the poll.
  bindings[FindShortcutRow(IDM_OPEN)->slot] = kShortcutAlt | 0x1000 | kKeyO;  // never fires
  // The answers must agree with what the poll would fire: one modifier counts, alternates are
  // included, the keyboard controller takes plain keys such as F10 but not Alt+M, and the bare T
  // of the chat command is no shortcut. Scan code 0 and codes from 0x100 up are no keyboard keys
  // and give false.
  struct Case {
    const char* name;
    int scan;
    bool alt, ctrl, shift, keyboardMode;
    bool shortcut;
  } cases[] = {
      {"Alt+M", kKeyM, true, false, false, false, true},
      {"Alt+M with the keyboard controller", kKeyM, true, false, false, true, true},
      {"M alone", kKeyM, false, false, false, false, false},
      {"Ctrl+Alt+M (Ctrl wins)", kKeyM, true, true, false, false, false},
      {"Alt+N, not bound", 0x31, true, false, false, false, false},
      {"Ctrl+S, an alternate binding", kKeyS, false, true, false, false, true},
      {"Shift+Ctrl+S (Shift wins)", kKeyS, false, true, true, false, false},
      {"F10", kKeyF10, false, false, false, false, true},
      {"F10 with the keyboard controller", kKeyF10, false, false, false, true, false},
      {"the bare T of the chat command", kKeyT, false, false, false, false, false},
      {"Alt+O with the 0x1000 bit", kKeyO, true, false, false, false, false},
      {"no key", 0, true, false, false, false, false},
      {"past the keyboard", 0x100, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // The check works from the bindings and the modifiers passed in, with no ShortcutPoll
    // involved, so the answer does not depend on earlier polls or on polling being enabled.
    EXPECT_EQ(IsShortcutKey(bindings, c.scan, c.alt, c.ctrl, c.shift, c.keyboardMode), c.shortcut)
        << c.name;
  }
}

}  // namespace
