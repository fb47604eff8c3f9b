# The emulation thread: the mailbox, the frame pacing, and the thread with
# its commands and frame loop (its thread and events are base/thread_sync).
qx_add_component(NAME mailbox SOURCES shell/mailbox.cpp DEPS thread_sync)

qx_add_component(NAME frame_pacer SOURCES shell/frame_pacer.cpp DEPS config)

qx_add_component(NAME emulation_thread SOURCES shell/emulation_thread.cpp
  DEPS mailbox chat_typing frame_pacer nes sound messages config netplay_session)

qx_add_test(NAME mailbox_test SOURCES tests/shell/mailbox_test.cpp DEPS mailbox WHERE both TSAN)
qx_add_test(NAME frame_pacer_test SOURCES tests/shell/frame_pacer_test.cpp
  DEPS frame_pacer WHERE both)
qx_add_test(NAME emulation_thread_test SOURCES tests/shell/emulation_thread_test.cpp
  DEPS emulation_thread WHERE both)
qx_add_bench(NAME emulation_thread_bench SOURCES tests/shell/emulation_thread_bench.cpp
  DEPS emulation_thread)

# The thread's parts bound to the renderer, input and sound objects.
qx_add_component(NAME emulation_host WINDOWS_ONLY SOURCES shell/emulation_host_win.cpp
  DEPS emulation_thread ddraw input sound netplay_status menu_commands wnd LIBS user32)
qx_add_test(NAME emulation_thread_win_test SOURCES tests/shell/emulation_thread_win_test.cpp
  DEPS emulation_host WHERE windows GUI TIMEOUT 300)
if(TARGET emulation_thread_bench)
  target_compile_definitions(emulation_thread_bench PRIVATE QX_SHARED_DIR="${QX_SHARED_DIR}")
endif()
