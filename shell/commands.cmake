# The menu commands: the identifier table with its dispatch rules, the menu
# state rules and the shortcut keys (portable, tested natively with a
# recording host); the main window carries them out.
qx_add_component(NAME menu_commands
  SOURCES shell/menu_commands.cpp shell/menu_state.cpp shell/shortcut_keys.cpp
          shell/chat_route.cpp
  DEPS config paths file_util messages input)

# The machine's fields the menu rules read.
qx_add_component(NAME menu_machine SOURCES shell/menu_machine.cpp DEPS menu_commands nes)
qx_add_test(NAME menu_machine_test SOURCES tests/shell/menu_machine_test.cpp DEPS menu_machine WHERE both)

qx_add_test(NAME menu_commands_test
  SOURCES tests/shell/menu_commands_test.cpp tests/shell/menu_state_test.cpp
          tests/shell/shortcut_keys_test.cpp tests/shell/chat_route_test.cpp
  DEPS menu_commands)

# The window's dialog runners and tool windows agree with the features that
# the table says are built.
qx_add_test(NAME menu_commands_win_test SOURCES tests/shell/menu_commands_win_test.cpp
  DEPS main_window WHERE windows)
