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

# Windows: the URL check, the request routine against a fake WinINet, the
# protected token; and, with the native stand-in server of
# tools/matterbridge_standin.cpp, real requests and the whole bridge.
set(QX_MB_STANDIN "${CMAKE_SOURCE_DIR}/build/native/bin/matterbridge_standin" CACHE FILEPATH
    "Stand-in Matterbridge API server (native build) for the chat bridge's Windows test")
qx_add_test(NAME bridge_http_win_test SOURCES tests/netplay/bridge_http_win_test.cpp
  DEPS chat_bridge WHERE windows ARGS --gtest_filter=-StandIn.*)
if(QX_WINDOWS AND QX_CAN_RUN_WINDOWS AND QX_UNIT_TESTS AND TARGET bridge_http_win_test)
  add_test(NAME bridge_standin_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/netplay/bridge_standin_test.sh ${QX_MB_STANDIN}
            $<TARGET_FILE:bridge_http_win_test> ${CMAKE_BINARY_DIR}/test-work/bridge_standin_test)
  set_tests_properties(bridge_standin_test PROPERTIES TIMEOUT 120 LABELS windows
    SKIP_RETURN_CODE 77)
endif()
