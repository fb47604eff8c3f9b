# The netplay dialog 811 with its panes and the standalone encryption view:
# the rules portable (tested natively), the windows in their own file.
qx_add_component(NAME netplay_dialog
  SOURCES netplay/netplay_dialog.cpp
  WIN_SOURCES netplay/netplay_dialog_win.cpp
  DEPS netplay_session netplay_status directory_client config rom_capture state_image messages)
if(QX_WINDOWS AND TARGET qx_netplay_dialog)
  target_link_libraries(qx_netplay_dialog PUBLIC comdlg32 user32 gdi32)
endif()

qx_add_test(NAME netplay_dialog_test SOURCES tests/netplay/netplay_dialog_test.cpp
  DEPS netplay_dialog WHERE both)
qx_add_fuzz(NAME netplay_dialog_fuzz SOURCES tests/netplay/netplay_dialog_fuzz.cpp
            DEPS netplay_dialog SECONDS 10)
