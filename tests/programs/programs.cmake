# 6502 test programs assembled at build time (cmake/qx.cmake,
# qx_add_nes_program), and the qxrun runs that use them.
qx_add_nes_program(NAME example SOURCES tests/programs/example.s CONFIG tests/programs/nrom.cfg)
if(TARGET nes_example)
  qx_add_command_test(NAME nes_program_example
    COMMAND bash -c "out=$($<TARGET_FILE:qxrun> '${QX_NES_example}' --test --frames 30) && grep -qx 'assembled at build time' <<<\"$out\" && echo \"$out\""
    TIMEOUT 60)
endif()

# The boards' interrupt counters at machine level: IRQs counted over 60
# frames.
foreach(board 018 019 021 023 024 025 026 064 065 067 069 073 085 252)
  qx_add_nes_program(NAME irq_count_${board} SOURCES tests/programs/irq_count_${board}.s
    CONFIG tests/programs/last8k.cfg)
  if(TARGET nes_irq_count_${board})
    qx_add_command_test(NAME nes_program_irq_count_${board}
      COMMAND $<TARGET_FILE:qxrun> ${QX_NES_irq_count_${board}} --test --frames 90
      TIMEOUT 60)
    # Saved at frame 25 with the counter running and loaded into a new
    # machine: the rest of the run sounds as if it had never stopped.
    qx_add_command_test(NAME qxrun_state_irq_count_${board}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check_state_determinism.sh $<TARGET_FILE:qxrun>
              ${QX_NES_irq_count_${board}} 60 25
      TIMEOUT 60)
  endif()
endforeach()

# Each expansion chip plays a known note through qxrun's stand-in board, and
# where the chip's board is built, on that board; the rendered sound must
# carry that frequency. Rows: program, chips (or "board"), frequency.
foreach(tone vrc6:vrc6:440.4 vrc6_saw:vrc6:440.8 mmc5:mmc5:440.4 n106:n106:440.0
             fme7:fme7:440.4 fds:fds:439.9 vrc7:vrc7:440.0
             vrc6_board024:board:440.4 vrc7_board085:board:440.0
             vrc6_board026:board:440.4 n106_board019:board:440.0 fme7_board069:board:440.4)
  string(REPLACE ":" ";" parts ${tone})
  list(GET parts 0 program)
  list(GET parts 1 chips)
  list(GET parts 2 hz)
  qx_add_nes_program(NAME ${program}_tone SOURCES tests/programs/${program}_tone.s
                     CONFIG tests/programs/nrom.cfg)
  if(TARGET nes_${program}_tone)
    qx_add_command_test(NAME sound_tone_${program}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/programs/check_tone.sh $<TARGET_FILE:qxrun>
              ${QX_NES_${program}_tone} ${chips} ${hz}
      TIMEOUT 60)
    if(TEST sound_tone_${program})
      set_tests_properties(sound_tone_${program} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
  endif()
endforeach()

# The disk system at machine level: a stand-in BIOS and a one-sided disk,
# both assembled here, run twice through qxrun (check_disk.sh).
qx_add_nes_program(NAME disk_bios SOURCES tests/programs/disk_bios.s
  CONFIG tests/programs/disk_bios.cfg)
qx_add_nes_program(NAME disk_game SOURCES tests/programs/disk_game.s
  CONFIG tests/programs/disk_image.cfg)
if(TARGET nes_disk_bios AND TARGET nes_disk_game)
  qx_add_command_test(NAME nes_program_disk
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/programs/check_disk.sh $<TARGET_FILE:qxrun>
            ${QX_NES_disk_bios} ${QX_NES_disk_game}
    TIMEOUT 60)
  # Run-ahead on the same disk: what frames run ahead write stays out of it.
  qx_add_test(NAME run_ahead_disk_test SOURCES tests/core/run_ahead_disk_test.cpp DEPS nes)
  if(TARGET run_ahead_disk_test)
    target_compile_definitions(run_ahead_disk_test PRIVATE
      QX_DISK_BIOS="${QX_NES_disk_bios}" QX_DISK_GAME="${QX_NES_disk_game}")
    add_dependencies(run_ahead_disk_test nes_disk_bios nes_disk_game)
  endif()
endif()
