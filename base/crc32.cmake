qx_add_component(NAME crc32 SOURCES base/crc32.cpp)
qx_add_test(NAME crc32_test SOURCES tests/base/crc32_test.cpp DEPS crc32 WHERE both)
