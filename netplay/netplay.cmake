# What the program asks about netplay (no link exists yet).
qx_add_component(NAME netplay_status SOURCES netplay/netplay_status.cpp)

# The netplay wire: sockets with deadlines, text lines, the game protocol's
# framing and messages. Everything but the socket layer, the code-page
# conversion and the Windows random sources is portable.
set(_qx_net_libs)
if(QX_WINDOWS)
  set(_qx_net_libs ws2_32)
endif()
qx_add_component(NAME netplay_wire
  SOURCES netplay/socket_layer.cpp netplay/transport.cpp netplay/text_codec.cpp
          netplay/peer_link.cpp netplay/game_message.cpp netplay/game_io.cpp
          netplay/game_link.cpp netplay/random_bytes.cpp netplay/system_library.cpp
          netplay/udp_tunnel.cpp
  NATIVE_SOURCES netplay/socket_layer_posix.cpp netplay/recode_text_posix.cpp
                 netplay/random_bytes_posix.cpp
  WIN_SOURCES netplay/socket_layer_win.cpp netplay/recode_text_win.cpp
              netplay/random_bytes_win.cpp netplay/system_library_win.cpp
  LIBS ${_qx_net_libs})

qx_add_test(NAME game_message_test SOURCES tests/netplay/game_message_test.cpp
            DEPS netplay_wire WHERE both)
qx_add_test(NAME netplay_transport_test SOURCES tests/netplay/transport_test.cpp
            DEPS netplay_wire WHERE both)
qx_add_test(NAME game_io_test SOURCES tests/netplay/game_io_test.cpp
            DEPS netplay_wire WHERE both)

# Tests over real loopback sockets start Winsock themselves under wine.
set(_qx_net_test_env)
if(QX_WINDOWS)
  set(_qx_net_test_env tests/netplay/winsock_env_win.cpp)
endif()
qx_add_test(NAME netplay_loopback_test
            SOURCES tests/netplay/loopback_test.cpp ${_qx_net_test_env}
            DEPS netplay_wire WHERE both)
qx_add_test(NAME udp_tunnel_test SOURCES tests/netplay/udp_tunnel_test.cpp ${_qx_net_test_env}
            DEPS netplay_wire WHERE both)
# Under wine the lossy game and the quick cases: the 8 MiB transfer and the
# plain game add nothing Winsock-specific there.
qx_add_test(NAME udp_tunnel_loopback_test
            SOURCES tests/netplay/udp_tunnel_loopback_test.cpp ${_qx_net_test_env}
            DEPS netplay_wire lossy_proxy WHERE both
            ARGS --gtest_filter=*Lossy*:*ReceiveLimit*:*Closing*)
qx_add_test(NAME netplay_system_sources_test SOURCES tests/netplay/system_sources_test.cpp
            DEPS netplay_wire WHERE both)
qx_add_test(NAME netplay_system_sources_win_test SOURCES tests/netplay/system_sources_win_test.cpp
            DEPS netplay_wire WHERE windows)

qx_add_fuzz(NAME netplay_message_fuzz SOURCES tests/netplay/netplay_message_fuzz.cpp
            DEPS netplay_wire SECONDS 10)
qx_add_fuzz(NAME tunnel_datagram_fuzz SOURCES tests/netplay/tunnel_datagram_fuzz.cpp
            DEPS netplay_wire SECONDS 10 INPUT_TIMEOUT 10)
qx_add_fuzz(NAME netplay_reader_fuzz SOURCES tests/netplay/netplay_reader_fuzz.cpp
            DEPS netplay_wire SECONDS 10 INPUT_TIMEOUT 10)
