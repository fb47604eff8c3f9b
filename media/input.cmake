# Keyboard and game controllers: the mapping of device states into the input
# table and the key names (portable), and the DirectInput 8 object.
qx_add_component(NAME input
  SOURCES media/input_map.cpp media/key_names.cpp
  WIN_SOURCES media/dinput_win.cpp media/mouse_buttons_win.cpp
  DEPS config host_mouse)
if(QX_WINDOWS AND TARGET qx_input)
  target_link_libraries(qx_input PUBLIC qx_com dinput8 dxguid)
endif()

qx_add_test(NAME input_map_test
  SOURCES tests/media/input_map_test.cpp tests/media/key_names_test.cpp
  DEPS input WHERE both)
qx_add_test(NAME dinput_win_test SOURCES tests/media/dinput_win_test.cpp
  DEPS input WHERE windows GUI)
