# The program: start-up rules (portable), the registry check and the
# single-instance hand-off, the main window with its screen modes and menu,
# and the executable Quenatrix.exe with its own resources.
qx_add_component(NAME startup
  SOURCES shell/startup.cpp shell/screen_mode.cpp
  WIN_SOURCES shell/startup_win.cpp
  DEPS config)
if(QX_WINDOWS AND TARGET qx_startup)
  target_link_libraries(qx_startup PUBLIC advapi32 user32)
endif()

qx_add_component(NAME main_window WINDOWS_ONLY
  SOURCES shell/main_frame_win.cpp shell/screen_mode_win.cpp shell/main_menu_win.cpp
          shell/chat_settings_dlg_win.cpp shell/media_objects_win.cpp shell/open_game_win.cpp
          shell/menu_commands_win.cpp shell/shortcut_thread_win.cpp shell/chat_commands_win.cpp
          shell/netplay_commands_win.cpp shell/kaillera_win.cpp
  DEPS startup wnd messages language_plugin config profile paths ddraw input sound
       emulation_thread emulation_host recent_list nes open_game link_parser menu_commands
       menu_machine
       netplay_status netplay_dialog direct_link_dialog rom_capture kaillera_bridge cheat_windows
       tool_windows
       file_dialog settings_dialogs launcher_window avi_dialog machine_dialogs memory_map
       chat_window chat_bridge
  LIBS imm32 shell32 comctl32 winmm gdi32 user32)

qx_add_test(NAME startup_test SOURCES tests/shell/startup_test.cpp DEPS startup WHERE both)

if(NOT QX_WINDOWS)
  return()
endif()
enable_language(RC)

# The program's own resources: icon, version, its own dialogs and strings,
# and the small images drawn as text in shell/images (written out here as
# resource-script text that quenatrix.rc includes).
include(${CMAKE_SOURCE_DIR}/cmake/pixel_images.cmake)
set(QX_PIXEL_RC_DIR ${CMAKE_BINARY_DIR}/generated)
set(pixel_rc "// Written by CMake from shell/images: do not edit.\n\n")
qx_pixel_bitmap(OUT pixel_rc ID 113 FILE ${CMAKE_SOURCE_DIR}/shell/images/launcher_kinds.txt)
qx_pixel_icon(OUT pixel_rc ID 114 IMAGE_ID 1140 FILE ${CMAKE_SOURCE_DIR}/shell/images/sort_ascending.txt)
qx_pixel_icon(OUT pixel_rc ID 115 IMAGE_ID 1150 FILE ${CMAKE_SOURCE_DIR}/shell/images/sort_descending.txt)
file(CONFIGURE OUTPUT ${QX_PIXEL_RC_DIR}/pixel_images.rc CONTENT "${pixel_rc}" @ONLY)
set(QX_PROGRAM_RC ${CMAKE_SOURCE_DIR}/shell/quenatrix.rc)
set_source_files_properties(${QX_PROGRAM_RC} PROPERTIES
  INCLUDE_DIRECTORIES ${QX_PIXEL_RC_DIR}
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/shell/quenatrix.ico;${CMAKE_SOURCE_DIR}/shell/quenatrix_res.h;${CMAKE_SOURCE_DIR}/lang/resource_ids.h;${QX_PIXEL_RC_DIR}/pixel_images.rc;${QX_TITLE_DB}")

if(TARGET qx_main_window)
  add_executable(Quenatrix WIN32 shell/main_win.cpp ${QX_PROGRAM_RC})
  target_include_directories(Quenatrix PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(Quenatrix PRIVATE qx_main_window)
  # The language plug-in belongs beside the program.
  if(TARGET english_qlp)
    add_dependencies(Quenatrix english_qlp)
  endif()
else()
  message(WARNING "Quenatrix.exe: the main window component is missing, program left out")
endif()

# The help file, quenatrix.chm beside the program (Help > Help opens it),
# compiled from the HTML pages of shell/help by Free Pascal's chmcmd.
set(QX_HELP_DIR ${CMAKE_SOURCE_DIR}/shell/help)
set(QX_HELP_FILE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/quenatrix.chm)
file(GLOB qx_help_sources CONFIGURE_DEPENDS ${QX_HELP_DIR}/*)
find_program(QX_CHMCMD chmcmd)
if(QX_CHMCMD)
  # chmcmd writes into its working folder: a folder of its own, then copied.
  add_custom_command(OUTPUT ${QX_HELP_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/help
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/help ${QX_CHMCMD} --verbosity 0
            ${QX_HELP_DIR}/quenatrix.hhp
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/help/quenatrix.chm ${QX_HELP_FILE}
    DEPENDS ${qx_help_sources}
    COMMENT "Compiling the help file quenatrix.chm")
  add_custom_target(quenatrix_help ALL DEPENDS ${QX_HELP_FILE})
  if(TARGET Quenatrix)
    add_dependencies(Quenatrix quenatrix_help)
  endif()
else()
  message(WARNING "chmcmd (Debian's fp-utils) is missing: no help file; scripts/setup.sh installs it")
endif()
# The compiled help holds every page and every page it links to (read back
# by libchm's tools). Registered also without chmcmd, so that it fails.
if(QX_TESTS)
  add_test(NAME help_file_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/shell/help_file_test.sh ${QX_HELP_FILE} ${QX_HELP_DIR}
            ${CMAKE_BINARY_DIR}/help-file-test)
  set_tests_properties(help_file_test PROPERTIES TIMEOUT 60 LABELS "windows")
endif()

qx_add_test(NAME startup_win_test
  SOURCES tests/shell/startup_win_test.cpp ${QX_PROGRAM_RC}
  DEPS startup main_window WHERE windows GUI)
if(TARGET startup_win_test)
  target_include_directories(startup_win_test PRIVATE ${CMAKE_SOURCE_DIR})
  if(TARGET english_qlp)
    add_dependencies(startup_win_test english_qlp)
  endif()
endif()

qx_add_test(NAME open_game_win_test SOURCES tests/shell/open_game_win_test.cpp
  DEPS main_window WHERE windows)

# Drives the real program in folders of its own: window, plug-in, second
# instance, zoom, full screen, settings round trip, pause on deactivation.
qx_add_test(NAME main_window_test SOURCES tests/shell/qx_driver_win.cpp
  DEPS startup WHERE windows GUI TIMEOUT 600)
if(TARGET main_window_test AND TARGET Quenatrix)
  add_dependencies(main_window_test Quenatrix)
endif()
