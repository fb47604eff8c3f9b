# The headless runner's screenshots (checked with pngcheck and ImageMagick) and its
# command line.
if(TARGET qxrun AND TARGET write_test_rom)
  qx_add_command_test(NAME qxrun_snapshot_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/qxrun_snapshot_test.sh $<TARGET_FILE:qxrun>
            $<TARGET_FILE:write_test_rom> ${CMAKE_BINARY_DIR}/qxrun-snapshot-test)
  if(TEST qxrun_snapshot_test)
    set_tests_properties(qxrun_snapshot_test PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endif()
# Its command line: bad options and values refused by name.
if(TARGET qxrun AND TARGET write_test_rom)
  qx_add_command_test(NAME qxrun_options_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/qxrun_options_test.sh $<TARGET_FILE:qxrun>
            $<TARGET_FILE:write_test_rom> ${CMAKE_BINARY_DIR}/qxrun-options-test)
endif()
