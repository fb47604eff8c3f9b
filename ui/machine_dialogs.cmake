# The About box, the barcode window and the VS DIP-switch dialog: what the
# last two work out (portable, tested natively) and the windows themselves.
qx_add_component(NAME barcode_dip SOURCES ui/barcode_dip.cpp DEPS vs_dip)
qx_add_test(NAME barcode_dip_test SOURCES tests/ui/barcode_dip_test.cpp DEPS barcode_dip WHERE both)

qx_add_component(NAME machine_dialogs WINDOWS_ONLY
  SOURCES ui/about_dlg_win.cpp ui/barcode_dip_dlg_win.cpp
  DEPS barcode_dip dialog_util wnd config nes emulation_thread
  LIBS shell32 user32 gdi32)
