# The sound unit: the front end with its write queues and mixer, the
# console's own channels and the six expansion chips with the FM core.
qx_add_component(NAME apu
  SOURCES core/apu.cpp core/apu_internal.cpp core/apu_vrc6.cpp core/apu_mmc5.cpp
          core/apu_n106.cpp core/apu_fme7.cpp core/apu_fds.cpp core/apu_vrc7.cpp core/opll.cpp
  DEPS config paths)

# The machine is stood in for by tests/core/apu_fake_machine.cpp until
# core/nes.cpp exists.
qx_add_test(NAME apu_internal_test
  SOURCES tests/core/apu_internal_test.cpp tests/core/apu_fake_machine.cpp
  DEPS apu memory_map WHERE both)
qx_add_test(NAME apu_test
  SOURCES tests/core/apu_test.cpp tests/core/apu_fake_machine.cpp
  DEPS apu memory_map rom WHERE both)
qx_add_bench(NAME apu_bench
  SOURCES tests/core/apu_bench.cpp tests/core/apu_fake_machine.cpp
  DEPS apu memory_map)

# The expansion chips on their own, and inside the sound unit.
qx_add_test(NAME apu_chips_test
  SOURCES tests/core/apu_chips_test.cpp tests/core/apu_fds_test.cpp tests/core/apu_vrc7_test.cpp
          tests/core/apu_chip_state_test.cpp tests/core/apu_fake_machine.cpp
  DEPS apu memory_map WHERE both)
qx_add_fuzz(NAME apu_state_fuzz
  SOURCES tests/core/apu_state_fuzz.cpp tests/core/apu_fake_machine.cpp
  DEPS apu memory_map SECONDS 10)
qx_add_fuzz(NAME tone_data_fuzz
  SOURCES tests/core/tone_data_fuzz.cpp tests/core/apu_fake_machine.cpp
  DEPS apu memory_map SECONDS 10)
