# The boards with counters of their own, and board 090, on bare machines with
# generated images.
qx_add_test(NAME irq_boards_test SOURCES tests/mappers/irq_boards_test.cpp DEPS board_test_kit)
