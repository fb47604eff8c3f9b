#!/bin/bash
# The controller, shortcut-key and joystick-axis dialogs under wine and an X
# display (run by CTest in the win64 build, inside scripts/test-windows.sh),
# on a cartridge whose backdrop shows pad 1's buttons:
#  - Options > Controllers: a key button clicked and a key pressed with the
#    real keyboard binds the key and shows its name; Escape clears a
#    binding; three seconds without a key leave it; the alternate half
#    shows its own codes; after OK the new key drives the game and the old
#    one no longer does; Cancel undoes a binding and Defaults;
#  - Options > Shortcut Keys: a double click on a key cell and Ctrl+F5
#    bind Pause to Ctrl+F5, shown in the menu caption; the key pauses the
#    game;
#  - Options > Joystick Axes: a ticked axis is stored, Cancel drops one;
#  - the bindings are saved and shown again after a restart.
# Usage: controller_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4
source "$(dirname "${BASH_SOURCE[0]}")/../shell/gui_test_lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/settings_test_lib.sh"

drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }

NONE=$(drv palette 0) HELD=$(drv palette 1)
# The backdrop while a key is held in the main window.
backdrop_with() { # key
  focus_main || { fail "the main window cannot take the focus"; return 1; }
  timeout 10 xdotool keydown "$1"; sleep 0.6
  center_now "held-$1"
  timeout 10 xdotool keyup "$1"; sleep 0.3
}

start_program "$(winpath "$ROMS/pad.nes")" || exit 1
expect_title "$TITLE - pad" "the pad viewer runs"

# ---- controllers ------------------------------------------------------------------------
PADS="Controller Settings"
drv command 33283
drv dlg-wait "$PADS" 5000 || fail "Options > Controllers showed no dialog"
expect_control "$PADS" 2014 X "button A of controller 1 shows its key"
expect_control "$PADS" 2050 0 "the A rapid speed shows"
drv dlg-press "$PADS" 2014
dialog_key "$PADS" q
expect_control "$PADS" 2014 Q "a key pressed after clicking the button is bound and shown"
drv dlg-press "$PADS" 2015
dialog_key "$PADS" Escape
expect_control "$PADS" 2015 ---- "Escape clears the binding"
drv dlg-wait "$PADS" 500 && ok "Escape during a capture leaves the dialog open" ||
  fail "Escape closed the dialog"
drv dlg-press "$PADS" 2018
sleep 3.5
expect_control "$PADS" 2018 "R Shift" "three seconds without a key leave the binding"
drv dlg-set "$PADS" 2001 1
expect_control "$PADS" 2014 ---- "the alternate half shows its own (empty) codes"
drv dlg-set "$PADS" 2001 0
drv dlg-set "$PADS" 2051 3
drv dlg-end "$PADS" 1 || fail "OK did not close the controller dialog"
[ "$(backdrop_with q)" = "$HELD" ] && ok "the new key drives button A" ||
  fail "Q held: the backdrop is not button A's"
[ "$(backdrop_with x)" = "$NONE" ] && ok "the old key no longer does" ||
  fail "X held: the backdrop shows a button"

drv command 33283
drv dlg-wait "$PADS" 5000
expect_control "$PADS" 2051 3 "the B rapid speed was taken over"
drv dlg-press "$PADS" 2014
dialog_key "$PADS" w
expect_control "$PADS" 2014 W "another key is bound in the dialog"
drv dlg-press "$PADS" 101
expect_control "$PADS" 2014 X "Defaults bring back the page's keys"
drv dlg-end "$PADS" 2 || fail "Cancel did not close the controller dialog"
drv command 33283
drv dlg-wait "$PADS" 5000
expect_control "$PADS" 2014 Q "Cancel undid the binding and the defaults"
expect_control "$PADS" 2051 3 "and kept the rapid speed"
drv dlg-end "$PADS" 2

# ---- shortcut keys -----------------------------------------------------------------------------
KEYS="Shortcut Keys"
PAUSE_ROW=13  # Emulation > Pause in the list
expect_menu_caption 33026 '&Pause\tP' "Pause shows its built-in key"
drv command 33284
drv dlg-wait "$KEYS" 5000 || fail "Options > Shortcut Keys showed no dialog"
focus_dialog "$KEYS"
read -r cx cy <<<"$(drv dlg-cell "$KEYS" 1600 $PAUSE_ROW 1)"
click_at "$cx" "$cy" --repeat 2 --delay 80
sleep 0.3
timeout 10 xdotool keydown ctrl; sleep 0.2
timeout 10 xdotool keydown F5; sleep 0.4
timeout 10 xdotool keyup F5; timeout 10 xdotool keyup ctrl
sleep 0.3
drv dlg-end "$KEYS" 1 || fail "OK did not close the shortcut dialog"
expect_menu_caption 33026 '&Pause\tCtrl+F5' "the new key shows in the menu caption"
hold_key ctrl+F5
sleep 0.3
[ "$(backdrop_with q)" = "$NONE" ] && ok "Ctrl+F5 pauses the game (the pad is not read)" ||
  fail "after Ctrl+F5 the game still reads the pad"
hold_key ctrl+F5
sleep 0.3
[ "$(backdrop_with q)" = "$HELD" ] && ok "Ctrl+F5 again resumes it" ||
  fail "after a second Ctrl+F5 the game does not read the pad"

drv command 33284
drv dlg-wait "$KEYS" 5000
drv dlg-press "$KEYS" 101
drv dlg-end "$KEYS" 2
expect_menu_caption 33026 '&Pause\tCtrl+F5' "Defaults then Cancel keep the binding"

# ---- joystick axes --------------------------------------------------------------------------------
AXES="Joystick Axes"
drv command 33289
drv dlg-wait "$AXES" 5000 || fail "Options > Joystick Axes showed no dialog"
drv dlg-set "$AXES" 2212 1
drv dlg-end "$AXES" 1
drv command 33289
drv dlg-wait "$AXES" 5000
expect_control "$AXES" 2212 1 "the switched-off axis shows"
drv dlg-set "$AXES" 2210 1
drv dlg-end "$AXES" 2

stop_program
INI=$APP/Quenatrix.ini
keys=$(ini_value "$INI" "Controller 1" Keys)
[ "$(struct_word "$keys" 4)" = 16 ] && ok "button A's key Q (16) is saved" || fail "Keys are $keys"
[ "$(struct_word "$keys" 5)" = 0 ] && ok "button B's cleared binding is saved" || fail "Keys are $keys"
rapid=$(ini_value "$INI" "Controller 1" Rapid)
[ "$(struct_word "$rapid" 1)" = 3 ] && ok "the B rapid speed is saved" || fail "Rapid is $rapid"
table=$(ini_value "$INI" ShortCut Tbl01)
[ "$(struct_word "$table" 2)" = $((0x4000 + 0x3F)) ] && ok "Pause's Ctrl+F5 is saved" ||
  fail "Tbl01 is $table"
axes=$(ini_value "$INI" General JoyAxisSetting)
[ "$(struct_word "$axes" 0)" = 4 ] && ok "joystick 0's Z axis is switched off, X is not" ||
  fail "JoyAxisSetting is $axes"

start_program "$(winpath "$ROMS/pad.nes")" || exit 1
expect_menu_caption 33026 '&Pause\tCtrl+F5' "after a restart the key is still Pause's"
[ "$(backdrop_with q)" = "$HELD" ] && ok "after a restart Q still drives button A" ||
  fail "after a restart Q does not press A"
stop_program
finish
