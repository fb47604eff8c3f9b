# The tune player on a whole machine.
qx_add_test(NAME nsf_player_test SOURCES tests/mappers/nsf_player_test.cpp DEPS nes WHERE both)
qx_add_fuzz(NAME nsf_fuzz SOURCES tests/mappers/nsf_fuzz.cpp DEPS nes SECONDS 10 INPUT_TIMEOUT 10)
