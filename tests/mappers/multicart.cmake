# The multicart boards on bare machines with generated images.
qx_add_test(NAME multicart_test SOURCES tests/mappers/multicart_test.cpp DEPS board_test_kit)
