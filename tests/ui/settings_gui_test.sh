#!/bin/bash
# The settings and information dialogs under wine and an X display (run by
# CTest in the win64 build, inside scripts/test-windows.sh): each opens from
# its menu item, OK writes its settings (read back from the saved ini file)
# and Cancel brings back what the dialog had changed:
#  - Options > Emulator (opened with the keyboard): a stored 125 FPS shows
#    as 12 on the slider, OK stores 120 and a ticked box; Defaults then
#    Cancel changes nothing;
#  - Options > Folders: a typed folder gets its final "\", a use box off;
#  - Options > Movie: with no player ticked player 1 records;
#  - Options > Language with a second plug-in: choosing it reloads the menu;
#  - Options > Game Options on a running game: stored in GameOption.ini,
#    applied at once; a save that cannot be written leaves the file as it
#    was and is reported, naming it;
#  - File > ROM Information shows the game's facts and CRCs;
#  - with the main window in the corner of the screen the dialogs still
#    open inside the screen's work area.
# Usage: settings_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4
source "$(dirname "${BASH_SOURCE[0]}")/../shell/gui_test_lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/settings_test_lib.sh"
need_commands python3

drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
cp "$PLUGIN" "$APP/Second.qlp"
# The main window in the corner of the screen: a dialog centred over it
# would start left of and above the screen.
{
  printf '[General]\r\nWindowPos=%s\r\n' "$(rect_hex 0 0 272 266)"
  printf '[Emulation]\r\nThrottleFPS=125\r\nPriority=99\r\n[Launcher]\r\nActivePause=1\r\n'
} >"$APP/Quenatrix.ini"

start_program || exit 1

# ---- emulator settings, through the menu with the keyboard --------------------
EMU="Emulator Settings"
keys alt+o e
if drv dlg-wait "$EMU" 5000; then ok "Options > Emulator opens its dialog"; else
  fail "Options > Emulator showed no dialog"; fi
check "inside the screen's work area" drv dlg-inside "$EMU"
expect_control "$EMU" 1203 12 "a stored 125 FPS shows as 12 on the slider"
expect_control "$EMU" 1205 125 "and as its number"
expect_control "$EMU" 1204 6 "a priority past the list selects its last entry"
expect_control "$EMU" 1215 1 "the launcher's ActivePause shows"
expect_control "$EMU" 1214 1 "joystick IDs are used (NoJoystickID 0, inverted)"
drv dlg-set "$EMU" 1203 30
expect_control "$EMU" 1205 300 "moving the slider shows its frame rate"
drv dlg-set "$EMU" 1200 1
drv dlg-set "$EMU" 1204 2
drv dlg-end "$EMU" 1 || fail "OK did not close the emulator dialog"
# Defaults reach the settings at once; Cancel takes them back.
drv command 33280
drv dlg-wait "$EMU" 5000 || fail "the emulator dialog did not open again"
expect_control "$EMU" 1200 1 "the ticked box was taken over"
drv dlg-press "$EMU" 101
expect_control "$EMU" 1200 0 "Defaults untick illegal opcodes"
expect_control "$EMU" 1203 12 "Defaults put the slider at 120 FPS"
drv dlg-end "$EMU" 2 || fail "Cancel did not close the emulator dialog"

# ---- folders -----------------------------------------------------------------------
FOLDERS="Folder Settings"
drv command 33285
drv dlg-wait "$FOLDERS" 5000 || fail "Options > Folders showed no dialog"
check "the folder dialog lies inside the work area" drv dlg-inside "$FOLDERS"
expect_control "$FOLDERS" 1513 '.\movie\' "the movie folder shows"
drv dlg-set "$FOLDERS" 1513 'D:\films'
drv dlg-set "$FOLDERS" 1512 0
drv dlg-set "$FOLDERS" 1522 'X:'
drv dlg-end "$FOLDERS" 1 || fail "OK did not close the folder dialog"
drv command 33285
drv dlg-wait "$FOLDERS" 5000
drv dlg-set "$FOLDERS" 1501 'E:\other'
drv dlg-press "$FOLDERS" 101
expect_control "$FOLDERS" 1513 '.\movie\' "Defaults show the default folders"
drv dlg-end "$FOLDERS" 2 || fail "Cancel did not close the folder dialog"

# ---- movie options -------------------------------------------------------------------
MOVIE="Movie Settings"
drv command 33287
drv dlg-wait "$MOVIE" 5000 || fail "Options > Movie showed no dialog"
expect_control "$MOVIE" 1800 1 "player 1 records by default"
drv dlg-set "$MOVIE" 1800 0
drv dlg-set "$MOVIE" 1804 1
drv dlg-set "$MOVIE" 1808 1
drv dlg-end "$MOVIE" 1 || fail "OK did not close the movie dialog"
drv command 33287
drv dlg-wait "$MOVIE" 5000
expect_control "$MOVIE" 1800 1 "with no player ticked player 1 still records"
drv dlg-set "$MOVIE" 1805 1
drv dlg-end "$MOVIE" 2

# ---- language -------------------------------------------------------------------------
LANG_DLG="Language"
drv command 33286
drv dlg-wait "$LANG_DLG" 5000 || fail "Options > Language showed no dialog"
check "the language dialog lies inside the work area" drv dlg-inside "$LANG_DLG"
expect_control "$LANG_DLG" 1700 0 "the plug-in in use is selected"
[ "$(drv dlg-count "$LANG_DLG" 1700)" = 2 ] && ok "both plug-ins are listed" ||
  fail "the list holds $(drv dlg-count "$LANG_DLG" 1700) plug-ins"
drv dlg-end "$LANG_DLG" 1 || fail "OK did not close the language dialog"
drv nodialog 1000 >/dev/null || fail "choosing the same plug-in showed a box"
drv command 33286
drv dlg-wait "$LANG_DLG" 5000
drv dlg-set "$LANG_DLG" 1700 1
drv dlg-end "$LANG_DLG" 1
sleep 0.5
expect_menu_caption 32768 '&Open...\tCtrl+O' "the other plug-in's menu is in place"
drv command 33286
drv dlg-wait "$LANG_DLG" 5000
expect_control "$LANG_DLG" 1700 1 "the other plug-in is now the one in use"
drv dlg-end "$LANG_DLG" 2

# ---- game options and ROM information on a running game ---------------------------------
drv copydata "$(winpath "$ROMS/timer.nes")"
expect_title "$TITLE - timer" "the test cartridge runs"
GAME="Game Options"
drv command 33288
drv dlg-wait "$GAME" 5000 || fail "Options > Game Options showed no dialog"
expect_control "$GAME" 1902 0 "the cartridge runs as NTSC"
expect_control "$GAME" 1903 0 "its frame IRQ is on"
drv dlg-set "$GAME" 1902 1
drv dlg-set "$GAME" 1903 1
drv dlg-set "$GAME" 1900 3
drv dlg-end "$GAME" 1 || fail "Save did not close the game options"
check "the game runs on" drv wait-query 0 1 5000
GAME_INI=$APP/GameOption.ini
CRC=$(python3 -c "import zlib,sys; d=open(sys.argv[1],'rb').read(); print('%08X' % zlib.crc32(d[16:16+d[4]*16384]))" "$ROMS/timer.nes")
[ "$(ini_value "$GAME_INI" "$CRC" VideoMode)" = 1 ] && ok "PAL is stored under the game's CRC" ||
  fail "GameOption.ini [$CRC] VideoMode is \"$(ini_value "$GAME_INI" "$CRC" VideoMode)\""
[ "$(ini_value "$GAME_INI" "$CRC" FrameIRQ)" = 0 ] && ok "the frame IRQ switch is stored" ||
  fail "FrameIRQ is \"$(ini_value "$GAME_INI" "$CRC" FrameIRQ)\""
[ "$(ini_value "$GAME_INI" "$CRC" RenderMethod)" = 3 ] && ok "the render method is stored" ||
  fail "RenderMethod is \"$(ini_value "$GAME_INI" "$CRC" RenderMethod)\""
drv command 33288
drv dlg-wait "$GAME" 5000
expect_control "$GAME" 1902 1 "the game now runs as PAL"
drv dlg-press "$GAME" 101
expect_control "$GAME" 1902 0 "Defaults show the machine's own video mode"
drv dlg-end "$GAME" 2
# Folders hold every name the whole-file update could put its copy under
# (".tmp", ".tmp1" ... ".tmp99"): the save cannot be written.
cp "$GAME_INI" "$WORK/GameOption.before"
mkdir "$APP/GameOption.ini.tmp" "$APP/GameOption.ini.tmp"{1..99}
drv command 33288
drv dlg-wait "$GAME" 5000 || fail "the game options did not open again"
drv dlg-set "$GAME" 1902 0
drv dlg-press "$GAME" 1
if text=$(drv dialog ERROR 5000); then
  [[ "$text" == *"Cannot write the file."* && "$text" == *GameOption.ini* ]] &&
    ok "game options that cannot be saved are reported, naming the file" ||
    fail "the box says \"$text\""
  drv answer ERROR 1 || fail "the error box did not close"
else
  fail "game options that could not be saved were not reported"
fi
cmp -s "$GAME_INI" "$WORK/GameOption.before" && ok "GameOption.ini is as it was" ||
  fail "GameOption.ini changed: $(tr -d '\r' <"$GAME_INI")"
rmdir "$APP/GameOption.ini.tmp" "$APP/GameOption.ini.tmp"{1..99}

INFO="ROM Information"
drv command 32800
drv dlg-wait "$INFO" 5000 || fail "File > ROM Information showed no dialog"
expect_control "$INFO" 1100 timer "the ROM's name"
expect_control "$INFO" 1101 0 "its mapper"
expect_control "$INFO" 1102 16KB "its PRG size"
expect_control "$INFO" 1103 8KB "its CHR size"
expect_control "$INFO" 1105 No "no battery"
expect_control "$INFO" 1108 "$CRC" "the game CRC"
expect_control "$INFO" 1110 "$CRC" "the PRG CRC"
drv dlg-end "$INFO" 1 || fail "OK did not close the ROM information"

stop_program

# ---- what was saved ------------------------------------------------------------------
INI=$APP/Quenatrix.ini
expect_ini "$INI" Emulation ThrottleFPS 300 "the slider's frame rate"
expect_ini "$INI" Emulation IllegalOp 1 "the ticked box"
expect_ini "$INI" Emulation Priority 2 "the chosen priority"
expect_ini "$INI" Path MoviePath 'D:\films\' "the typed folder with its final separator"
expect_ini "$INI" Path MoviePathUse 0 "the unticked use box"
expect_ini "$INI" Path IpsPath 'X:' "a short folder as typed"
expect_ini "$INI" Path RomPath '.\roms\' "Cancel after Defaults kept the ROM folder"
expect_ini "$INI" Movie UsePlayer FF000000FF "player 1 records when none was ticked"
expect_ini "$INI" Movie Rerecord 0 "no re-recording (an inverted box)"
expect_ini "$INI" Movie TimeDisplay 1 "the time display"
expect_ini "$INI" Movie LoopPlay 0 "Cancel dropped the loop box"
finish
