# The headless runner's screenshots (checked with pngcheck and ImageMagick) and its
# command line.
if(NOT QX_WINDOWS AND NOT QX_FUZZ AND NOT QX_SANITIZE AND TARGET qxrun)
  add_executable(write_test_rom tests/tools/write_test_rom.cpp tests/shell/open_test_roms.cpp)
  target_include_directories(write_test_rom PRIVATE ${CMAKE_SOURCE_DIR})
  qx_add_command_test(NAME qxrun_snapshot_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/qxrun_snapshot_test.sh $<TARGET_FILE:qxrun>
            $<TARGET_FILE:write_test_rom> ${CMAKE_BINARY_DIR}/qxrun-snapshot-test)
  if(TEST qxrun_snapshot_test)
    set_tests_properties(qxrun_snapshot_test PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endif()
# Its command line: bad options and values refused by name.
if(TARGET write_test_rom)
  qx_add_command_test(NAME qxrun_options_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/qxrun_options_test.sh $<TARGET_FILE:qxrun>
            $<TARGET_FILE:write_test_rom> ${CMAKE_BINARY_DIR}/qxrun-options-test)
endif()
