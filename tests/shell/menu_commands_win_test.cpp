// Every dialog and tool window of the command table has its runner in the
// window exactly when its feature is marked built: a feature set ready
// without its window, or a window wired without its feature, shows here.
#include "shell/menu_commands_win.h"

#include <gtest/gtest.h>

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

}  // namespace
