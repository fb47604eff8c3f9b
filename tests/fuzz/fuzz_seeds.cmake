# The fuzz targets' seed corpora: small valid inputs of each target's formats,
# written into build/fuzz/fuzz-corpus/<target> at build time (again whenever
# the generator changes), so the short fuzz runs start inside the parsers.
if(QX_FUZZ)
  add_executable(fuzz_seeds tests/fuzz/fuzz_seeds.cpp)
  foreach(d nes cheat_tools launcher_data sound avi netplay_wire netplay_session chat_bridge kaillera_records)
    target_link_libraries(fuzz_seeds PRIVATE qx_${d})
  endforeach()
  target_link_libraries(fuzz_seeds PRIVATE qx_minizip)
  set(_qx_seeds_stamp ${CMAKE_BINARY_DIR}/fuzz-corpus/.seeds-written)
  add_custom_command(OUTPUT ${_qx_seeds_stamp}
    # The machine keeps a few buffers for the process's life.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:fuzz_seeds> ${CMAKE_BINARY_DIR}/fuzz-corpus
    COMMAND ${CMAKE_COMMAND} -E touch ${_qx_seeds_stamp}
    DEPENDS fuzz_seeds
    COMMENT "Writing the fuzz seed corpora" VERBATIM)
  add_custom_target(fuzz_seed_corpora ALL DEPENDS ${_qx_seeds_stamp})
endif()

# Every fuzz target starts from seeds: a target that fuzz_seeds gives none
# fails this test (checked once every target is known).
function(qx_fuzz_seed_check)
  get_property(_qx_targets GLOBAL PROPERTY QX_FUZZ_TARGETS)
  string(REPLACE ";" "," _qx_targets "${_qx_targets}")
  add_test(NAME fuzz_seed_corpora
    COMMAND ${CMAKE_COMMAND} -DCORPUS=${CMAKE_BINARY_DIR}/fuzz-corpus -DTARGETS=${_qx_targets}
            -P ${CMAKE_SOURCE_DIR}/tests/fuzz/check_seeds.cmake)
  set_tests_properties(fuzz_seed_corpora PROPERTIES LABELS fuzz)
endfunction()
if(QX_FUZZ)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qx_fuzz_seed_check)
endif()
