# qxnet, the netplay harness: hosts, joins, watches or plays a hostile peer
# from the command line. Built natively and for Windows, so one side of a
# process test can run under wine.
if(NOT QX_FUZZ AND NOT QX_TSAN AND TARGET qx_netplay_session)
  if(QX_WINDOWS)
    add_executable(qxnet tools/qxnet.cpp tools/qxnet_play.cpp tools/qxnet_sockets_win.cpp)
    target_link_libraries(qxnet PRIVATE qx_netplay_session qx_session_link ws2_32)
  else()
    add_executable(qxnet tools/qxnet.cpp tools/qxnet_play.cpp tools/qxnet_sockets_posix.cpp)
    target_link_libraries(qxnet PRIVATE qx_netplay_session qx_session_link)
  endif()
endif()

# Netplay between processes on 127.0.0.1, with games written by
# write_test_rom.
if(TARGET qxnet AND TARGET write_test_rom)
  qx_add_command_test(NAME qxnet_lobby_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/netplay/qxnet_lobby_test.sh $<TARGET_FILE:qxnet>
            $<TARGET_FILE:write_test_rom> ${CMAKE_BINARY_DIR}/qxnet-lobby-test
    TIMEOUT 180 LABELS netplay)
  qx_add_command_test(NAME qxnet_hostile_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/netplay/qxnet_hostile_test.sh $<TARGET_FILE:qxnet>
            $<TARGET_FILE:write_test_rom> ${CMAKE_BINARY_DIR}/qxnet-hostile-test
    TIMEOUT 180 LABELS netplay)
  qx_add_command_test(NAME qxnet_game_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/netplay/qxnet_game_test.sh $<TARGET_FILE:qxnet>
            $<TARGET_FILE:write_test_rom> ${CMAKE_SOURCE_DIR}/tools/compare_netplay_logs.py
            ${CMAKE_BINARY_DIR}/qxnet-game-test
    TIMEOUT 240 LABELS netplay)
  qx_add_command_test(NAME qxnet_late_join_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/netplay/qxnet_late_join_test.sh $<TARGET_FILE:qxnet>
            $<TARGET_FILE:write_test_rom> ${CMAKE_SOURCE_DIR}/tools/compare_netplay_logs.py
            ${CMAKE_BINARY_DIR}/qxnet-late-join-test
    TIMEOUT 180 LABELS netplay)
  qx_add_command_test(NAME qxnet_spectator_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/netplay/qxnet_spectator_test.sh $<TARGET_FILE:qxnet>
            $<TARGET_FILE:write_test_rom> ${CMAKE_SOURCE_DIR}/tools/compare_netplay_logs.py
            ${CMAKE_BINARY_DIR}/qxnet-spectator-test
    TIMEOUT 120 LABELS netplay)
  qx_add_command_test(NAME qxnet_stopped_player_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/netplay/qxnet_stopped_player_test.sh $<TARGET_FILE:qxnet>
            $<TARGET_FILE:write_test_rom> ${CMAKE_SOURCE_DIR}/tools/compare_netplay_logs.py
            ${CMAKE_BINARY_DIR}/qxnet-stopped-player-test
    TIMEOUT 240 LABELS netplay)
endif()
# One side under wine, the other a native process of build/native (which
# scripts/build.sh builds first; without it the test is skipped).
if(TARGET qxnet AND QX_WINDOWS AND QX_CAN_RUN_WINDOWS AND QX_UNIT_TESTS)
  add_test(NAME qxnet_wine_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/netplay/qxnet_wine_test.sh $<TARGET_FILE:qxnet>
            ${CMAKE_SOURCE_DIR}/build/native/bin/qxnet
            ${CMAKE_SOURCE_DIR}/build/native/bin/write_test_rom
            ${CMAKE_BINARY_DIR}/test-work/qxnet_wine_test)
  set_tests_properties(qxnet_wine_test PROPERTIES TIMEOUT 300 LABELS windows SKIP_RETURN_CODE 77)
endif()
