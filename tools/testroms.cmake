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

# Save, load, run on: a state saved during a run and loaded by a second run
# gives the pictures and the sound of a run that never stopped (boards 0, 1,
# 2, 3 and 4). And run-ahead: frames run ahead after every frame change
# neither the sound nor the pictures that follow.
if(TARGET qxrun)
  set(QX_TR ${QX_SHARED_DIR}/testroms)
  foreach(row
      "board0|workloads/nesert-golfing/nesert-golfing.nes|400|250|--press;30:S;--press;90:S;--press;200:R"
      "board1|nes-test-roms/apu_test/apu_test.nes|600|333|"
      "board2|workloads/thwaite/thwaite.nes|400|260|--press;30:S;--press;90:S;--press;150:S"
      "board3|nes-test-roms/ppu_read_buffer/test_ppu_read_buffer.nes|400|201|"
      "board4|nes-test-roms/mmc3_test_2/rom_singles/4-scanline_timing.nes|300|117|")
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 name)
    list(GET fields 1 rom)
    list(GET fields 2 frames)
    list(GET fields 3 at)
    list(SUBLIST fields 4 -1 options)
    qx_add_command_test(NAME qxrun_state_${name}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check_state_determinism.sh $<TARGET_FILE:qxrun>
              ${QX_TR}/${rom} ${frames} ${at} ${options}
      TIMEOUT 300 LABELS testrom)
    if(TEST qxrun_state_${name})
      set_tests_properties(qxrun_state_${name} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
    qx_add_command_test(NAME qxrun_run_ahead_${name}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check_run_ahead.sh $<TARGET_FILE:qxrun>
              ${QX_TR}/${rom} ${frames} ${options}
      TIMEOUT 300 LABELS testrom)
    if(TEST qxrun_run_ahead_${name})
      set_tests_properties(qxrun_run_ahead_${name} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
  endforeach()
endif()

# Record a run with scripted input into a movie, play it back headless: the
# same pads every frame and the same final picture and sound.
if(TARGET qxrun)
  set(QX_TR ${QX_SHARED_DIR}/testroms)
  foreach(row
      "board0|workloads/nesert-golfing/nesert-golfing.nes|300|--press;30:S;--press;90:S;--press;200:R"
      "board2|workloads/thwaite/thwaite.nes|400|--press;30:S;--press;90:S;--press;150:S;--press;250:A"
      "board4|nes-test-roms/mmc3_test_2/rom_singles/4-scanline_timing.nes|200|")
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 name)
    list(GET fields 1 rom)
    list(GET fields 2 frames)
    list(SUBLIST fields 3 -1 options)
    qx_add_command_test(NAME qxrun_movie_${name}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check_movie.sh $<TARGET_FILE:qxrun>
              ${QX_TR}/${rom} ${QX_TR}/nes-test-roms/apu_test/apu_test.nes ${frames} ${options}
      TIMEOUT 300 LABELS testrom)
    if(TEST qxrun_movie_${name})
      set_tests_properties(qxrun_movie_${name} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
  endforeach()
endif()
