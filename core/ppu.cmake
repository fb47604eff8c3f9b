# The picture processor: registers, sprite DMA and the scanline renderer.
# The tests and the benchmark run it on a bare machine (tests/core/
# ppu_test_machine.cpp) with a board that records the PPU's hooks.
qx_add_component(NAME ppu SOURCES core/ppu.cpp DEPS memory_map)

qx_add_test(NAME ppu_test
  SOURCES tests/core/ppu_test.cpp tests/core/ppu_test_machine.cpp
  DEPS ppu mappers memory_map config WHERE both)
qx_add_bench(NAME ppu_bench
  SOURCES tests/core/ppu_bench.cpp tests/core/ppu_test_machine.cpp
  DEPS ppu mappers memory_map config)
