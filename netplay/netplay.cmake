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
  NATIVE_SOURCES netplay/socket_layer_posix.cpp netplay/recode_text_posix.cpp
                 netplay/random_bytes_posix.cpp
  WIN_SOURCES netplay/socket_layer_win.cpp netplay/recode_text_win.cpp
              netplay/random_bytes_win.cpp netplay/system_library_win.cpp
  LIBS ${_qx_net_libs})

qx_add_test(NAME game_message_test SOURCES tests/netplay/game_message_test.cpp
            DEPS netplay_wire WHERE both)
