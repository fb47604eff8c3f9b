# The archive loader: zip through minizip everywhere, the optional archive
# DLLs on Windows.
qx_add_component(NAME archive SOURCES base/archive.cpp WIN_SOURCES base/archive_win.cpp
  DEPS messages paths LIBS qx_minizip)
qx_add_test(NAME archive_test SOURCES tests/base/archive_test.cpp DEPS archive LIBS qx_minizip
            WHERE both)

# The archive-DLL route, against stand-in DLLs that the tests build: one
# source, four DLL names and export prefixes, in a folder of their own that
# the test takes for the program folder.
if(QX_WINDOWS AND QX_TESTS AND NOT QX_FUZZ)
  set(_qx_standin_dir ${CMAKE_BINARY_DIR}/bin/archive-standins)
  set(_qx_standins)
  foreach(_qx_dll "UNLHA32:Unlha:1" "UNZIP32:UnZip:2" "UNRAR32:Unrar:4" "CAB32:Cab:8")
    string(REPLACE ":" ";" _qx_parts ${_qx_dll})
    list(GET _qx_parts 0 _qx_name)
    list(GET _qx_parts 1 _qx_prefix)
    list(GET _qx_parts 2 _qx_bit)
    add_library(standin_${_qx_name} MODULE tests/base/archive_standin_dll.cpp)
    set_target_properties(standin_${_qx_name} PROPERTIES PREFIX "" OUTPUT_NAME ${_qx_name}
      SUFFIX ".DLL" LIBRARY_OUTPUT_DIRECTORY ${_qx_standin_dir})
    target_compile_definitions(standin_${_qx_name} PRIVATE
      STANDIN_PREFIX=${_qx_prefix} STANDIN_BIT=${_qx_bit})
    # Undecorated export names for the i686 build, as the loader asks for them.
    target_link_options(standin_${_qx_name} PRIVATE -Wl,--kill-at)
    list(APPEND _qx_standins standin_${_qx_name})
  endforeach()
  qx_add_test(NAME archive_dll_test SOURCES tests/base/archive_test_dll.cpp DEPS archive
              WHERE windows)
  add_dependencies(archive_dll_test ${_qx_standins})
endif()
