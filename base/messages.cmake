# Numbered message texts (portable); on Windows also the lookups in the
# program's module and the language plug-in, the plug-in scan and the window
# framework.
qx_add_component(NAME messages
  SOURCES base/messages.cpp
  WIN_SOURCES base/messages_win.cpp)

qx_add_component(NAME language_plugin WINDOWS_ONLY
  SOURCES base/language_plugin_win.cpp
  DEPS messages paths
  LIBS version)

# Where windows go on the screen (portable arithmetic).
qx_add_component(NAME window_place SOURCES base/window_place.cpp)

qx_add_component(NAME wnd WINDOWS_ONLY SOURCES base/wnd_win.cpp DEPS window_place)

qx_add_component(NAME file_dialog WINDOWS_ONLY SOURCES base/file_dialog_win.cpp
  DEPS messages paths LIBS comdlg32)
