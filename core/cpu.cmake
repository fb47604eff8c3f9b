# The 6502 core. The interpreter is a template over its host
# (core/cpu_exec.h): the tests and the benchmark run it on a small RAM/ROM
# host and need only the memory map; core/cpu.cpp binds it to the machine.
qx_add_component(NAME nestest_trace SOURCES core/nestest_trace.cpp DEPS memory_map)

qx_add_test(NAME cpu_test SOURCES tests/core/cpu_test.cpp DEPS memory_map nestest_trace WHERE both)
qx_add_bench(NAME cpu_bench SOURCES tests/core/cpu_bench.cpp DEPS memory_map)
