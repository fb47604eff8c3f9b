# The register-file boards on bare machines with generated images.
qx_add_test(NAME register_file_test SOURCES tests/mappers/register_file_test.cpp DEPS board_test_kit)
