# The chat bridge to a Matterbridge server: the API's JSON texts, the
# queues, modes and poll spacing (portable, with the request and the clock
# injected), and the WinINet client, the protected token and the settings
# file (Windows).
set(_qx_bridge_libs)
if(QX_WINDOWS)
  set(_qx_bridge_libs crypt32)
endif()
qx_add_component(NAME chat_bridge
  SOURCES netplay/bridge_json.cpp netplay/chat_bridge.cpp
  NATIVE_SOURCES netplay/chat_bridge_posix.cpp
  WIN_SOURCES netplay/chat_bridge_win.cpp netplay/bridge_http_win.cpp
  DEPS netplay_wire thread_sync paths
  LIBS ${_qx_bridge_libs})

qx_add_test(NAME bridge_json_test SOURCES tests/netplay/bridge_json_test.cpp
  DEPS chat_bridge WHERE both)
qx_add_test(NAME chat_bridge_test SOURCES tests/netplay/chat_bridge_test.cpp
  DEPS chat_bridge WHERE both TSAN)

qx_add_fuzz(NAME json_fuzz SOURCES tests/netplay/json_fuzz.cpp DEPS chat_bridge
  SECONDS 10 INPUT_TIMEOUT 10)
