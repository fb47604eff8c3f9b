# 6502 test programs assembled at build time (cmake/qx.cmake,
# qx_add_nes_program), and the qxrun runs that use them.
qx_add_nes_program(NAME example SOURCES tests/programs/example.s CONFIG tests/programs/nrom.cfg)
if(TARGET nes_example)
  qx_add_command_test(NAME nes_program_example
    COMMAND bash -c "out=$($<TARGET_FILE:qxrun> '${QX_NES_example}' --test --frames 30) && grep -qx 'assembled at build time' <<<\"$out\" && echo \"$out\""
    TIMEOUT 60)
endif()
