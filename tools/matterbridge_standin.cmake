# A stand-in for a Matterbridge server's HTTP API, which the chat bridge's
# Windows tests run on 127.0.0.1 (native tool).
if(NOT QX_WINDOWS AND NOT QX_FUZZ AND NOT QX_TSAN)
  add_executable(matterbridge_standin tools/matterbridge_standin.cpp)
  find_package(Threads REQUIRED)
  target_link_libraries(matterbridge_standin PRIVATE Threads::Threads)
endif()
