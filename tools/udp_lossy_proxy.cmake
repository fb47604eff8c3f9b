# The lossy UDP forwarder: its core is a library so the tunnel's tests run it
# in-process (natively and under wine); the tool itself is native.
qx_add_component(NAME lossy_proxy SOURCES tools/lossy_proxy.cpp DEPS netplay_wire)
if(NOT QX_WINDOWS AND NOT QX_FUZZ AND TARGET qx_lossy_proxy)
  add_executable(udp_lossy_proxy tools/udp_lossy_proxy.cpp)
  target_link_libraries(udp_lossy_proxy PRIVATE qx_lossy_proxy)
endif()
qx_add_test(NAME lossy_proxy_test SOURCES tests/tools/lossy_proxy_test.cpp DEPS lossy_proxy)
# A host and a joiner as separate processes through the tool.
if(TARGET udp_lossy_proxy AND NOT QX_SANITIZE)
  add_executable(tunnel_transfer tests/tools/tunnel_transfer.cpp)
  target_link_libraries(tunnel_transfer PRIVATE qx_netplay_wire)
  qx_add_command_test(NAME udp_lossy_proxy_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/udp_lossy_proxy_test.sh
            $<TARGET_FILE:udp_lossy_proxy> $<TARGET_FILE:tunnel_transfer>
            ${CMAKE_BINARY_DIR}/udp-lossy-proxy-test
    TIMEOUT 300)
endif()

# Hosting, joining and playing through the tunnel and this proxy, between qxnet
# processes.
if(TARGET udp_lossy_proxy AND TARGET qxnet AND TARGET write_test_rom)
  qx_add_command_test(NAME qxnet_udp_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/netplay/qxnet_udp_test.sh $<TARGET_FILE:qxnet>
            $<TARGET_FILE:write_test_rom> $<TARGET_FILE:udp_lossy_proxy>
            ${CMAKE_BINARY_DIR}/qxnet-udp-test
    TIMEOUT 180 LABELS netplay)
  qx_add_command_test(NAME qxnet_udp_game_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/netplay/qxnet_udp_game_test.sh $<TARGET_FILE:qxnet>
            $<TARGET_FILE:write_test_rom> $<TARGET_FILE:udp_lossy_proxy>
            ${CMAKE_SOURCE_DIR}/tools/compare_netplay_logs.py ${CMAKE_BINARY_DIR}/qxnet-udp-game-test
    TIMEOUT 180 LABELS netplay)
endif()
