# Board 005 (MMC5) on a bare machine with generated images.
qx_add_test(NAME mmc5_test SOURCES tests/mappers/mmc5_test.cpp DEPS board_test_kit)
