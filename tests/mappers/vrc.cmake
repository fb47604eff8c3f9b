# The Konami VRC boards on bare machines with generated images.
qx_add_test(NAME vrc_test SOURCES tests/mappers/vrc_test.cpp DEPS board_test_kit)
