# The machine object: construction and resets, the bus, the frame loop, the
# cheat list and the movie hooks.
qx_add_component(NAME nes
  SOURCES core/nes.cpp core/bus.cpp core/frame_loop.cpp core/cheats.cpp core/movie.cpp
  DEPS cpu ppu apu pad backup rom mappers game_options vs_dip messages config memory_map archive)
qx_add_test(NAME nes_test SOURCES tests/core/nes_test.cpp DEPS nes WHERE both)
