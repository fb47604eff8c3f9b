#!/bin/bash
# The debug views and the palette editor under wine and an X display (run by
# CTest in the win64 build, inside scripts/test-windows.sh):
#  - on a cartridge that draws a still picture, Tools > Name Table Viewer,
#    Pattern Viewer and Palette Viewer show its name tables, patterns and
#    palettes (every pixel of each window checked against the cartridge's
#    memory); clicks on the pattern view cycle its palettes;
#  - on a cartridge whose backdrop is a zero-page byte, Tools > Memory Viewer
#    shows the memory and digits typed into it change the RAM the game reads;
#  - Tools > Palette Editor changes a colour of the running picture; Save
#    writes a 192-byte ".pal" file (one that cannot be written is said in a
#    box naming it); Start, Load and Undo bring the colours back and forth.
# Usage: views_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe TOOLS.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 TOOLS=$4 WORK=$5
source "$(dirname "${BASH_SOURCE[0]}")/../shell/gui_test_lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_lib.sh"

tool write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
WM_CLOSE=16 WM_LBUTTONDOWN=0x201

# A view opened from the Tools menu, moved beside the main window, checked
# pixel by pixel once its timer has drawn it, and closed.
check_view() { # key title kind what
  keys alt+t "$1"
  if ! tool wait "$2" 10000; then
    fail "Tools menu key $1 opens no \"$2\""
    return
  fi
  tool move "$2" 300 0
  local i result
  for ((i = 0; i < 8; i++)); do
    sleep 0.25
    screenshot "$WORK/$3.ppm"
    result=$(tool compare-view "$3" "$(winpath "$WORK/$3.ppm")" 2>&1) && break
  done
  [ $i -lt 8 ] && ok "$4 ($result)" || fail "$4: $result"
}

start_program "$(winpath "$ROMS/still.nes")" || exit 1
expect_title "$TITLE - still" "the still picture runs"
for id in 35072 35073 35074 35088 33290; do
  state=$(drv menu-state $id)
  [[ "$state" == enabled* ]] && ok "item $id is enabled" || fail "item $id is $state"
done

check_view n NameTableView nametable "the name-table view shows the name tables"
tool message NameTableView $WM_CLOSE 0 0
check "closing the view takes its window away" tool gone NameTableView 5000

check_view p "PatternView BG0" pattern "the pattern view shows the patterns in the first palette"
tool message "PatternView BG0" $WM_LBUTTONDOWN 1 0
check "a click shows the next palette" tool wait "PatternView BG1" 5000
for i in 1 2 3; do tool message "PatternView BG$i" $WM_LBUTTONDOWN 1 0; done
check "then the sprite palettes" tool wait "PatternView SP0" 5000
for i in 0 1 2 3; do tool message "PatternView SP$i" $WM_LBUTTONDOWN 1 0; done
check "eight clicks come back to the first" tool wait "PatternView BG0" 5000
tool message "PatternView BG0" $WM_CLOSE 0 0

check_view l PaletteView palette "the palette view shows both palettes"
tool message PaletteView $WM_CLOSE 0 0
stop_program

# ---- the memory view ------------------------------------------------------------------
start_program "$(winpath "$ROMS/counter.nes")" || exit 1
expect_title "$TITLE - counter" "the counter cartridge runs"
RED=$(drv palette 22)  # $16
keys alt+t m
check "Tools > Memory Viewer opens the view" tool wait MemoryView 10000
tool move MemoryView 300 0
# Row 4 of the view is $0040; its first pair is 12 x 12 pixels at (40, 76).
read -r vx vy _ _ <<<"$(tool client MemoryView)"
pair() { # name: the pixels of that pair now, as text
  screenshot "$WORK/$1.ppm"
  convert "$WORK/$1.ppm" -crop "12x12+$((vx + 40))+$((vy + 76))" +repage txt:- | tail -n +2
}
sleep 0.3
before=$(pair before)
tool message MemoryView $WM_LBUTTONDOWN 1 $(((76 << 16) | 40))
tool char MemoryView 16
check "typed digits change the RAM the game reads" wait_value 0x40 22
check "and the picture" shows "$RED" typed
# The view draws on its 50 ms timer; under load that may take a while.
pair_changed() {
  local i
  for ((i = 0; i < 12; i++)); do
    [ "$(pair after)" != "$before" ] && return 0
    sleep 0.25
  done
  return 1
}
check "the view shows the new byte" pair_changed
tool char MemoryView 7
check "the cursor moved on to \$0041" wait_value 0x41 0x70
same "and left \$0040 alone" 22 tool read-bus 0x40

# ---- the palette editor -----------------------------------------------------------------
EDITOR="Palette Editor"
# The memory view is the active window now: only a click gives the menu's
# keys back to the main window.
click_main
keys alt+t e
check "Tools > Palette Editor opens the editor" tool wait "$EDITOR" 10000
tool move "$EDITOR" 300 300
read -r ex ey ew _ <<<"$(tool client "$EDITOR")"
left=$(((ew - 352) / 2))
# Colour $16: grid row 1, column 6.
tool message "$EDITOR" $WM_LBUTTONDOWN 1 $((((8 + 22 + 11) << 16) | (left + 6 * 22 + 11)))
same "a click selects colour \$16" 16 tool text "$EDITOR" 2350
read -r _ g b <<<"$RED"
tool set-text "$EDITOR" 2300 0
EDITED="0 $g $b"
check "a field changes the game's colour at once" shows "$EDITED" edited
screenshot "$WORK/editor.ppm"
same "the grid shows the edited colour" "$EDITED" drv pixel "$(winpath "$WORK/editor.ppm")" \
  $((ex + left + 6 * 22 + 11)) $((ey + 8 + 22 + 11))
tool set-text "$EDITOR" 2301 300
same "a value past 255 is corrected" 255 tool text "$EDITOR" 2301
tool set-text "$EDITOR" 2301 "$g"

PAL=$WORK/edited.pal
tool click "$EDITOR" 2342
drv choose-file "Save Palette File" "$(winpath "$PAL")" || fail "Save showed no file dialog"
for ((i = 0; i < 20; i++)); do [ -s "$PAL" ] && break; sleep 0.25; done
same "the saved palette is 192 bytes" 192 stat -c %s "$PAL"
same "with the edited colour" "0 $g $b" bash -c "od -An -tu1 -j $((22 * 3)) -N3 '$PAL' | xargs"
# Folders hold every name the file could be written under first (".tmp",
# ".tmp1" ... ".tmp99"): the save cannot be made.
mkdir -p "$WORK/blocked.pal.tmp" "$WORK/blocked.pal.tmp"{1..99}
tool click "$EDITOR" 2342
drv choose-file "Save Palette File" "$(winpath "$WORK/blocked.pal")" || fail "Save showed no file dialog"
expect_write_failure blocked.pal "a palette that cannot be written is said"
[ ! -e "$WORK/blocked.pal" ] && ok "and no file is left" || fail "a file was left"
rmdir "$WORK/blocked.pal.tmp" "$WORK/blocked.pal.tmp"{1..99}
tool click "$EDITOR" 101
check "Start brings the opening palette back" shows "$RED" start
tool click "$EDITOR" 2341
drv choose-file "Open Palette File" "$(winpath "$PAL")" || fail "Load showed no file dialog"
check "the saved file loads back" shows "$EDITED" loaded
tool click "$EDITOR" 2340
check "Undo returns to the palette before the load" shows "$RED" undone
tool click "$EDITOR" 1
check "OK closes the editor" tool gone "$EDITOR" 5000
check "and the palette stays" shows "$RED" kept
stop_program
finish
