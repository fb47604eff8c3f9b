# The game database read from "nesromdb.dat", and the built-in VS System
# DIP-switch tables.
qx_add_component(NAME game_database SOURCES core/game_database.cpp DEPS paths)
qx_add_component(NAME vs_dip SOURCES core/vs_dip.cpp)
qx_add_test(NAME game_database_test SOURCES tests/core/game_database_test.cpp
            DEPS game_database vs_dip LIBS qx_minizip WHERE both)
qx_add_fuzz(NAME game_database_fuzz SOURCES tests/core/game_database_fuzz.cpp DEPS game_database SECONDS 10)
