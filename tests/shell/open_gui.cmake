# The GUI tests of the shell: the program opening games from the command line, a second instance and
# links, driven from outside under wine and Xvfb: the picture against the
# headless runner's frame, a held key reaching the game, probe and link
# messages, and the recent lists across restarts. Included after
# shell/shell.cmake, so the program target is known here.
set(QX_QXRUN "${CMAKE_SOURCE_DIR}/build/native/bin/qxrun" CACHE FILEPATH
    "Headless runner (native build) whose frames the picture test compares against")

set(QX_KAILLERA_RELAY "${CMAKE_SOURCE_DIR}/build/native/bin/kaillera_relay" CACHE FILEPATH
    "Relay of the stand-in Kaillera clients (native build) that the Kaillera game test plays through")

set(QX_TEST_DIRECTORY "${CMAKE_SOURCE_DIR}/build/native/bin/test_directory" CACHE FILEPATH
    "Test waiting-game directory (native build) that the netplay game test lists on")

if(QX_WINDOWS AND QX_CAN_RUN_WINDOWS AND QX_TESTS AND QX_UNIT_TESTS AND NOT QX_FUZZ
   AND TARGET Quenatrix AND TARGET english_qlp AND TARGET qx_render)
  add_executable(open_driver tests/shell/open_driver_win.cpp tests/shell/dialog_driver_win.cpp
    tests/shell/open_test_roms.cpp tests/shell/pnm_picture.cpp)
  target_include_directories(open_driver PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(open_driver PRIVATE qx_render qx_startup qx_crc32 user32 comctl32)
  add_test(NAME open_gui_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/shell/open_gui_test.sh
            $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
            ${QX_QXRUN} ${CMAKE_BINARY_DIR}/open-gui-test)
  set_tests_properties(open_gui_test PROPERTIES TIMEOUT 600 LABELS "windows;gui"
    RESOURCE_LOCK display SKIP_RETURN_CODE 77)
  # Saved data on full and unreadable disks: mounts small file systems (root).
  add_test(NAME saved_data_gui_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/shell/saved_data_gui_test.sh
            $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
            ${CMAKE_BINARY_DIR}/saved-data-gui-test)
  set_tests_properties(saved_data_gui_test PROPERTIES TIMEOUT 300 LABELS "windows;gui"
    RESOURCE_LOCK display SKIP_RETURN_CODE 77)
  # Recordings on a full disk: mounts a small file system (root).
  add_test(NAME recording_gui_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/shell/recording_gui_test.sh
            $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
            ${CMAKE_BINARY_DIR}/recording-gui-test)
  set_tests_properties(recording_gui_test PROPERTIES TIMEOUT 300 LABELS "windows;gui"
    RESOURCE_LOCK display SKIP_RETURN_CODE 77)
  # The menu commands through the real menu and keyboard.
  add_test(NAME menu_gui_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/shell/menu_gui_test.sh
            $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
            ${CMAKE_BINARY_DIR}/menu-gui-test)
  set_tests_properties(menu_gui_test PROPERTIES TIMEOUT 600 LABELS "windows;gui"
    RESOURCE_LOCK display SKIP_RETURN_CODE 77)
  # The netplay seams: the sockets layer with the main window, a movie's chat
  # on screen and in the chat display.
  add_test(NAME netplay_seams_gui_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/shell/netplay_seams_gui_test.sh
            $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
            ${CMAKE_BINARY_DIR}/netplay-seams-gui-test)
  set_tests_properties(netplay_seams_gui_test PROPERTIES TIMEOUT 300 LABELS "windows;gui"
    RESOURCE_LOCK display SKIP_RETURN_CODE 77)
  # The netplay dialog and its panes, opened by links.
  add_test(NAME netplay_dialog_gui_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/shell/netplay_dialog_gui_test.sh
            $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
            ${CMAKE_BINARY_DIR}/netplay-dialog-gui-test)
  set_tests_properties(netplay_dialog_gui_test PROPERTIES TIMEOUT 300 LABELS "windows;gui"
    RESOURCE_LOCK display SKIP_RETURN_CODE 77)
  # Two programs host and join a netplay game through the dialog.
  add_test(NAME netplay_game_gui_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/shell/netplay_game_gui_test.sh
            $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
            ${CMAKE_BINARY_DIR}/netplay-game-gui-test ${QX_TEST_DIRECTORY})
  set_tests_properties(netplay_game_gui_test PROPERTIES TIMEOUT 300 LABELS "windows;gui"
    RESOURCE_LOCK display SKIP_RETURN_CODE 77)
  # Two programs play Kaillera games through the stand-in client libraries.
  if(DEFINED QX_TEST_KAILLERA_DIR)
    add_test(NAME kaillera_gui_test
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/shell/kaillera_gui_test.sh
              $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
              ${CMAKE_BINARY_DIR}/kaillera-gui-test ${QX_KAILLERA_RELAY} ${QX_TEST_KAILLERA_DIR})
    set_tests_properties(kaillera_gui_test PROPERTIES TIMEOUT 300 LABELS "windows;gui"
      RESOURCE_LOCK display SKIP_RETURN_CODE 77)
  endif()
  # Two programs play over the direct link, opened from the netplay dialog.
  add_test(NAME direct_link_gui_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/shell/direct_link_gui_test.sh
            $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
            ${CMAKE_BINARY_DIR}/direct-link-gui-test)
  set_tests_properties(direct_link_gui_test PROPERTIES TIMEOUT 300 LABELS "windows;gui"
    RESOURCE_LOCK display SKIP_RETURN_CODE 77)
  # A further program's hand-over while a dialog holds the running game.
  add_test(NAME handover_gui_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/shell/handover_gui_test.sh
            $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
            ${CMAKE_BINARY_DIR}/handover-gui-test)
  set_tests_properties(handover_gui_test PROPERTIES TIMEOUT 300 LABELS "windows;gui"
    RESOURCE_LOCK display SKIP_RETURN_CODE 77)
  # The chat window, on-screen chat and movie chat.
  add_test(NAME chat_gui_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/shell/chat_gui_test.sh
            $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
            ${CMAKE_BINARY_DIR}/chat-gui-test)
  set_tests_properties(chat_gui_test PROPERTIES TIMEOUT 300 LABELS "windows;gui"
    RESOURCE_LOCK display SKIP_RETURN_CODE 77)
  # Keys typed into one program never reach another, inactive one.
  add_test(NAME inactive_keys_gui_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/shell/inactive_keys_gui_test.sh
            $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
            ${CMAKE_BINARY_DIR}/inactive-keys-gui-test)
  set_tests_properties(inactive_keys_gui_test PROPERTIES TIMEOUT 120 LABELS "windows;gui"
    RESOURCE_LOCK display SKIP_RETURN_CODE 77)
  # Shortcut keys, ticks and key texts with the real keyboard.
  add_test(NAME shortcut_gui_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/shell/shortcut_gui_test.sh
            $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
            ${CMAKE_BINARY_DIR}/shortcut-gui-test)
  set_tests_properties(shortcut_gui_test PROPERTIES TIMEOUT 600 LABELS "windows;gui"
    RESOURCE_LOCK display SKIP_RETURN_CODE 77)
endif()

qx_add_test(NAME recent_list_win_test SOURCES tests/shell/recent_list_win_test.cpp
            DEPS recent_list WHERE windows)
