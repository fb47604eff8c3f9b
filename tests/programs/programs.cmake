# 6502 test programs assembled at build time (cmake/qx.cmake,
# qx_add_nes_program), and the qxrun runs that use them.
qx_add_nes_program(NAME example SOURCES tests/programs/example.s CONFIG tests/programs/nrom.cfg)
if(TARGET nes_example)
  qx_add_command_test(NAME nes_program_example
    COMMAND bash -c "out=$($<TARGET_FILE:qxrun> '${QX_NES_example}' --test --frames 30) && grep -qx 'assembled at build time' <<<\"$out\" && echo \"$out\""
    TIMEOUT 60)
endif()

# The Konami VRC boards' interrupt counters at machine level: IRQs counted
# over 60 frames.
foreach(board 021 023 024 025 026 073 085)
  qx_add_nes_program(NAME vrc_irq_${board} SOURCES tests/programs/vrc_irq_${board}.s
    CONFIG tests/programs/nrom.cfg)
  if(TARGET nes_vrc_irq_${board})
    qx_add_command_test(NAME nes_program_vrc_irq_${board}
      COMMAND $<TARGET_FILE:qxrun> ${QX_NES_vrc_irq_${board}} --test --frames 90
      TIMEOUT 60)
  endif()
endforeach()
