# test_directory, a waiting-game directory for tests (native only), and the
# tests that run the program's directory client and hosting against it.
if(NOT QX_WINDOWS AND NOT QX_FUZZ AND NOT QX_TSAN)
  add_executable(test_directory tools/test_directory.cpp)
  find_package(Threads REQUIRED)
  target_link_libraries(test_directory PRIVATE Threads::Threads)
  qx_add_test(NAME directory_server_test SOURCES tests/netplay/directory_server_test.cpp
              DEPS directory_client WHERE native)
  qx_add_test(NAME directory_host_test SOURCES tests/netplay/directory_host_test.cpp
              DEPS netplay_session WHERE native)
  foreach(_qx_t directory_server_test directory_host_test)
    if(TARGET ${_qx_t})
      target_compile_definitions(${_qx_t} PRIVATE QX_TEST_DIRECTORY="$<TARGET_FILE:test_directory>")
      add_dependencies(${_qx_t} test_directory)
    endif()
  endforeach()
endif()

# Hosting with the test directory and joining from its list, as processes.
if(TARGET qxnet AND TARGET write_test_rom AND TARGET test_directory)
  qx_add_command_test(NAME qxnet_directory_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/netplay/qxnet_directory_test.sh $<TARGET_FILE:qxnet>
            $<TARGET_FILE:write_test_rom> $<TARGET_FILE:test_directory>
            ${CMAKE_BINARY_DIR}/qxnet-directory-test
    TIMEOUT 120 LABELS netplay)
endif()
# One side under wine, the other native processes of build/native (which
# scripts/build.sh builds first; without it the test is skipped).
if(TARGET qxnet AND QX_WINDOWS AND QX_CAN_RUN_WINDOWS AND QX_UNIT_TESTS)
  add_test(NAME qxnet_directory_wine_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/netplay/qxnet_directory_wine_test.sh
            $<TARGET_FILE:qxnet> ${CMAKE_SOURCE_DIR}/build/native/bin/qxnet
            ${CMAKE_SOURCE_DIR}/build/native/bin/write_test_rom
            ${CMAKE_SOURCE_DIR}/build/native/bin/test_directory
            ${CMAKE_BINARY_DIR}/test-work/qxnet_directory_wine_test)
  set_tests_properties(qxnet_directory_wine_test PROPERTIES TIMEOUT 300 LABELS windows
    SKIP_RETURN_CODE 77)
endif()
