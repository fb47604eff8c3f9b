# The 6502 core. The interpreter is a template over its host
# (core/cpu_exec.h): the tests and the benchmark run it on a small RAM/ROM
# host and need only the memory map; core/cpu.cpp binds it to the machine.
qx_add_component(NAME cpu SOURCES core/cpu.cpp DEPS memory_map config messages)
# cpu.cpp calls into the machine, its bus and its sound unit, which in turn
# own the CPU: link both ways once those components exist, so the static
# libraries resolve in any order.
function(qx_cpu_link_machine)
  foreach(t qx_nes qx_apu)
    if(TARGET ${t})
      target_link_libraries(qx_cpu PUBLIC ${t})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qx_cpu_link_machine)

qx_add_component(NAME nestest_trace SOURCES core/nestest_trace.cpp DEPS memory_map)

qx_add_test(NAME cpu_test SOURCES tests/core/cpu_test.cpp DEPS memory_map nestest_trace WHERE both)
qx_add_bench(NAME cpu_bench SOURCES tests/core/cpu_bench.cpp DEPS memory_map)
