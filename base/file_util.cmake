if(QX_WINDOWS)
  qx_add_component(NAME file_util SOURCES base/file_util.cpp base/file_util_win.cpp DEPS paths)
else()
  qx_add_component(NAME file_util SOURCES base/file_util.cpp base/file_util_posix.cpp DEPS paths)
endif()
qx_add_test(NAME file_util_test SOURCES tests/base/file_util_test.cpp DEPS file_util WHERE both)
# The writer on a drive that refuses the tag query (FAT, exFAT): the test
# program stands in for that query of the system's.
qx_add_test(NAME file_util_fat_win_test SOURCES tests/base/file_util_fat_win_test.cpp
            DEPS file_util WHERE windows)
