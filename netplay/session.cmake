# The netplay session (settings, threads, status words, hosting and joining,
# starting and ending a game, chat queues, peer table) and the direct link's
# object with the program's one start of the sockets layer. Portable; only the sockets
# layer's start is Windows code.
set(_qx_session_libs)
if(QX_WINDOWS)
  set(_qx_session_libs ws2_32)
endif()
qx_add_component(NAME netplay_session
  SOURCES netplay/netplay_session.cpp netplay/netplay_chat.cpp netplay/net_socket.cpp
          netplay/netplay_host.cpp netplay/netplay_join.cpp netplay/netplay_links.cpp
          netplay/netplay_exchange.cpp
  NATIVE_SOURCES netplay/net_socket_posix.cpp
  WIN_SOURCES netplay/net_socket_win.cpp
  DEPS netplay_wire directory_client state_image rom_catalogue rom_capture thread_sync chat_typing nes
  LIBS ${_qx_session_libs})

# Tests over real loopback sockets start Winsock themselves under wine.
set(_qx_session_test_env)
if(QX_WINDOWS)
  set(_qx_session_test_env tests/netplay/winsock_env_win.cpp)
endif()
qx_add_test(NAME netplay_session_test
  SOURCES tests/netplay/netplay_session_test.cpp tests/netplay/netplay_chat_test.cpp
          tests/netplay/net_socket_test.cpp
  DEPS netplay_session WHERE both TSAN)
qx_add_test(NAME netplay_handshake_test
  SOURCES tests/netplay/netplay_handshake_test.cpp ${_qx_session_test_env}
  DEPS netplay_session WHERE both TSAN)
qx_add_test(NAME netplay_threads_test SOURCES tests/netplay/netplay_threads_test.cpp
  DEPS netplay_session WHERE both TSAN)
qx_add_test(NAME netplay_exchange_test SOURCES tests/netplay/netplay_exchange_test.cpp
  DEPS netplay_session WHERE both TSAN)
