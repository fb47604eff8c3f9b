# The emulation thread: the mailbox, the frame pacing, and the thread with
# its commands and frame loop (its thread and events are base/thread_sync).
qx_add_component(NAME mailbox SOURCES shell/mailbox.cpp DEPS thread_sync)

qx_add_component(NAME frame_pacer SOURCES shell/frame_pacer.cpp DEPS config)

qx_add_component(NAME emulation_thread SOURCES shell/emulation_thread.cpp
  DEPS mailbox chat_typing frame_pacer nes sound messages config netplay_session state_image file_util
       paths render)

qx_add_test(NAME mailbox_test SOURCES tests/shell/mailbox_test.cpp DEPS mailbox WHERE both TSAN)
qx_add_test(NAME frame_pacer_test SOURCES tests/shell/frame_pacer_test.cpp
  DEPS frame_pacer WHERE both)
qx_add_test(NAME emulation_thread_test SOURCES tests/shell/emulation_thread_test.cpp
  DEPS emulation_thread WHERE both)
qx_add_bench(NAME emulation_thread_bench SOURCES tests/shell/emulation_thread_bench.cpp
  DEPS emulation_thread)

# The thread's link port bound to a netplay session (the program and the
# netplay harness).
qx_add_component(NAME session_link SOURCES shell/session_link.cpp
  DEPS emulation_thread netplay_session netplay_frame_log menu_commands)
qx_add_test(NAME emulation_thread_netplay_test
  SOURCES tests/shell/emulation_thread_netplay_test.cpp DEPS session_link WHERE both)
qx_add_test(NAME session_link_test SOURCES tests/shell/session_link_test.cpp
  DEPS session_link WHERE both)

# The thread's parts bound to the renderer, input and sound objects.
qx_add_component(NAME emulation_host WINDOWS_ONLY SOURCES shell/emulation_host_win.cpp
  DEPS emulation_thread session_link ddraw input sound netplay_status menu_commands wnd LIBS user32)
qx_add_test(NAME emulation_thread_win_test SOURCES tests/shell/emulation_thread_win_test.cpp
  DEPS emulation_host WHERE windows GUI TIMEOUT 300)
if(TARGET emulation_thread_bench)
  target_compile_definitions(emulation_thread_bench PRIVATE QX_SHARED_DIR="${QX_SHARED_DIR}")
endif()

# The Back Buffer pass on a game, for callgrind (tools/back_buffer_bench.cpp).
if(NOT QX_WINDOWS AND NOT QX_FUZZ AND NOT QX_TSAN)
  add_executable(back_buffer_bench tools/back_buffer_bench.cpp)
  target_link_libraries(back_buffer_bench PRIVATE qx_emulation_thread)
endif()
