// Every dialog and tool window of the command table has its runner in the
// window exactly when its feature is marked built: a feature set ready
// without its window, or a window wired without its feature, shows here.
// What the window applies after the emulator and joystick-axis dialogs.
#include "shell/menu_commands_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "base/config.h"
#include "shell/emulation_thread.h"
#include "shell/main_frame_win.h"
#include "shell/media_objects_win.h"

namespace {

TEST(MenuCommandsWin, BuiltFeaturesHaveTheirWindows) {
  int dialogs = 0, tools = 0;
  for (int i = 0; i < CommandTableSize(); i++) {
    const CommandRow& row = CommandTable()[i];
    if (row.action == Action::kDialog) {
      dialogs++;
      EXPECT_EQ(DialogRunnerBuilt(static_cast<DialogId>(row.arg)), FeatureReady(row.feature))
          << "identifier " << row.first << " (" << FeatureName(row.feature) << ")";
    } else if (row.action == Action::kToolWindow || row.action == Action::kView) {
      tools++;
      EXPECT_EQ(ToolWindowBuilt(static_cast<ToolId>(row.arg)), FeatureReady(row.feature))
          << "identifier " << row.first << " (" << FeatureName(row.feature) << ")";
    }
  }
  EXPECT_EQ(dialogs, 16);
  EXPECT_EQ(tools, 8);
  // The conversion dialog is reached through the AVI command.
  EXPECT_EQ(DialogRunnerBuilt(DialogId::kAviConvert), FeatureReady(Feature::kAviConvert));
}

// The emulator dialog's OK gives the emulation thread the chosen priority;
// Cancel leaves it.
TEST(MenuCommandsWin, EmulatorSettingsOkSetsTheThreadPriority) {
  const int saved = config.emulation.Priority;
  CMainFrame frame;
  const struct {
    int stored;
    int result;
    int index;  // the thread's priority index after the dialog
  } cases[] = {{5, IDOK, 5}, {1, IDCANCEL, 5}, {0, IDOK, 0}, {6, IDOK, 6}, {3, IDCANCEL, 6}, {3, IDOK, 3}};
  emulationThread.SetPriority(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " " << c.result);
    config.emulation.Priority = c.stored;
    AfterDialog(DialogId::kEmulator, frame, c.result);
    EXPECT_EQ(emulationThread.PriorityIndex(), c.index);
  }
  emulationThread.SetPriority(kDefaultPriorityIndex);
  config.emulation.Priority = saved;
}

// The axis dialog edits the setting in place; whatever it returns, the
// input device then ignores the axes the setting names.
TEST(MenuCommandsWin, JoystickAxisMasksReachTheInputDevice) {
  uint16_t saved[16];
  std::memcpy(saved, config.general.JoyAxisSetting, sizeof saved);
  CMainFrame frame;
  for (const int result : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(result);
    for (int i = 0; i < 16; i++) config.general.JoyAxisSetting[i] = uint16_t(0x0101 * (i + 1) ^ result);
    std::memset(directInput.axisDisable, 0, sizeof directInput.axisDisable);
    AfterDialog(DialogId::kJoyAxis, frame, result);
    for (int i = 0; i < 16; i++) EXPECT_EQ(directInput.axisDisable[i], config.general.JoyAxisSetting[i]) << i;
  }
  std::memcpy(config.general.JoyAxisSetting, saved, sizeof saved);
  std::memset(directInput.axisDisable, 0, sizeof directInput.axisDisable);
}

}  // namespace
