# The launcher's data: its rows and list files, the folder scan and the
# file probe (portable; the window itself is Windows-only).
qx_add_component(NAME launcher_data SOURCES ui/launcher_items.cpp ui/launcher_probe.cpp
  DEPS archive crc32 file_util folder_listing game_database paths config)
qx_add_test(NAME launcher_data_test
  SOURCES tests/ui/launcher_items_test.cpp tests/ui/launcher_probe_test.cpp
  DEPS launcher_data LIBS qx_minizip WHERE both)

# What the window shows and edits: columns, cells, sorting, the current list
# with its background probe, the header editor and the folder list.
qx_add_component(NAME launcher_view
  SOURCES ui/launcher_view.cpp ui/launcher_state.cpp ui/launcher_edit.cpp
  DEPS launcher_data config paths file_util)
qx_add_test(NAME launcher_view_test
  SOURCES tests/ui/launcher_view_test.cpp tests/ui/launcher_state_test.cpp
          tests/ui/launcher_edit_test.cpp
  DEPS launcher_view LIBS qx_minizip WHERE both)
qx_add_fuzz(NAME launcher_fuzz SOURCES tests/ui/launcher_fuzz.cpp DEPS launcher_view SECONDS 10)

# The launcher window and its three dialogs.
qx_add_component(NAME launcher_window WINDOWS_ONLY
  SOURCES ui/launcher_dlg_win.cpp ui/launcher_dialogs_win.cpp
  DEPS launcher_view dialog_util wnd messages archive language_plugin paths config
       emulation_thread
  LIBS comctl32 comdlg32 shell32 gdi32 user32)

# The launcher in the real program under wine: start-up, the scan and probe
# of a generated folder, sorting by header clicks, a double click opening a
# game, the header editor writing to disk, hiding and showing again.
# Included after shell/shell.cmake and tests/shell/open_gui.cmake.
if(QX_WINDOWS AND QX_CAN_RUN_WINDOWS AND QX_TESTS AND QX_UNIT_TESTS AND NOT QX_FUZZ
   AND TARGET Quenatrix AND TARGET english_qlp AND TARGET open_driver)
  add_executable(launcher_driver tests/ui/launcher_driver_win.cpp)
  target_include_directories(launcher_driver PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(launcher_driver PRIVATE user32)
  add_test(NAME launcher_gui_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/ui/launcher_gui_test.sh
            $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
            $<TARGET_FILE:launcher_driver> ${CMAKE_BINARY_DIR}/launcher-gui-test)
  set_tests_properties(launcher_gui_test PROPERTIES TIMEOUT 600 LABELS "windows;gui"
    RESOURCE_LOCK display SKIP_RETURN_CODE 77)
endif()
