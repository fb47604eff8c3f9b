# write_test_rom: the generated test cartridges as files, for script tests
# (qxrun's, qxnet's).
if(NOT QX_WINDOWS AND NOT QX_FUZZ AND NOT QX_SANITIZE)
  add_executable(write_test_rom tests/tools/write_test_rom.cpp tests/shell/open_test_roms.cpp)
  target_include_directories(write_test_rom PRIVATE ${CMAKE_SOURCE_DIR})
endif()
