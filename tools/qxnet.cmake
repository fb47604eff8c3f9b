# qxnet, the netplay harness: hosts, joins, watches or plays a hostile peer
# from the command line. Built natively and for Windows, so one side of a
# process test can run under wine.
if(NOT QX_FUZZ AND NOT QX_TSAN AND TARGET qx_netplay_session)
  if(QX_WINDOWS)
    add_executable(qxnet tools/qxnet.cpp tools/qxnet_sockets_win.cpp)
    target_link_libraries(qxnet PRIVATE qx_netplay_session ws2_32)
  else()
    add_executable(qxnet tools/qxnet.cpp tools/qxnet_sockets_posix.cpp)
    target_link_libraries(qxnet PRIVATE qx_netplay_session)
  endif()
endif()
