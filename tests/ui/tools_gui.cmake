# The GUI tests of the cheat and debug tools: the real program under wine and
# Xvfb, driven through its menu, the tool driver and the real mouse.
if(QX_WINDOWS AND QX_CAN_RUN_WINDOWS AND QX_TESTS AND QX_UNIT_TESTS AND NOT QX_FUZZ
   AND TARGET Quenatrix AND TARGET english_qlp AND TARGET open_driver)
  add_executable(tool_driver tests/ui/tool_driver_win.cpp tests/shell/open_test_roms.cpp
                 tests/shell/pnm_picture.cpp)
  target_include_directories(tool_driver PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(tool_driver PRIVATE qx_render qx_startup comctl32 user32)
  foreach(name cheat views machine_dialogs)
    add_test(NAME ${name}_gui_test
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/ui/${name}_gui_test.sh
              $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
              $<TARGET_FILE:tool_driver> ${CMAKE_BINARY_DIR}/${name}-gui-test)
    set_tests_properties(${name}_gui_test PROPERTIES TIMEOUT 600 LABELS "windows;gui"
      RESOURCE_LOCK display SKIP_RETURN_CODE 77)
  endforeach()
endif()

# The AVI conversion dialog, the "--avi-convert" process and the menu item,
# on movies the native headless runner records.
if(QX_WINDOWS AND QX_CAN_RUN_WINDOWS AND QX_TESTS AND QX_UNIT_TESTS AND NOT QX_FUZZ
   AND TARGET tool_driver)
  add_test(NAME avi_gui_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/ui/avi_gui_test.sh
            $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
            $<TARGET_FILE:tool_driver> ${QX_QXRUN} ${CMAKE_BINARY_DIR}/avi-gui-test)
  set_tests_properties(avi_gui_test PROPERTIES TIMEOUT 600 LABELS "windows;gui"
    RESOURCE_LOCK display SKIP_RETURN_CODE 77)
endif()
