#!/bin/bash
# Keys belong to the program whose main window is active. Two programs, each
# in a folder of its own, run the pad viewer under wine and an X display (run
# by CTest in the win64 build, inside scripts/test-windows.sh); a click
# makes one active, as a user's does, and keys are typed with the real
# keyboard into it:
#  - X is pad 1's A button, S the quick save, Ctrl+N the netplay dialog: the
#    program in front takes each of them;
#  - the other one, inactive and running on in the background ("Background"
#    on, so its game would see a key), takes none: its pad stays idle, no
#    state file appears, no dialog opens. Each of these is checked once the
#    program in front has shown the key's effect and the other one's game
#    has run some frames with the key still held, so a slow program cannot
#    pass them before it could have taken the key;
#  - clicked, the other one takes its keys.
# Usage: inactive_keys_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4
source "$(dirname "${BASH_SOURCE[0]}")/gui_test_lib.sh"

NP="Quenatrix-T Netplay"
drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
# The same game under two names: each window is told by its title.
cp "$ROMS/pad.nes" "$ROMS/front.nes"
cp "$ROMS/pad.nes" "$ROMS/behind.nes"
second_program_folder
# Side by side, so that a click reaches either.
printf '[General]\r\nDoubleExecute=0\r\nWindowPos=%s\r\n' "$(rect_hex 0 0 268 292)" \
  >"$APP/Quenatrix.ini"
printf '[General]\r\nDoubleExecute=0\r\nWindowPos=%s\r\n[Emulation]\r\nBackground=1\r\n' \
  "$(rect_hex 400 0 668 292)" >"$APP2/Quenatrix.ini"
front() { on_host "$@"; }
behind() { on_guest "$@"; }

# A click into the picture of that side (front|behind) makes it active.
click_into() {
  local x y w h
  read -r x y w h <<<"$($1 client)"
  [ -n "$h" ] && click_at $((x + w / 2)) $((y + h / 2)) && $1 wait-query 6 1 5000
}
# Pad 1's byte as the pad viewer showed it in its last frame ($01; A is bit 0).
pad_byte() { $1 query 20 1; }
# Waits until the side's game sees A held.
sees_a() { # front|behind
  local i v
  for ((i = 0; i < 100; i++)); do
    v=$(pad_byte "$1")
    [ -n "$v" ] && [ $((v & 1)) = 1 ] && return 0
    sleep 0.1
  done
  return 1
}
# Waits until the side's game has run N frames more (it read its pad and
# polled the shortcut keys each time): the frame count is the pad viewer's
# byte $02, counting round.
runs_frames() { # front|behind N
  local i start now
  start=$($1 query 20 2)
  for ((i = 0; i < 100; i++)); do
    now=$($1 query 20 2)
    [ -n "$start" ] && [ -n "$now" ] && [ $(((now - start) & 255)) -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}
# The key held over several frames of the program behind: it would have
# taken it by now.
behind_sees_held_key() { runs_frames behind 3 || fail "the inactive program's game stands still"; }
# The side's quick-save files.
saved_states() { find "$2" -name "$1.st*" 2>/dev/null; }

# ---- two programs: "behind" first, then "front" ---------------------------------------------
(cd "$APP2" && exec bash "$WINE_RUN" "$APP2/$(basename "$EXE")" "$(winpath "$ROMS/behind.nes")") \
  >>"$WORK/program2.log" 2>&1 &
BEHIND_PID=$!
EXTRA_PIDS="$EXTRA_PIDS $BEHIND_PID"
behind find 30000 >/dev/null && behind wait-title "$TITLE - behind" 15000 ||
  { fail "the program behind did not start"; finish; }
start_program "$(winpath "$ROMS/front.nes")" || finish
front wait-title "$TITLE - front" 15000 || { fail "the program in front did not start"; finish; }
click_into front || { fail "a click does not make the program in front active"; finish; }
behind wait-query 6 0 5000 && ok "one program is active, the other not" ||
  fail "active flags $(front query 6) and $(behind query 6)"
behind wait-query 0 1 5000 && ok "the inactive program's game runs on" ||
  fail "the inactive program's thread state is $(behind query 0)"

# ---- a game key --------------------------------------------------------------------------------
timeout 10 xdotool keydown x
sees_a front && ok "the active program's game sees X as A" ||
  fail "with X held the active program's pad reads $(pad_byte front)"
behind_sees_held_key
BEHIND_PAD=$(pad_byte behind)
timeout 10 xdotool keyup x
[ "$BEHIND_PAD" = 0 ] && ok "the inactive program's game sees no key" ||
  fail "X typed into the other program reached this one's pad: $BEHIND_PAD"

# ---- the quick save ------------------------------------------------------------------------
timeout 10 xdotool keydown s
for ((i = 0; i < 40; i++)); do [ -n "$(saved_states front "$APP")" ] && break; sleep 0.25; done
[ -n "$(saved_states front "$APP")" ] && ok "S saves the active program's state" ||
  fail "S wrote no state in the active program"
behind_sees_held_key
timeout 10 xdotool keyup s
# A save it had fired would be written by now.
behind_sees_held_key
[ -z "$(saved_states behind "$APP2")" ] && ok "the inactive program saves nothing" ||
  fail "S typed into the other program saved this one's state: $(saved_states behind "$APP2")"

# ---- a menu command's key ------------------------------------------------------------------
timeout 10 xdotool keydown ctrl+n
front dlg-wait "$NP" 10000 && ok "Ctrl+N opens the active program's netplay dialog" ||
  fail "Ctrl+N opened no netplay dialog in the active program"
behind_sees_held_key
timeout 10 xdotool keyup ctrl+n
behind_sees_held_key
! behind dlg-wait "$NP" 0 2>/dev/null && ok "the inactive program opens no dialog" ||
  fail "Ctrl+N typed into the other program opened this one's netplay dialog"
# S typed into the dialog belongs to the dialog: into its nickname box here.
read -r x y w h <<<"$(front dlg-rect "$NP" 8107)"
front dlg-set "$NP" 8107 ""
click_at $((x + w / 2)) $((y + h / 2)) || fail "no click into the dialog's nickname box"
timeout 10 xdotool keydown s
for ((i = 0; i < 50; i++)); do [[ "$(front dlg-get "$NP" 8107)" == s* ]] && break; sleep 0.1; done
[[ "$(front dlg-get "$NP" 8107)" == s* ]] && ok "S typed into the dialog reaches it" ||
  fail "S typed into the dialog did not reach it: \"$(front dlg-get "$NP" 8107)\""
behind_sees_held_key
timeout 10 xdotool keyup s
behind_sees_held_key
[ -z "$(saved_states behind "$APP2")" ] && ok "a key typed into the other program's dialog saves nothing" ||
  fail "S typed into the other program's dialog saved this one's state"
front dlg-end "$NP" 2 || fail "the netplay dialog did not end"

# ---- the other one in front --------------------------------------------------------------
click_into behind || fail "a click does not make the program behind active"
timeout 10 xdotool keydown x
sees_a behind && ok "once active, its game sees X as A" ||
  fail "with X held the now active program's pad reads $(pad_byte behind)"
timeout 10 xdotool keyup x

front close-dialogs >/dev/null
behind close >/dev/null
wait_pid "$BEHIND_PID" 30 || { fail "the program behind did not end"; kill "$BEHIND_PID" 2>/dev/null; }
stop_program
finish
