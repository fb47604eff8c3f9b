# The ROM loader with IPS patching and the per-game fixes.
qx_add_component(NAME rom SOURCES core/rom.cpp core/ips.cpp
  DEPS archive crc32 config messages paths game_database)
qx_add_test(NAME rom_test SOURCES tests/core/rom_test.cpp DEPS rom LIBS qx_minizip WHERE both)
qx_add_fuzz(NAME rom_fuzz SOURCES tests/core/rom_fuzz.cpp DEPS rom SECONDS 20)
