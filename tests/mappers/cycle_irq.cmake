# The other cycle-counting and sound boards on bare machines with generated
# images.
qx_add_test(NAME cycle_irq_boards_test SOURCES tests/mappers/cycle_irq_boards_test.cpp
  DEPS board_test_kit)
