# The process-wide configuration and its key tests. Load and Save go through
# the Windows profile functions, so they exist only in the Windows build.
qx_add_component(NAME config
  SOURCES base/config.cpp
  WIN_SOURCES base/config_win.cpp)
if(QX_WINDOWS)
  target_link_libraries(qx_config PUBLIC qx_profile)
endif()

qx_add_test(NAME config_test SOURCES tests/base/config_test.cpp DEPS config WHERE both)
qx_add_test(NAME config_win_test SOURCES tests/base/config_win_test.cpp DEPS config WHERE windows)
