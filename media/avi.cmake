# AVI export: the two-stream RIFF writer with OpenDML (portable, on a file
# layer per platform).
qx_add_component(NAME avi
  SOURCES media/avi_writer.cpp
  NATIVE_SOURCES media/avi_file_posix.cpp
  WIN_SOURCES media/avi_file_win.cpp)

qx_add_test(NAME avi_writer_test SOURCES tests/media/avi_writer_test.cpp DEPS avi)
