# Board 016 and its serial EEPROMs.
qx_add_test(NAME board016_test SOURCES tests/mappers/board016_test.cpp DEPS board_test_kit)
