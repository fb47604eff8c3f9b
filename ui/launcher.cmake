# The launcher's data: its rows and list files, the folder scan and the
# file probe (portable; the window itself is Windows-only).
qx_add_component(NAME launcher_data SOURCES ui/launcher_items.cpp ui/launcher_probe.cpp
  DEPS archive crc32 file_util folder_listing game_database paths config)
qx_add_test(NAME launcher_data_test
  SOURCES tests/ui/launcher_items_test.cpp tests/ui/launcher_probe_test.cpp
  DEPS launcher_data LIBS qx_minizip WHERE both)
qx_add_fuzz(NAME launcher_fuzz SOURCES tests/ui/launcher_fuzz.cpp DEPS launcher_data SECONDS 10)
