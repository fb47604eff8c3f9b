# The chat window: its log, input and layout rules (portable, tested
# natively) and the window itself.
qx_add_component(NAME chat_text SOURCES ui/chat_text.cpp)
qx_add_test(NAME chat_text_test SOURCES tests/ui/chat_text_test.cpp DEPS chat_text WHERE both)

qx_add_component(NAME chat_window WINDOWS_ONLY
  SOURCES ui/chat_dlg_win.cpp
  DEPS chat_text dialog_util wnd config startup netplay_status
  LIBS user32 gdi32)
