# Sound output: the stream's block bookkeeping, the clip-file parser and the
# WAV recorder (portable), and the DirectSound object.
qx_add_component(NAME sound
  SOURCES media/sound_stream.cpp media/wave_data.cpp media/wave_writer.cpp media/frame_sound.cpp
  WIN_SOURCES media/dsound_win.cpp
  DEPS config paths file_util)
if(QX_WINDOWS AND TARGET qx_sound)
  target_link_libraries(qx_sound PUBLIC qx_com dsound dxguid ole32)
endif()

qx_add_test(NAME sound_test
  SOURCES tests/media/sound_stream_test.cpp tests/media/wave_data_test.cpp
          tests/media/wave_writer_test.cpp tests/media/frame_sound_test.cpp
  DEPS sound WHERE both)
qx_add_fuzz(NAME wave_data_fuzz SOURCES tests/media/wave_data_fuzz.cpp DEPS sound SECONDS 10)

# Under wine: with the harness's ALSA null sink as the sound card, and once
# more with wine's audio drivers turned off, as on a machine without one.
qx_add_test(NAME dsound_win_test SOURCES tests/media/dsound_win_test.cpp
  DEPS sound WHERE windows GUI)
if(TARGET dsound_win_test AND QX_CAN_RUN_WINDOWS)
  add_test(NAME dsound_win_no_device_test
    COMMAND dsound_win_test --gtest_filter=DirectSoundTest.NoSoundCardGoesOnSilently)
  set_tests_properties(dsound_win_no_device_test PROPERTIES
    ENVIRONMENT "QX_DSOUND_TEST_NO_DEVICE=1;WINEDLLOVERRIDES=mscoree,mshtml,winealsa.drv,winepulse.drv,wineoss.drv="
    TIMEOUT 120 RESOURCE_LOCK display LABELS "windows;gui")
endif()
