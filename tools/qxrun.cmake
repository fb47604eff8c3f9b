# The headless runner: native only, no Windows API.
if(NOT QX_WINDOWS AND NOT QX_FUZZ)
  qx_sources_present(qxrun_present tools/qxrun.cpp)
  if(qxrun_present AND TARGET qx_nes AND TARGET qx_sound)
    add_executable(qxrun tools/qxrun.cpp)
    target_link_libraries(qxrun PRIVATE qx_nes qx_nestest_trace qx_sound qx_render ZLIB::ZLIB)
  endif()
endif()
