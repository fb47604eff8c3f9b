# Tests of the message texts, the language plug-ins, the window framework and
# the English plug-in's resources.
qx_add_test(NAME messages_test SOURCES tests/base/messages_test.cpp DEPS messages)
qx_add_test(NAME window_place_test SOURCES tests/base/window_place_test.cpp DEPS window_place)

if(NOT QX_WINDOWS)
  return()
endif()

# Plug-ins for the scan tests, kept out of the program folder (bin/) so no
# program there ever lists them.
set(QX_TEST_PLUGIN_DIR ${CMAKE_BINARY_DIR}/test-plugins)
function(qx_add_test_plugin name)
  qx_add_language_plugin(TARGET test_qlp_${name} NAME ${name}
    SOURCES tests/base/plugins/test_plugin.rc lang/qlp_exports.c
    DEFINITIONS ${ARGN})
  set_target_properties(test_qlp_${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${QX_TEST_PLUGIN_DIR})
endfunction()
qx_add_test_plugin(Japanese QLP_VERSION=149 QLP_LCID=1041 QLP_LANGUAGE="Japanese")
qx_add_test_plugin(German QLP_VERSION=150 QLP_LCID=1031 QLP_LANGUAGE="Deutsch")
qx_add_test_plugin(Old QLP_VERSION=148 QLP_LCID=1036 QLP_LANGUAGE="Old")
qx_add_test_plugin(NoLocale QLP_LCID=1040 QLP_LANGUAGE="NoLocale" QLP_NO_LOCALE_EXPORT)
qx_add_test_plugin(NoExports QLP_LCID=1040 QLP_LANGUAGE="NoExports" QLP_NO_EXPORTS)
qx_add_test_plugin(NoVersion QLP_LCID=1045 QLP_LANGUAGE="NoVersion" QLP_NO_VERSION)
set(qx_test_plugin_targets test_qlp_Japanese test_qlp_German test_qlp_Old test_qlp_NoLocale
    test_qlp_NoExports test_qlp_NoVersion)

qx_add_test(NAME plugin_win_test
  SOURCES tests/base/plugin_win_test.cpp tests/base/plugin_win_test.rc
  DEPS language_plugin WHERE windows GUI)
if(TARGET plugin_win_test)
  add_dependencies(plugin_win_test english_qlp ${qx_test_plugin_targets})
endif()

qx_add_test(NAME wnd_win_test
  SOURCES tests/base/wnd_win_test.cpp tests/base/wnd_win_test.rc
  DEPS wnd WHERE windows GUI)

qx_add_test(NAME lang_resources_test
  SOURCES tests/base/lang_resources_test.cpp
  DEPS wnd messages LIBS version comctl32 WHERE windows GUI)
if(TARGET lang_resources_test)
  add_dependencies(lang_resources_test english_qlp)
endif()
