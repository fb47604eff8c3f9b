# The process-wide memory map and the bank setters.
qx_add_component(NAME memory_map SOURCES core/memory_map.cpp)
qx_add_test(NAME memory_map_test SOURCES tests/core/memory_map_test.cpp DEPS memory_map WHERE both)
