# The cheat tools: cheat codes as text and cheat files, and the memory
# search (portable); the cheat dialogs and the search window (Windows-only).
qx_add_component(NAME cheat_tools SOURCES ui/cheat_file.cpp ui/cheat_search.cpp)
qx_add_test(NAME cheat_tools_test
  SOURCES tests/ui/cheat_file_test.cpp tests/ui/cheat_search_test.cpp
  DEPS cheat_tools WHERE both)
qx_add_fuzz(NAME cheat_file_fuzz SOURCES tests/ui/cheat_file_fuzz.cpp DEPS cheat_tools SECONDS 10)

# The cheat list with its edit and input dialogs, and the search window.
qx_add_component(NAME cheat_windows WINDOWS_ONLY
  SOURCES ui/cheat_dlg_win.cpp ui/search_dlg_win.cpp
  DEPS cheat_tools wnd messages config nes emulation_thread menu_commands paths file_util archive
       file_dialog dialog_util
  LIBS comctl32 comdlg32 user32 gdi32)
