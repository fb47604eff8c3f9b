# Every ROM of ../shared/testroms with the result this implementation must
# give, run through qxrun's result protocol. A difference either way (a
# regression or an unexpected pass) fails.
if(TARGET qxrun)
  file(STRINGS ${CMAKE_SOURCE_DIR}/tests/testroms/testroms.manifest QX_TESTROM_ROWS)
  foreach(row ${QX_TESTROM_ROWS})
    if(row MATCHES "^[ \t]*#" OR row MATCHES "^[ \t]*$")
      continue()
    endif()
    # rom | expected | frames | why
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 rom)
    list(GET fields 1 expected)
    list(GET fields 2 frames)
    string(STRIP "${rom}" rom)
    string(STRIP "${expected}" expected)
    string(STRIP "${frames}" frames)
    string(REGEX REPLACE "[^A-Za-z0-9_]" "_" name "testrom_${rom}")
    qx_add_command_test(NAME ${name}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check_testrom.sh $<TARGET_FILE:qxrun>
              ${QX_SHARED_DIR} ${rom} ${expected} ${frames}
      TIMEOUT 300 LABELS testrom)
    if(TEST ${name})
      set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
  endforeach()
  qx_add_command_test(NAME qxrun_nestest
    COMMAND bash -c "[ -f '${QX_SHARED_DIR}/testroms/nes-test-roms/other/nestest.nes' ] || exit 77; $<TARGET_FILE:qxrun> '${QX_SHARED_DIR}/testroms/nes-test-roms/other/nestest.nes' --nestest '${QX_SHARED_DIR}/testroms/nes-test-roms/other/nestest.log'"
    LABELS testrom)
  if(TEST qxrun_nestest)
    set_tests_properties(qxrun_nestest PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endif()
