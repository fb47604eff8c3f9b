# The settings, information, controller and shortcut-key dialogs: what each
# shows and stores, and the key capture rules (portable, tested natively);
# the dialogs themselves are Windows-only.
qx_add_component(NAME settings_forms SOURCES ui/settings_forms.cpp ui/key_capture.cpp
  DEPS config game_options input menu_commands)

# Control and list-view helpers every dialog of the program may use.
qx_add_component(NAME dialog_util WINDOWS_ONLY SOURCES ui/dialog_util_win.cpp
  DEPS config messages wnd LIBS comctl32 user32)

qx_add_component(NAME settings_dialogs WINDOWS_ONLY
  SOURCES ui/settings_dlg_win.cpp ui/media_dlg_win.cpp ui/controller_dlg_win.cpp
          ui/shortcut_dlg_win.cpp
  DEPS settings_forms dialog_util wnd messages language_plugin paths profile archive ddraw input
       file_dialog
       nes
  LIBS comctl32 comdlg32 shell32 ole32 user32 gdi32)

qx_add_test(NAME settings_forms_test
  SOURCES tests/ui/settings_forms_test.cpp tests/ui/key_capture_test.cpp
  DEPS settings_forms)
