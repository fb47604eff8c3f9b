# The settings dialogs driven from outside under wine and Xvfb, with the
# driver of the shell's GUI tests (tests/shell/open_gui.cmake).
if(TARGET open_driver AND TARGET Quenatrix AND TARGET english_qlp)
  foreach(t settings_gui_test media_settings_gui_test controller_gui_test)
    add_test(NAME ${t}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/ui/${t}.sh
              $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
              ${CMAKE_BINARY_DIR}/${t})
    set_tests_properties(${t} PROPERTIES TIMEOUT 600 LABELS "windows;gui"
      RESOURCE_LOCK display SKIP_RETURN_CODE 77)
  endforeach()
endif()
