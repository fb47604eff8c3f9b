# The Kaillera bridge: the value records, start data and block transfer that
# travel through the client library (portable, zlib), and the loader of the
# library itself.
qx_add_component(NAME kaillera_records SOURCES netplay/kaillera_records.cpp
  DEPS netplay_wire LIBS ZLIB::ZLIB)

qx_add_test(NAME kaillera_records_test SOURCES tests/netplay/kaillera_records_test.cpp
  DEPS kaillera_records WHERE both)

qx_add_fuzz(NAME kaillera_fuzz SOURCES tests/netplay/kaillera_fuzz.cpp
  DEPS kaillera_records SECONDS 10 INPUT_TIMEOUT 10)

# The client library's loader; outside Windows there is nothing to load.
qx_add_component(NAME kaillera_client SOURCES netplay/kaillera_client.cpp
  NATIVE_SOURCES netplay/kaillera_client_posix.cpp
  WIN_SOURCES netplay/kaillera_client_win.cpp)

if(QX_WINDOWS)
  # Stand-ins of kailleraclient.dll for the tests, kept out of the program
  # folder: one exports the plain names, one only the stdcall-decorated names,
  # one lacks an entry point.
  set(QX_TEST_KAILLERA_DIR ${CMAKE_BINARY_DIR}/test-kaillera)
  set(qx_kaillera_standins)
  foreach(kind plain decorated incomplete)
    add_library(kaillera_standin_${kind} MODULE tests/netplay/kaillera_standin_win.cpp
      tests/netplay/kaillera_standin_${kind}.def)
    set_target_properties(kaillera_standin_${kind} PROPERTIES
      PREFIX "" OUTPUT_NAME kailleraclient
      LIBRARY_OUTPUT_DIRECTORY ${QX_TEST_KAILLERA_DIR}/${kind})
    target_include_directories(kaillera_standin_${kind} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(kaillera_standin_${kind} PRIVATE ws2_32)
    list(APPEND qx_kaillera_standins kaillera_standin_${kind})
  endforeach()
endif()

qx_add_test(NAME kaillera_client_win_test SOURCES tests/netplay/kaillera_client_win_test.cpp
  DEPS kaillera_client WHERE windows)
if(TARGET kaillera_client_win_test)
  add_dependencies(kaillera_client_win_test ${qx_kaillera_standins})
endif()

# The bridge around the session: game map and list, the game start, the
# display name of a ROM file.
qx_add_component(NAME kaillera_bridge SOURCES netplay/kaillera_bridge.cpp
  DEPS netplay_session rom_capture rom_catalogue state_image kaillera_client paths)
qx_add_test(NAME kaillera_bridge_test SOURCES tests/netplay/kaillera_bridge_test.cpp
  DEPS kaillera_bridge WHERE both)
qx_add_test(NAME kaillera_bridge_win_test SOURCES tests/netplay/kaillera_bridge_win_test.cpp
  DEPS kaillera_bridge WHERE windows)
if(TARGET kaillera_bridge_win_test)
  add_dependencies(kaillera_bridge_win_test ${qx_kaillera_standins})
endif()

# The relay of the stand-in clients (a tool of the tests: the native
# program kaillera_relay, and the Windows tests run it on a thread).
qx_add_component(NAME kaillera_relay SOURCES tools/kaillera_relay.cpp DEPS netplay_wire)
if(NOT QX_WINDOWS AND NOT QX_FUZZ AND TARGET qx_kaillera_relay)
  add_executable(kaillera_relay tools/kaillera_relay_main.cpp)
  target_link_libraries(kaillera_relay PRIVATE qx_kaillera_relay)
endif()

# Two program instances under wine: each a kaillera_peer process.
if(QX_WINDOWS AND TARGET qx_kaillera_bridge)
  add_executable(kaillera_peer tests/netplay/kaillera_peer_win.cpp)
  target_link_libraries(kaillera_peer PRIVATE qx_kaillera_bridge qx_crc32 ws2_32)
endif()
qx_add_test(NAME kaillera_two_instances_win_test
  SOURCES tests/netplay/kaillera_two_instances_win_test.cpp tests/netplay/winsock_env_win.cpp
  DEPS kaillera_relay rom_identity title_database WHERE windows TIMEOUT 300)
if(TARGET kaillera_two_instances_win_test)
  add_dependencies(kaillera_two_instances_win_test kaillera_peer ${qx_kaillera_standins})
endif()
