# The netplay session (settings, threads, status words, starting and ending a
# game, chat queues, peer table) and the direct link's object with the
# program's one start of the sockets layer. Portable; only the sockets
# layer's start is Windows code.
set(_qx_session_libs)
if(QX_WINDOWS)
  set(_qx_session_libs ws2_32)
endif()
qx_add_component(NAME netplay_session
  SOURCES netplay/netplay_session.cpp netplay/netplay_chat.cpp netplay/net_socket.cpp
          netplay/netplay_kaillera.cpp
  NATIVE_SOURCES netplay/net_socket_posix.cpp
  WIN_SOURCES netplay/net_socket_win.cpp
  DEPS netplay_wire state_image thread_sync chat_typing nes kaillera_records kaillera_client
  LIBS ${_qx_session_libs})

qx_add_test(NAME netplay_session_test
  SOURCES tests/netplay/netplay_session_test.cpp tests/netplay/netplay_chat_test.cpp
          tests/netplay/net_socket_test.cpp tests/netplay/netplay_kaillera_test.cpp
  DEPS netplay_session WHERE both TSAN)
qx_add_test(NAME netplay_threads_test SOURCES tests/netplay/netplay_threads_test.cpp
  DEPS netplay_session WHERE both TSAN)
