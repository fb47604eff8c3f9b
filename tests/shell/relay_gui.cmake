# The chat bridge in the program against the stand-in API server: the
# gateway's lines through the main window, the settings dialog, the token
# kept protected in the settings file.
# (Read after open_gui.cmake, which makes the driver.)
if(QX_WINDOWS AND QX_CAN_RUN_WINDOWS AND QX_TESTS AND QX_UNIT_TESTS AND NOT QX_FUZZ
   AND TARGET Quenatrix AND TARGET english_qlp AND TARGET open_driver)
  add_test(NAME chat_bridge_gui_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/shell/chat_bridge_gui_test.sh
            $<TARGET_FILE:Quenatrix> $<TARGET_FILE:english_qlp> $<TARGET_FILE:open_driver>
            ${QX_MB_STANDIN} ${CMAKE_BINARY_DIR}/chat-bridge-gui-test)
  set_tests_properties(chat_bridge_gui_test PROPERTIES TIMEOUT 300 LABELS "windows;gui"
    RESOURCE_LOCK display SKIP_RETURN_CODE 77)
endif()
