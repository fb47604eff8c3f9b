qx_add_test(NAME harness_test SOURCES tests/base/harness_test.cpp WHERE both)
