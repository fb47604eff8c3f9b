#!/bin/bash
# Shortcut keys, menu state and key texts, driven with the real keyboard
# under wine and an X display (run by CTest in the win64 build, inside
# scripts/test-windows.sh):
#  - menu captions show their keys, the state slot items their file's time
#    (or " not exist") while a game runs; asking for them changes nothing
#    (no state folder is made);
#  - Ctrl+O opens the Open dialog without a game (the shortcut thread) and
#    with one (the emulation thread);
#  - the pause key P pauses and resumes; F11 ticks Show FPS; Alt+Enter
#    switches full screen on and off;
#  - the Return that closes a dialog of the program does not reach the
#    game as Start.
# Usage: shortcut_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4
source "$(dirname "${BASH_SOURCE[0]}")/gui_test_lib.sh"

drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }

expect_caption() { # id caption what
  local got
  got=$(drv menu-caption "$1")
  [ "$got" = "$2" ] && ok "$3: \"$got\"" || fail "$3: \"$got\", not \"$2\""
}
expect_state() { # id state what
  local got
  got=$(drv menu-state "$1")
  [ "$got" = "$2" ] && ok "$3: $got" || fail "$3: $got, not $2"
}

# Full screen can take only the screen's own mode here.
read -r SW SH SB <<<"$(drv screen)"
printf '[Graphics]\r\nDisplayWidth=%s\r\nDisplayHeight=%s\r\nDisplayDepth=%s\r\n' "$SW" "$SH" "$SB" \
  >"$APP/Quenatrix.ini"

start_program || exit 1

# ---- key texts and slot captions without a game -------------------------------------
expect_caption 32768 '&Open...\tCtrl+O' "File > Open shows its key"
expect_caption 33026 '&Pause\tP' "Emulation > Pause shows its key"
expect_caption 36867 'F&ull Screen\tAlt+Enter' "Full Screen shows its key"
expect_caption 36866 '&Throttle\tTAB' "Throttle shows its key"
expect_caption 32808 'Record &Wave...\tCtrl+W' "Record Wave shows its key"
expect_caption 33088 'Slot&0\tCtrl+Num 0' "a load slot without a game: its word and key"
expect_caption 33040 'Slot&0' "a current-slot item has no key"
expect_state 33024 "grayed unchecked" "Hardware Reset without a game"

# ---- Ctrl+O without a game: the shortcut thread -----------------------------------------
hold_key ctrl+o
if drv choose-file "Open ROM Image" "$(winpath "$ROMS/timer.nes")"; then
  ok "Ctrl+O opens the Open dialog without a game"
else
  fail "Ctrl+O showed no Open dialog without a game (active $(query 6), polling $(query 7))"
fi
expect_title "$TITLE - timer" "the chosen game runs"
check "the first screen ends" wait_running

# ---- the pause key -----------------------------------------------------------------------
hold_key p
sleep 0.5
before=$(center_now paused1)
sleep 2
after=$(center_now paused2)
[ "$before" = "$after" ] && ok "the P key pauses ($before)" ||
  fail "after P the picture still changes: $before then $after"
hold_key p
sleep 0.3
check "P again resumes" picture_moves

# ---- ticks ------------------------------------------------------------------------------------
expect_state 36868 "enabled unchecked" "Show FPS starts unticked"
hold_key F11
sleep 0.3
expect_state 36868 "enabled checked" "F11 ticks Show FPS"
hold_key F11
sleep 0.3
expect_state 36868 "enabled unchecked" "F11 again clears the tick"
expect_state 33312 "enabled checked" "the zoom in use is ticked"
expect_state 33313 "enabled unchecked" "other zooms are not"
expect_state 33024 "enabled unchecked" "Hardware Reset with a game"

# ---- state slot captions with a game --------------------------------------------------------
# The menu query is a report: it changes nothing, not even a missing folder.
rm -rf "$APP/state"
expect_caption 33089 'Slot&1 not exist\tCtrl+Num 1' "an empty slot says so"
[ ! -e "$APP/state" ] && ok "asking for a slot's caption makes no state folder" ||
  fail "the menu query made the state folder"
mkdir -p "$APP/state"
touch -d "2026-03-07 09:05:01" "$APP/state/timer.st0"
expect_caption 33088 'Slot&0 2026/03/07 09:05:01\tCtrl+Num 0' "a saved slot shows its time"
expect_caption 33089 'Slot&1 not exist\tCtrl+Num 1' "an empty slot says so"
expect_caption 33104 'Slot&0 2026/03/07 09:05:01\tAlt+Num 0' "the save slot too"
expect_state 33040 "$(drv menu-state 33040 | cut -d' ' -f1) checked" "the current slot is ticked"

# ---- Ctrl+O with a game: the emulation thread --------------------------------------------------
hold_key ctrl+o
if drv choose-file "Open ROM Image" ""; then ok "Ctrl+O opens the Open dialog during a game"; else
  fail "Ctrl+O showed no Open dialog during a game"; fi
check "the game runs on after Cancel" drv wait-query 1 0 5000

# ---- Alt+Enter -------------------------------------------------------------------------------
hold_key alt+Return
check "Alt+Enter switches to full screen" drv wait-query 2 1 5000
expect_state 33312 "grayed checked" "zoom items are grayed in full screen"
hold_key alt+Return
check "Alt+Enter again returns to the window" drv wait-query 2 0 5000

# ---- keys of another window of the program ---------------------------------------------------
# The pad viewer colours the backdrop with pad 1's byte; Return is Start
# (index 8). The Return that closes a dialog reaches the game only once it
# was released and pressed again.
drv copydata "$(winpath "$ROMS/pad.nes")"
expect_title "$TITLE - pad" "the pad viewer runs"
focus_main
idle=$(drv palette 0) start=$(drv palette 8)
drv command 32896
about=$(timeout 10 xdotool search --sync --onlyvisible --name "^About Quenatrix-T\$" | head -1)
if [ -z "$about" ]; then
  fail "Help > About showed no dialog"
else
  timeout 10 xdotool windowfocus --sync "$about"
  sleep 0.5
  timeout 10 xdotool keydown Return
  drv wait-query 1 0 5000 || fail "the game did not resume once the dialog closed"
  sleep 0.5
  held=$(center_now held)
  [ "$held" = "$idle" ] && ok "the Return that closed the dialog is not Start" ||
    fail "the Return that closed the dialog reached the game: $held (Start is $start)"
  timeout 10 xdotool keyup Return
  sleep 0.3
  timeout 10 xdotool keydown Return
  sleep 0.5
  pressed=$(center_now pressed)
  timeout 10 xdotool keyup Return
  [ "$pressed" = "$start" ] && ok "Return pressed again is Start" ||
    fail "Return pressed again shows $pressed, not $start"
fi

stop_program
finish
