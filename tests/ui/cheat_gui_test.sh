#!/bin/bash
# The cheat list and the cheat search under wine and an X display (run by
# CTest in the win64 build, inside scripts/test-windows.sh), on a test
# cartridge that counts frames in RAM and colours its backdrop with a
# zero-page byte nothing else writes:
#  - Cheat > Cheat Codes and Ctrl+End open the list; a code typed into its input dialog
#    changes the RAM the game's bus reads and the picture; Space cycles a
#    code's state; Cancel puts deleted codes back, OK keeps deletions;
#  - Save writes the ".qct" file, Load reads it back, and a file with
#    malformed lines loads its good lines and names the bad ones; a file
#    that cannot be written is said in a box naming it;
#  - Cheat > Search and Ctrl+Home open the search, which narrows the RAM to the frame counter; the game is paused
#    while the search window is active; poke writes RAM; a found address is
#    added as a cheat through the row's pop-up menu.
# Usage: cheat_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe TOOLS.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 TOOLS=$4 WORK=$5
source "$(dirname "${BASH_SOURCE[0]}")/../shell/gui_test_lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_lib.sh"

tool write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
LIST="Cheat Codes" INPUT="Enter Cheat Code" EDIT="Edit Cheat Code" SEARCH="Cheat Search"
RED=$(drv palette 22)  # $16

start_program "$(winpath "$ROMS/counter.nes")" || exit 1
expect_title "$TITLE - counter" "the counter cartridge runs"
for id in 34816 34817; do
  state=$(drv menu-state $id)
  [[ "$state" == enabled* ]] && ok "item $id is enabled" || fail "item $id is $state"
done

# ---- a code typed in -----------------------------------------------------------------
keys alt+c c
check "Cheat > Cheat Codes opens the list" tool wait "$LIST" 10000
same "the list starts empty" 0 tool rows "$LIST" 4101
tool click "$LIST" 4104
check "Input opens the input dialog" tool wait "$INPUT" 5000
tool set-text "$INPUT" 4300 "#1 0040-01-16"
tool set-text "$INPUT" 4301 "red backdrop"
tool click "$INPUT" 1
check "the input dialog closes on OK" tool gone "$INPUT" 5000
same "the typed code is listed" "0040-01-16" tool cell "$LIST" 4101 0 0
same "with its comment" "red backdrop" tool cell "$LIST" 4101 0 1
same "and the state image of an enabled code" 2 tool image "$LIST" 4101 0
tool click "$LIST" 1
check "OK closes the list" tool gone "$LIST" 5000
check "the code changes the RAM the bus reads" wait_value 0x40 22
check "and the picture" shows "$RED" cheat

# ---- states, Cancel and OK -----------------------------------------------------------
keys alt+c c
tool wait "$LIST" 10000
tool select "$LIST" 4101 0
images=
for i in 1 2 3 4; do
  tool key "$LIST" 4101 0x20
  images="$images$(tool image "$LIST" 4101 0)"
done
[ "$images" = 3412 ] && ok "Space cycles locked off, locked on, off, on" ||
  fail "Space gave the images $images"
tool click "$LIST" 4109
same "Delete removes the row" 0 tool rows "$LIST" 4101
tool click "$LIST" 2
tool gone "$LIST" 5000
keys alt+c c
tool wait "$LIST" 10000
same "Cancel brings the deleted code back" 1 tool rows "$LIST" 4101

# ---- the shortcut keys ------------------------------------------------------------------
tool click "$LIST" 1
tool gone "$LIST" 5000
hold_key ctrl+End
check "Ctrl+End opens the cheat list" tool wait "$LIST" 10000

# ---- cheat files -----------------------------------------------------------------------
QCT=$WORK/counter.qct
tool click "$LIST" 4103
if drv choose-file "Save Cheat File" "$(winpath "$QCT")"; then ok "Save asks for a file"; else fail "Save showed no file dialog"; fi
printf '; counter\r\n#1 0040-01-16\t\tred backdrop\r\n' >"$WORK/want.qct"
for ((i = 0; i < 20; i++)); do [ -s "$QCT" ] && break; sleep 0.25; done
cmp -s "$QCT" "$WORK/want.qct" && ok "the saved file holds the code" ||
  fail "the saved file is: $(od -c "$QCT" 2>&1 | head -5)"
# Folders hold every name the file could be written under first (".tmp",
# ".tmp1" ... ".tmp99"): the save cannot be made.
mkdir -p "$WORK/blocked.qct.tmp" "$WORK/blocked.qct.tmp"{1..99}
tool click "$LIST" 4103
drv choose-file "Save Cheat File" "$(winpath "$WORK/blocked.qct")" || fail "Save showed no file dialog"
expect_write_failure blocked.qct "a cheat file that cannot be written is said"
[ ! -e "$WORK/blocked.qct" ] && ok "and no file is left" || fail "a file was left"
rmdir "$WORK/blocked.qct.tmp" "$WORK/blocked.qct.tmp"{1..99}
check "the list stays open" tool wait "$LIST" 2000
tool click "$LIST" 4108
same "Remove All empties the list" 0 tool rows "$LIST" 4101
tool click "$LIST" 4102
drv choose-file "Open Cheat File" "$(winpath "$QCT")" || fail "Load showed no file dialog"
same "Load reads the file back" "0040-01-16" tool cell "$LIST" 4101 0 0
printf '; mixed\r\n#3 0041-01-2A\t\tgood\r\n0123-01-ZZ\tbad value\r\n#0 00 01 FF\r\n' >"$WORK/mixed.qct"
tool click "$LIST" 4102
drv choose-file "Open Cheat File" "$(winpath "$WORK/mixed.qct")" || fail "Load showed no file dialog"
message=$(drv dialog Quenatrix 5000)
[[ "$message" == *"line 3"*"line 4"* ]] && ok "the malformed lines are named: ${message//$'\n'/ }" ||
  fail "no message names lines 3 and 4: $message"
drv answer Quenatrix 1
same "the good line is loaded" 1 tool rows "$LIST" 4101
same "as a locked code" 4 tool image "$LIST" 4101 0
tool click "$LIST" 1
tool gone "$LIST" 5000

# ---- the search ------------------------------------------------------------------------
hold_key ctrl+Home
check "Ctrl+Home opens the search window" tool wait "$SEARCH" 10000
tool message "$SEARCH" 16 0 0  # WM_CLOSE: hidden, not destroyed
check "closing the search window hides it" tool gone "$SEARCH" 5000
click_main
keys alt+c s
check "Cheat > Search shows it again" tool wait "$SEARCH" 10000
same "it lists every RAM address" 2048 tool rows "$SEARCH" 4001
same "the unused cartridge RAM is left out" 0 tool checked "$SEARCH" 4009
same "undo starts disabled" 0 tool enabled "$SEARCH" 4013
# Without a window manager the window opens over the main window, and only
# a click activates a window.
tool move "$SEARCH" 400 100
click_window "$SEARCH"
check "while the search window is active the game is paused" drv wait-query 0 2 5000
tool click "$SEARCH" 4011   # start
click_main
check "it runs again when the main window is active" drv wait-query 0 1 5000
sleep 0.3
tool click "$SEARCH" 4015   # !=
for ((i = 0; i < 20; i++)); do [ "$(tool rows "$SEARCH" 4001)" = 1 ] && break; sleep 0.25; done
same "the changed search narrows to one address" 1 tool rows "$SEARCH" 4001
same "the frame counter" 0123 tool cell "$SEARCH" 4001 0 0
same "undo is enabled" 1 tool enabled "$SEARCH" 4013
tool click "$SEARCH" 4013
for ((i = 0; i < 20; i++)); do [ "$(tool rows "$SEARCH" 4001)" = 2048 ] && break; sleep 0.25; done
same "undo brings the candidates back" 2048 tool rows "$SEARCH" 4001
tool click "$SEARCH" 4015
sleep 0.5

tool set-text "$SEARCH" 4022 0050
tool set-text "$SEARCH" 4023 42
tool click "$SEARCH" 4024
check "poke writes the value" wait_value 0x50 42

# With the cheat list open, a right click on the found row, its pop-up's one
# item, and the edit dialog: the new code shows in the list.
click_main
keys alt+c c
tool wait "$LIST" 10000
# The list opens inside the screen, where it may cover the search window.
tool move "$LIST" 0 420
rows=$(tool rows "$LIST" 4101)
read -r x y <<<"$(tool row-point "$SEARCH" 4001 0)"
timeout 10 xdotool mousemove "$x" "$y" click 3
sleep 0.5
timeout 10 xdotool key Down Return
if tool wait "$EDIT" 5000; then
  ok "Add as Cheat Code opens the edit dialog"
  same "on the found address" 0123 tool text "$EDIT" 4200
  tool set-text "$EDIT" 4201 240  # the search shows decimal values
  tool click "$EDIT" 1
  tool gone "$EDIT" 5000
  for ((i = 0; i < 8; i++)); do [ "$(tool rows "$LIST" 4101)" = $((rows + 1)) ] && break; sleep 0.25; done
  same "the open cheat list shows the new code" "0123-01-F0" tool cell "$LIST" 4101 "$rows" 0
  tool click "$LIST" 1
  tool gone "$LIST" 5000
  click_main
  # Set at the start of every frame, counted once by the frame's NMI.
  check "the new cheat holds the counter" wait_value 0x123 0xF1
else
  fail "the pop-up gave no edit dialog"
fi
stop_program
finish
