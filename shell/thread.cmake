# The emulation thread: its thread and event pieces, the mailbox, the frame
# pacing, and the thread with its commands and frame loop.
qx_add_component(NAME thread_sync
  SOURCES shell/mailbox.cpp
  NATIVE_SOURCES shell/thread_sync_std.cpp
  WIN_SOURCES shell/thread_sync_win.cpp)
if(QX_WINDOWS AND TARGET qx_thread_sync)
  target_link_libraries(qx_thread_sync PUBLIC winmm)
endif()

qx_add_component(NAME frame_pacer SOURCES shell/frame_pacer.cpp DEPS config)

qx_add_component(NAME emulation_thread SOURCES shell/emulation_thread.cpp
  DEPS thread_sync frame_pacer nes sound messages config)

qx_add_test(NAME mailbox_test SOURCES tests/shell/mailbox_test.cpp DEPS thread_sync WHERE both)
qx_add_test(NAME frame_pacer_test SOURCES tests/shell/frame_pacer_test.cpp
  DEPS frame_pacer WHERE both)
qx_add_test(NAME emulation_thread_test SOURCES tests/shell/emulation_thread_test.cpp
  DEPS emulation_thread WHERE both)
qx_add_bench(NAME emulation_thread_bench SOURCES tests/shell/emulation_thread_bench.cpp
  DEPS emulation_thread)

# The thread's parts bound to the renderer, input and sound objects.
qx_add_component(NAME emulation_host WINDOWS_ONLY SOURCES shell/emulation_host_win.cpp
  DEPS emulation_thread ddraw input sound wnd LIBS user32)
qx_add_test(NAME emulation_thread_win_test SOURCES tests/shell/emulation_thread_win_test.cpp
  DEPS emulation_host WHERE windows GUI TIMEOUT 300)
if(TARGET emulation_thread_bench)
  target_compile_definitions(emulation_thread_bench PRIVATE QX_SHARED_DIR="${QX_SHARED_DIR}")
endif()
