# The machine object: construction and resets, the bus, the frame loop, the
# cheat list, screenshots, save states and the movie hooks.
qx_add_component(NAME nes
  SOURCES core/nes.cpp core/bus.cpp core/frame_loop.cpp core/cheats.cpp core/movie.cpp
          core/nes_screenshot.cpp core/state_file.cpp core/chat_log.cpp
          core/movie_overlay.cpp core/run_ahead.cpp core/tape.cpp
  DEPS cpu ppu apu pad backup rom mappers game_options vs_dip messages config memory_map archive
       genie screenshot paths file_util)
qx_add_test(NAME nes_test SOURCES tests/core/nes_test.cpp DEPS nes WHERE both)
qx_add_test(NAME cheats_test SOURCES tests/core/cheats_test.cpp DEPS nes WHERE both)
qx_add_test(NAME screenshot_test SOURCES tests/core/screenshot_test.cpp DEPS nes WHERE both)
qx_add_test(NAME state_file_test SOURCES tests/core/state_file_test.cpp DEPS nes WHERE both)
qx_add_test(NAME chat_log_test SOURCES tests/core/chat_log_test.cpp DEPS nes WHERE both)
qx_add_test(NAME movie_test SOURCES tests/core/movie_test.cpp DEPS nes WHERE both)
qx_add_fuzz(NAME state_fuzz SOURCES tests/core/state_fuzz.cpp DEPS nes SECONDS 20 INPUT_TIMEOUT 10)
# The frame loop alone, with stand-ins for the parts it drives (the test file
# defines their operations).
qx_add_test(NAME frame_loop_test SOURCES tests/core/frame_loop_test.cpp core/frame_loop.cpp
            core/movie_overlay.cpp DEPS mappers memory_map config WHERE both)
qx_add_fuzz(NAME movie_fuzz SOURCES tests/core/movie_fuzz.cpp DEPS nes SECONDS 20 INPUT_TIMEOUT 10)
qx_add_test(NAME run_ahead_test SOURCES tests/core/run_ahead_test.cpp DEPS nes)
qx_add_test(NAME tape_test SOURCES tests/core/tape_test.cpp DEPS nes file_util WHERE both)
qx_add_bench(NAME run_ahead_bench SOURCES tests/core/run_ahead_bench.cpp DEPS nes)
qx_add_fuzz(NAME barcode_fuzz SOURCES tests/core/barcode_fuzz.cpp DEPS nes SECONDS 10)
# The picture unit and the boards call back into the machine: link both ways
# once all exist, so a program that never runs a frame links too.
function(qx_nes_link_back)
  foreach(t qx_ppu qx_mappers)
    if(TARGET ${t} AND TARGET qx_nes)
      target_link_libraries(${t} PUBLIC qx_nes)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qx_nes_link_back)
