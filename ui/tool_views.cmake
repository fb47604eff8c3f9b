# The debug views and the palette editor: the memory view's arithmetic, the
# pictures of the name-table, pattern and palette views and the palette
# editor's model (portable); their windows (Windows-only).
qx_add_component(NAME tool_views
  SOURCES ui/memory_view.cpp ui/ppu_views.cpp ui/palette_edit.cpp)
qx_add_test(NAME tool_views_test
  SOURCES tests/ui/memory_view_test.cpp tests/ui/ppu_views_test.cpp tests/ui/palette_edit_test.cpp
  DEPS tool_views render file_util WHERE both)
qx_add_fuzz(NAME tool_views_fuzz SOURCES tests/ui/tool_views_fuzz.cpp DEPS tool_views SECONDS 10)

# The memory view, the name-table, pattern and palette views and the palette
# editor's dialog.
qx_add_component(NAME tool_windows WINDOWS_ONLY
  SOURCES ui/memory_view_win.cpp ui/ppu_views_win.cpp ui/palette_edit_win.cpp
  DEPS tool_views dialog_util wnd messages config memory_map ddraw emulation_thread startup
       file_dialog file_util paths archive
  LIBS comctl32 user32 gdi32)
