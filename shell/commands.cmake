# The menu commands: the identifier table with its dispatch rules (portable,
# tested natively with a recording host); the main window carries them out.
qx_add_component(NAME menu_commands SOURCES shell/menu_commands.cpp
  DEPS config paths file_util messages)

qx_add_test(NAME menu_commands_test SOURCES tests/shell/menu_commands_test.cpp
  DEPS menu_commands)

# The window's dialog runners and tool windows agree with the features that
# the table says are built.
qx_add_test(NAME menu_commands_win_test SOURCES tests/shell/menu_commands_win_test.cpp
  DEPS main_window WHERE windows)
