# AVI export: the two-stream RIFF writer with OpenDML, the ACM stage and the
# encoder (portable, with stand-ins for the system codecs in tests), on a
# file layer and the system's codecs per platform.
qx_add_component(NAME avi
  SOURCES media/avi_writer.cpp media/acm_converter.cpp media/avi_encoder.cpp
  NATIVE_SOURCES media/avi_file_posix.cpp media/avi_codecs_posix.cpp
  WIN_SOURCES media/avi_file_win.cpp media/avi_codecs_win.cpp)
if(QX_WINDOWS AND TARGET qx_avi)
  target_link_libraries(qx_avi PUBLIC msvfw32 msacm32 winmm)
endif()

qx_add_test(NAME avi_writer_test SOURCES tests/media/avi_writer_test.cpp DEPS avi)
qx_add_test(NAME acm_converter_test SOURCES tests/media/acm_converter_test.cpp DEPS avi)
qx_add_test(NAME avi_encoder_test SOURCES tests/media/avi_encoder_test.cpp DEPS avi)
qx_add_fuzz(NAME acm_output_fuzz SOURCES tests/media/acm_output_fuzz.cpp DEPS avi SECONDS 10)
# Under wine: exports with wine's own codecs, read back by ffprobe.
qx_add_test(NAME avi_export_win_test SOURCES tests/media/avi_export_win_test.cpp DEPS avi LIBS msacm32
            WHERE windows TIMEOUT 300)
