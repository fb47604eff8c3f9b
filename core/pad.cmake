# The controller hub and the expansion-port device interface.
qx_add_component(NAME pad SOURCES core/pad.cpp core/expad.cpp DEPS config rom render)
# Battery RAM, disk differences and the TurboFile store.
qx_add_component(NAME backup SOURCES core/backup.cpp
  DEPS pad rom memory_map config file_util paths messages)
qx_add_test(NAME pad_test SOURCES tests/core/pad_test.cpp DEPS pad)
qx_add_test(NAME backup_test SOURCES tests/core/backup_test.cpp DEPS backup WHERE both)
