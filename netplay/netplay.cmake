# What the program asks about netplay, answered by the program's session and
# direct link (netplay/session.cmake), which live here.
qx_add_component(NAME netplay_status SOURCES netplay/netplay_status.cpp DEPS netplay_session)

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
            DEPS netplay_wire lossy_proxy rom_identity WHERE both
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

# The ROM title database, written by the build from the project's own test
# games (netplay/title_list.txt names them): the bytes go into the Windows
# program as resource 810 and into the other builds as data. Without the
# assembler (or in the fuzz build) it holds no title.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(QX_TITLE_DB_DIR ${CMAKE_BINARY_DIR}/generated)
set(QX_TITLE_DB ${QX_TITLE_DB_DIR}/title_database.bin)
set(_qx_title_games)
set(_qx_title_files)
if(QX_CA65 AND QX_LD65 AND NOT QX_FUZZ)
  file(STRINGS ${CMAKE_SOURCE_DIR}/netplay/title_list.txt _qx_title_lines)
  foreach(_qx_line IN LISTS _qx_title_lines)
    if(_qx_line MATCHES "^([a-z0-9_]+)\t(.+)$")
      list(APPEND _qx_title_games "${CMAKE_BINARY_DIR}/nes/${CMAKE_MATCH_1}.nes=${CMAKE_MATCH_2}")
      list(APPEND _qx_title_files ${CMAKE_BINARY_DIR}/nes/${CMAKE_MATCH_1}.nes)
    endif()
  endforeach()
endif()
add_custom_command(OUTPUT ${QX_TITLE_DB} ${QX_TITLE_DB_DIR}/title_database.inc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QX_TITLE_DB_DIR}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/make_title_database.py
          ${QX_TITLE_DB} ${QX_TITLE_DB_DIR}/title_database.inc ${_qx_title_games}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_title_database.py ${CMAKE_SOURCE_DIR}/netplay/title_list.txt
          ${_qx_title_files}
  COMMENT "Writing the ROM title database" VERBATIM)
add_custom_target(title_database DEPENDS ${QX_TITLE_DB})

qx_add_component(NAME title_database SOURCES netplay/title_database.cpp
  NATIVE_SOURCES netplay/title_database_data.cpp WIN_SOURCES netplay/title_database_win.cpp
  DEPS sha256 crc32 paths)
if(TARGET qx_title_database)
  add_dependencies(qx_title_database title_database)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/netplay/title_database_data.cpp PROPERTIES
    INCLUDE_DIRECTORIES ${QX_TITLE_DB_DIR} OBJECT_DEPENDS ${QX_TITLE_DB_DIR}/title_database.inc)
endif()

# What travels between peers: ROM identity, the ROM catalogue and the state
# image.
qx_add_component(NAME rom_identity SOURCES netplay/rom_identity.cpp
  DEPS sha256 archive file_util paths rom)
# The running game's identity, which reads the machine.
qx_add_component(NAME rom_capture SOURCES netplay/rom_capture.cpp
  DEPS rom_identity title_database nes)
qx_add_component(NAME rom_catalogue SOURCES netplay/rom_catalogue.cpp
  DEPS rom_identity title_database folder_listing config file_util)
qx_add_component(NAME state_image SOURCES netplay/state_image.cpp DEPS nes file_util)

qx_add_test(NAME title_database_test SOURCES tests/netplay/title_database_test.cpp
  DEPS title_database WHERE both)
qx_add_test(NAME rom_identity_test SOURCES tests/netplay/rom_identity_test.cpp
  DEPS rom_capture LIBS qx_minizip WHERE both)
qx_add_test(NAME rom_catalogue_test SOURCES tests/netplay/rom_catalogue_test.cpp
  DEPS rom_catalogue LIBS qx_minizip WHERE both)
qx_add_test(NAME rom_catalogue_win_test SOURCES tests/netplay/rom_catalogue_win_test.cpp
  DEPS rom_catalogue LIBS qx_minizip WHERE windows)
qx_add_test(NAME state_image_test SOURCES tests/netplay/state_image_test.cpp
  DEPS state_image WHERE both)
if(QX_WINDOWS)
  enable_language(RC)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/netplay/title_database.rc PROPERTIES
    INCLUDE_DIRECTORIES ${QX_TITLE_DB_DIR} OBJECT_DEPENDS ${QX_TITLE_DB})
endif()
foreach(_qx_t title_database_test rom_identity_test rom_catalogue_test)
  if(TARGET ${_qx_t})
    target_compile_definitions(${_qx_t} PRIVATE QX_TITLE_DB_FILE="${QX_TITLE_DB}"
      QX_NES_DIR="${CMAKE_BINARY_DIR}/nes/")
    add_dependencies(${_qx_t} title_database)
    if(QX_WINDOWS)
      # The database as the program carries it: resource 810.
      target_sources(${_qx_t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/netplay/title_database.rc)
    endif()
  endif()
endforeach()

qx_add_fuzz(NAME rom_identity_fuzz SOURCES tests/netplay/rom_identity_fuzz.cpp
  DEPS rom_identity LIBS qx_minizip SECONDS 10)
qx_add_fuzz(NAME rom_cache_fuzz SOURCES tests/netplay/rom_cache_fuzz.cpp DEPS rom_catalogue SECONDS 10)
qx_add_fuzz(NAME state_image_fuzz SOURCES tests/netplay/state_image_fuzz.cpp
  DEPS state_image SECONDS 20 INPUT_TIMEOUT 10)

# Wine makes no junction or symbolic link: the Windows catalogue test finds a
# folder link made here, a Unix symbolic link that wine reports as a reparse
# point.
if(QX_WINDOWS AND QX_CAN_RUN_WINDOWS AND TARGET rom_catalogue_test AND QX_UNIT_TESTS)
  set(_qx_catalogue ${CMAKE_BINARY_DIR}/test-work/rom_catalogue_test/catalogue)
  file(MAKE_DIRECTORY ${_qx_catalogue}/roms ${_qx_catalogue}/other)
  if(NOT IS_SYMLINK ${_qx_catalogue}/roms/link)
    file(CREATE_LINK ${_qx_catalogue}/other ${_qx_catalogue}/roms/link SYMBOLIC)
  endif()
endif()

# The waiting-game directory's client: the list the dialog shows, the
# registration of a hosted game with its reachability probe, the keep-alive.
qx_add_component(NAME directory_client SOURCES netplay/directory_client.cpp DEPS netplay_wire)
qx_add_test(NAME directory_client_test SOURCES tests/netplay/directory_client_test.cpp ${_qx_net_test_env}
            DEPS directory_client WHERE both)
qx_add_fuzz(NAME directory_fuzz SOURCES tests/netplay/directory_fuzz.cpp
            DEPS directory_client SECONDS 10 INPUT_TIMEOUT 10)
qx_add_test(NAME directory_text_win_test SOURCES tests/netplay/directory_text_win_test.cpp
            DEPS directory_client WHERE windows)
