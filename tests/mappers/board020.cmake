# Board 020, the disk-system adapter and drive.
qx_add_test(NAME board020_test SOURCES tests/mappers/board020_test.cpp DEPS board_test_kit)
