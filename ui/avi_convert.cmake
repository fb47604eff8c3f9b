# Movie-to-AVI conversion: the frames, the sound, the texts and the output
# file (portable, tested natively on the generated test game); the dialog
# with its worker thread (Windows-only).
qx_add_component(NAME avi_conversion SOURCES ui/avi_conversion.cpp
  DEPS nes avi render sound file_util paths messages)
qx_add_test(NAME avi_conversion_test SOURCES tests/ui/avi_conversion_test.cpp
  DEPS avi_conversion config crc32)

qx_add_component(NAME avi_dialog WINDOWS_ONLY SOURCES ui/avi_conv_dlg_win.cpp
  DEPS avi_conversion settings_forms dialog_util wnd messages config file_dialog paths ddraw
       menu_commands startup
  LIBS winmm comdlg32 user32)
