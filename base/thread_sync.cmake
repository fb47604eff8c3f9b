# The thread pieces every threaded part stands on (the emulation thread, the
# netplay worker and accept threads): auto-reset events, one worker thread,
# the millisecond clock.
qx_add_component(NAME thread_sync
  NATIVE_SOURCES base/thread_sync_std.cpp
  WIN_SOURCES base/thread_sync_win.cpp)
if(QX_WINDOWS AND TARGET qx_thread_sync)
  target_link_libraries(qx_thread_sync PUBLIC winmm)
endif()

qx_add_test(NAME thread_sync_test SOURCES tests/base/thread_sync_test.cpp DEPS thread_sync TSAN
  WHERE both)
