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
          netplay/direct_link_setup.cpp
          netplay/netplay_host.cpp netplay/netplay_join.cpp netplay/netplay_links.cpp netplay/netplay_exchange.cpp
          netplay/netplay_late_join.cpp
          netplay/netplay_kaillera.cpp
  NATIVE_SOURCES netplay/net_socket_posix.cpp
  WIN_SOURCES netplay/net_socket_win.cpp
  DEPS netplay_wire directory_client state_image rom_catalogue rom_capture thread_sync chat_typing nes
       config kaillera_records kaillera_client
  LIBS ${_qx_session_libs})

# The per-frame log of a netplay game (the harness's, and the program's when
# its settings ask for one).
qx_add_component(NAME netplay_frame_log SOURCES netplay/netplay_frame_log.cpp DEPS nes crc32)
qx_add_test(NAME netplay_frame_log_test SOURCES tests/netplay/netplay_frame_log_test.cpp
  DEPS netplay_frame_log WHERE both)

# Tests over real loopback sockets start Winsock themselves under wine.
set(_qx_session_test_env)
if(QX_WINDOWS)
  set(_qx_session_test_env tests/netplay/winsock_env_win.cpp)
endif()
qx_add_test(NAME netplay_session_test
  SOURCES tests/netplay/netplay_session_test.cpp tests/netplay/netplay_chat_test.cpp
          tests/netplay/net_socket_test.cpp tests/netplay/netplay_kaillera_test.cpp
  DEPS netplay_session WHERE both TSAN)
qx_add_test(NAME netplay_handshake_test
  SOURCES tests/netplay/netplay_handshake_test.cpp ${_qx_session_test_env}
  DEPS netplay_session WHERE both TSAN)
qx_add_test(NAME netplay_threads_test SOURCES tests/netplay/netplay_threads_test.cpp
  DEPS netplay_session WHERE both TSAN)
qx_add_test(NAME netplay_late_join_test
  SOURCES tests/netplay/netplay_late_join_test.cpp ${_qx_session_test_env}
  DEPS netplay_session WHERE both TSAN)
qx_add_test(NAME direct_link_test SOURCES tests/netplay/direct_link_test.cpp
  DEPS netplay_session WHERE both)
qx_add_fuzz(NAME direct_link_fuzz SOURCES tests/netplay/direct_link_fuzz.cpp
  DEPS netplay_session SECONDS 10 INPUT_TIMEOUT 10)
# Winsock started for the test as in netplay/netplay.cmake (read before this file).
qx_add_test(NAME direct_link_loopback_test
  SOURCES tests/netplay/direct_link_loopback_test.cpp ${_qx_net_test_env}
  DEPS netplay_session WHERE both TSAN)
# The direct link's dialog, from the language plug-in's template.
qx_add_component(NAME direct_link_dialog WINDOWS_ONLY SOURCES netplay/net_play_dlg_win.cpp
  DEPS netplay_status dialog_util wnd messages config nes LIBS ws2_32)
qx_add_test(NAME direct_link_setup_test SOURCES tests/netplay/direct_link_setup_test.cpp
  DEPS netplay_session WHERE both)
qx_add_test(NAME netplay_exchange_test SOURCES tests/netplay/netplay_exchange_test.cpp
  DEPS netplay_session chat_bridge WHERE both TSAN)
qx_add_test(NAME netplay_spectator_test SOURCES tests/netplay/netplay_spectator_test.cpp
  DEPS netplay_session WHERE both)
