# Path operations and the program folder (portable; the folder chooser is
# Windows-only), the COM nesting count, the profile accessors and the
# per-game options.
qx_add_component(NAME paths
  SOURCES base/paths.cpp base/app_paths.cpp
  NATIVE_SOURCES base/paths_posix.cpp base/app_paths_posix.cpp
  WIN_SOURCES base/paths_win.cpp base/app_paths_win.cpp)
if(QX_WINDOWS)
  target_link_libraries(qx_paths PUBLIC shell32 ole32)
endif()

qx_add_component(NAME com WINDOWS_ONLY SOURCES base/com_win.cpp LIBS ole32)

qx_add_component(NAME profile WINDOWS_ONLY SOURCES base/profile_win.cpp DEPS paths file_util)

qx_add_component(NAME game_options
  SOURCES base/game_options.cpp
  NATIVE_SOURCES base/game_options_posix.cpp
  WIN_SOURCES base/game_options_win.cpp)
if(QX_WINDOWS)
  target_link_libraries(qx_game_options PUBLIC qx_profile)
endif()

qx_add_test(NAME paths_test SOURCES tests/base/paths_test.cpp DEPS paths WHERE both)
qx_add_test(NAME paths_win_test SOURCES tests/base/paths_win_test.cpp DEPS paths com
            WHERE windows GUI)
qx_add_test(NAME profile_test SOURCES tests/base/profile_test.cpp DEPS profile game_options
            WHERE windows)
qx_add_test(NAME game_options_test SOURCES tests/base/game_options_test.cpp DEPS game_options
            WHERE both)
if(TARGET paths_test AND QX_WINDOWS)
  target_link_libraries(paths_test PRIVATE shlwapi)  # compared with the shell's own functions
endif()
qx_add_fuzz(NAME paths_fuzz SOURCES tests/base/paths_fuzz.cpp DEPS paths SECONDS 10)
