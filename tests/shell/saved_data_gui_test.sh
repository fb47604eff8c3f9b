#!/bin/bash
# Saved data when the disk is full or a save cannot be read, with the real
# program under wine (run by CTest in the win64 build, inside
# scripts/test-windows.sh). The test mounts small file systems, so it runs
# only as root (else it is skipped):
#  - a battery save that cannot be written when the game closes is reported
#    with its file name, and Retry writes it once there is room again;
#  - the same through the Hardware Reset menu item; Cancel keeps the old save
#    byte for byte and leaves no temporary file;
#  - a save that exists but cannot be read is said once and left alone;
#  - "Quenatrix.ini" on a full disk stays as it was, and the player is told.
# Usage: saved_data_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4
if [ "$(id -u)" != 0 ]; then echo "SKIP: mounting small file systems needs root"; exit 77; fi
# Mounts a failed run may have left.
for m in "$WORK"/save "$WORK"/app2; do umount "$m" 2>/dev/null; done
source "$(dirname "${BASH_SOURCE[0]}")/gui_test_lib.sh"
need_commands python3 mount umount dd truncate sync

MOUNTS=()
unmount_all() {
  cleanup
  local m
  for m in "${MOUNTS[@]}"; do umount "$m" 2>/dev/null; done
}
trap unmount_all EXIT
# A folder on a file system of its own, SIZE big.
small_fs() { # dir size
  mkdir -p "$1"
  mount -t tmpfs -o "size=$2" tmpfs "$1" || { echo "SKIP: cannot mount a file system here"; exit 77; }
  MOUNTS+=("$1")
}
fill() { dd if=/dev/zero of="$1/filler" bs=4k >/dev/null 2>&1; sync; }
wait_end() {
  wait_pid "$PROGRAM_PID" 30 || { fail "the program did not end"; kill "$PROGRAM_PID" 2>/dev/null; }
  PROGRAM_PID=
}
# Waits for a message box, checks that its text has every given part, presses a button.
expect_box() { # caption button what part...
  local text part
  if ! text=$(drv dialog "$1" 15000); then fail "$3: no \"$1\" box"; return 1; fi
  for part in "${@:4}"; do
    [[ "$text" == *"$part"* ]] || { fail "$3: the box says \"$text\""; drv answer "$1" "$2"; return 1; }
  done
  ok "$3"
  drv answer "$1" "$2" || fail "$3: the box did not close"
}
first_byte() { od -An -tx1 -N1 "$1" | tr -d ' '; }

# A battery cartridge that writes $5A to $6000 and waits.
battery_rom() {
  python3 - "$1" <<'PY'
import sys
prg = bytearray(16384)
code = bytes([0xA9, 0x5A, 0x8D, 0x00, 0x60, 0x4C, 0x05, 0xC0])  # LDA #$5A; STA $6000; JMP *
prg[0:len(code)] = code
for v in (0x3FFA, 0x3FFC, 0x3FFE):
    prg[v], prg[v + 1] = 0x00, 0xC0
open(sys.argv[1], "wb").write(bytes(b"NES\x1a\x01\x00\x02\x00" + bytes(8)) + bytes(prg))
PY
}

SAVE=$WORK/save
battery_rom "$WORK/battery.nes"
ROM=$(winpath "$WORK/battery.nes")
printf '[Path]\r\nSavePathUse=1\r\nSavePath=%s\\\r\n' "$(winpath "$SAVE")" > "$APP/Quenatrix.ini"

# ---- a full save folder: the report on closing, and Retry -------------------
small_fs "$SAVE" 64k
head -c 8192 /dev/zero | tr '\0' '\021' > "$SAVE/battery.sav"
fill "$SAVE"
start_program "$ROM" || exit 1
drv wait-title "$TITLE - battery" 15000 >/dev/null || fail "the game did not open"
sleep 1
drv command 32769   # File > Close
expect_box ERROR 4 "a save that cannot be written is reported when the game closes, naming it" \
  "Cannot write the file." "battery.sav"
if text=$(drv dialog ERROR 15000) && [[ "$text" == *battery.sav* ]]; then
  ok "Retry without room tries again and says so again"
else
  fail "no second report after Retry without room"
fi
rm -f "$SAVE/filler"
drv answer ERROR 4 || fail "the second box did not close"
if drv nodialog 3000 >/dev/null; then ok "with room again, the save is written"; else fail "a box came back after making room"; fi
[ "$(first_byte "$SAVE/battery.sav")" = 5a ] && ok "the new save holds the game's RAM" ||
  fail "the save holds $(first_byte "$SAVE/battery.sav"), not 5a"

# ---- the same through Hardware Reset; Cancel keeps the old save -------------
head -c 8192 /dev/zero | tr '\0' '\021' > "$SAVE/battery.sav"
drv copydata "$ROM"
drv wait-title "$TITLE - battery" 15000 >/dev/null || fail "the game did not open again"
sleep 1
fill "$SAVE"
drv command 33024   # Emulation > Hardware Reset
# The game stops with the reset's error; its save is tried once more as it
# goes (Cancel gives it up), then the reset's text is shown.
expect_box ERROR 2 "the stopped game's save is reported, naming it" "Cannot write the file." "battery.sav"
expect_box ERROR 1 "the hard reset's failure is shown, naming the save" "Cannot write the file." "battery.sav"
[ "$(first_byte "$SAVE/battery.sav")" = 11 ] && [ "$(stat -c %s "$SAVE/battery.sav")" = 8192 ] &&
  ok "Cancel keeps the old save whole" || fail "the old save changed"
ls "$SAVE" | grep -q tmp && fail "a temporary file was left: $(ls "$SAVE")" || ok "no temporary file is left"
rm -f "$SAVE/filler"

# ---- a save that cannot be read ----------------------------------------------
rm -f "$SAVE/battery.sav"
mkdir "$SAVE/battery.sav"
drv copydata "$ROM"
expect_box Quenatrix 1 "a save that cannot be read is said when the game opens" "Cannot read the file." "battery.sav"
drv wait-title "$TITLE - battery" 15000 >/dev/null || fail "the game did not open with an unreadable save"
sleep 1
drv command 32769
if drv nodialog 2000 >/dev/null; then ok "closing says nothing more"; else fail "closing gave a box"; fi
[ -d "$SAVE/battery.sav" ] && ok "the unreadable save is left alone" || fail "the unreadable save was replaced"
rmdir "$SAVE/battery.sav"
drv close >/dev/null
wait_end

# ---- Quenatrix.ini on a full disk ---------------------------------------------
small_fs "$WORK/app2" 4m
APP=$WORK/app2 EXE=$WORK/app2/$(basename "$PROGRAM")
cp "$PROGRAM" "$PLUGIN" "$APP/"
# The game's save goes beside it, off the full disk.
printf '[Path]\r\nSavePathUse=0\r\n[Recent File List]\r\nFile1=C:\\old1.nes\r\nFile2=C:\\old2.nes\r\n' \
  > "$APP/Quenatrix.ini"
cp "$APP/Quenatrix.ini" "$WORK/ini.before"
start_program || exit 1
# Room for a copy of the old file, not for all the settings: the profile
# functions then write a short file without a word.
fill "$APP"
truncate -s -4096 "$APP/filler"
drv copydata "$ROM"
drv wait-title "$TITLE - battery" 15000 >/dev/null || fail "the game did not open"
drv command 32769
drv close >/dev/null
expect_box ERROR 1 "settings that cannot be written are reported" "Cannot write the file." "Quenatrix.ini"
wait_end
cmp -s "$APP/Quenatrix.ini" "$WORK/ini.before" && ok "the settings file is as it was" ||
  fail "the settings file changed: $(tr -d '\r' < "$APP/Quenatrix.ini" | head -5)"
ls "$APP" | grep -q tmp && fail "a temporary file was left: $(ls "$APP")" || ok "no temporary settings file is left"

finish
