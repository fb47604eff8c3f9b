# SHA-256 (FIPS 180-4): the ROM identity digest of netplay.
qx_add_component(NAME sha256 SOURCES base/sha256.cpp)
qx_add_test(NAME sha256_test SOURCES tests/base/sha256_test.cpp DEPS sha256 WHERE both)
