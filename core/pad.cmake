# The mouse-button reader the pointing controllers ask and the input object
# installs.
qx_add_component(NAME host_mouse SOURCES core/host_mouse.cpp)
# The controller hub and the expansion-port devices, one per file.
qx_add_component(NAME pad
  SOURCES core/pad.cpp core/expad.cpp
          core/expad_paddle.cpp core/expad_hypershot.cpp core/expad_zapper.cpp
          core/expad_family_keyboard.cpp core/expad_supor_keyboard.cpp
          core/expad_crazy_climber.cpp core/expad_toprider.cpp core/expad_space_shadow_gun.cpp
          core/expad_family_trainer.cpp core/expad_exciting_boxing.cpp core/expad_mahjang.cpp
          core/expad_oekakids.cpp core/expad_turbofile.cpp core/expad_vs_unisystem.cpp
          core/expad_vs_zapper.cpp core/expad_gyromite.cpp
  DEPS config rom render memory_map host_mouse)
# Battery RAM, disk differences and the TurboFile store.
qx_add_component(NAME backup SOURCES core/backup.cpp
  DEPS pad rom memory_map config file_util paths messages)
qx_add_test(NAME pad_test SOURCES tests/core/pad_test.cpp DEPS pad)
qx_add_test(NAME expad_test SOURCES tests/core/expad_test.cpp DEPS pad WHERE both)
qx_add_test(NAME backup_test SOURCES tests/core/backup_test.cpp DEPS backup WHERE both)
qx_add_fuzz(NAME disk_diff_fuzz SOURCES tests/core/disk_diff_fuzz.cpp DEPS backup rom SECONDS 10)
