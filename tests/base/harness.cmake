# The test harness proving itself, and the project-wide checks.
qx_add_test(NAME harness_test SOURCES tests/base/harness_test.cpp WHERE both LIBS qx_minizip)
qx_add_test(NAME harness_smoke_test SOURCES tests/base/harness_smoke_win.cpp WHERE windows GUI
            LIBS ddraw dxguid)

# core/ and mappers/ stay free of Windows headers.
qx_add_command_test(NAME no_windows_headers
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-no-windows-headers.sh ${CMAKE_SOURCE_DIR})

# Every Windows binary runs on a plain Windows: no zlib, minizip or mingw
# runtime DLL among its imports. Runs in both Windows builds (nothing is
# executed, so win32 can run it too).
if(QX_WINDOWS AND QX_TESTS AND NOT QX_FUZZ)
  add_test(NAME windows_imports
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-imports.sh ${CMAKE_OBJDUMP} ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(windows_imports PROPERTIES LABELS "imports" TIMEOUT 120)
endif()
