# The launcher's data: its rows and list files, the folder scan and the
# file probe (portable; the window itself is Windows-only).
qx_add_component(NAME launcher_data SOURCES ui/launcher_items.cpp ui/launcher_probe.cpp
  DEPS archive crc32 file_util folder_listing game_database paths config)
qx_add_test(NAME launcher_data_test
  SOURCES tests/ui/launcher_items_test.cpp tests/ui/launcher_probe_test.cpp
  DEPS launcher_data LIBS qx_minizip WHERE both)
qx_add_fuzz(NAME launcher_fuzz SOURCES tests/ui/launcher_fuzz.cpp DEPS launcher_data SECONDS 10)

# What the window shows and edits: columns, cells, sorting, the current list
# with its background probe, the header editor and the folder list.
qx_add_component(NAME launcher_view
  SOURCES ui/launcher_view.cpp ui/launcher_state.cpp ui/launcher_edit.cpp
  DEPS launcher_data config paths file_util)
qx_add_test(NAME launcher_view_test
  SOURCES tests/ui/launcher_view_test.cpp tests/ui/launcher_state_test.cpp
          tests/ui/launcher_edit_test.cpp
  DEPS launcher_view LIBS qx_minizip WHERE both)

# The launcher window and its three dialogs.
qx_add_component(NAME launcher_window WINDOWS_ONLY
  SOURCES ui/launcher_dlg_win.cpp ui/launcher_dialogs_win.cpp
  DEPS launcher_view wnd messages language_plugin paths config emulation_thread
  LIBS comctl32 comdlg32 shell32 gdi32 user32)
