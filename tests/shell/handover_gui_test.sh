#!/bin/bash
# A further start of the program hands its file or link to the running one
# (WM_COPYDATA). While a modal dialog that holds the running machine is open
# (the netplay dialog, the direct link's dialog), the hand-over is refused
# with a box and the machine under the dialog stays; the dialog then does
# its work on it. Real programs under wine and an X display (run by CTest in
# the win64 build, inside scripts/test-windows.sh):
#  - program 1 runs a game; with its netplay dialog open a further program
#    hands over a file, then a link: each is refused, the game is the same,
#    no second netplay dialog opens; hosting from the dialog then waits for
#    players, and Cancel leaves the game running;
#  - the game options dialog (it edits the running machine) refuses a file
#    the same way;
#  - with its direct link's dialog open and listening a file and a link are
#    refused the same way; another program (a further instance) joins, the
#    link comes up on program 1's game and both play;
#  - after each refusal, while its box is up and once it is answered, the
#    dialog stays in front of the disabled main window: it is the window in
#    front, and a real click on it where it lies over the main window reaches
#    it; started again without a file, the program brings that dialog
#    forward, not the main window under it;
#  - another program's window (wine's notepad) lies over the dialog's
#    control, in front and active or behind the program's windows: after
#    each refusal the dialog is in front of it and takes the click, and each
#    start without a file brings the dialog over it, also when the dialog
#    was the active window already;
#  - without a dialog the hand-over opens its file as before.
# Usage: handover_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4
source "$(dirname "${BASH_SOURCE[0]}")/gui_test_lib.sh"

NP="Quenatrix-T Netplay"
DL="Direct Link"
CAPTION="Quenatrix-T"
REFUSED="Close the open dialog first, then open the file or link again."
drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
# The same game under another name: a replaced game shows in the title.
cp "$ROMS/timer.nes" "$ROMS/other.nes"
OTHER=$(winpath "$ROMS/other.nes")
# APP2: the direct link's joiner, a program of its own. APP3: the program
# started with an argument to hand over, with the default settings.
second_program_folder
APP3=$WORK/app3
mkdir -p "$APP3" && cp "$PROGRAM" "$PLUGIN" "$APP3/"

PORT=$((20000 + $$ % 20000))
printf '[Emulation]\r\nBackground=1\r\n[Netplay]\r\nRecentPort00=%d\r\nRecnetPortNum=1\r\n' \
  "$PORT" >"$APP/Quenatrix.ini"
printf '[General]\r\nDoubleExecute=0\r\n[Netplay]\r\nRecentHost00=127.0.0.1:%d\r\nRecnetHostNum=1\r\n' \
  "$PORT" >"$APP2/Quenatrix.ini"

# A further program started with the argument (or none); it ends once
# program 1 has dealt with it.
HAND_PID=
start_hand_over() { # [argument]
  (cd "$APP3" && exec bash "$WINE_RUN" "$APP3/$(basename "$EXE")" "$@") >>"$WORK/program3.log" 2>&1 &
  HAND_PID=$!
  EXTRA_PIDS="$EXTRA_PIDS $HAND_PID"
}
hand_over_ended() { # what
  wait_pid "$HAND_PID" 20 && ok "$1: the further program ended" ||
    { fail "$1: the further program did not end"; kill "$HAND_PID" 2>/dev/null; }
}
# Moves the dialog so that its control lies over the centre of the main
# window's picture: a main window raised over the dialog would take a click
# there.
place_over_main() { # caption id
  local x y w h cx cy cw ch
  on_host dlg-move "$1" 0 0
  read -r cx cy cw ch <<<"$(on_host dlg-rect "$1" "$2")"
  read -r x y w h <<<"$(on_host client)"
  [ -n "$ch" ] && [ -n "$h" ] &&
    on_host dlg-move "$1" $((x + w / 2 - cx - cw / 2)) $((y + h / 2 - cy - ch / 2))
}
# A real click on the dialog's check box or radio button changes it.
click_reaches() { # caption id
  local x y w h before i
  before=$(on_host dlg-get "$1" "$2")
  read -r x y w h <<<"$(on_host dlg-rect "$1" "$2")"
  [ -n "$before" ] && [ -n "$h" ] && click_at $((x + w / 2)) $((y + h / 2)) || return 1
  for ((i = 0; i < 50; i++)); do
    [ "$(on_host dlg-get "$1" "$2")" != "$before" ] && return 0
    sleep 0.1
  done
  return 1
}
# Another program's window: wine's notepad.
NOTE="Untitled - Notepad"
NOTE_WID=
start_notepad() {
  (exec bash "$WINE_RUN" notepad) >>"$WORK/notepad.log" 2>&1 &
  EXTRA_PIDS="$EXTRA_PIDS $!"
  NOTE_WID=$(timeout 30 xdotool search --sync --onlyvisible --name "^$NOTE\$" | head -1)
  [ -n "$NOTE_WID" ]
}
# Notepad over the middle of the dialog's control: "active", in front of
# every window and the active one (a real click into it), as a player who
# went to another program leaves it; "raised", in front but not active (the
# dialog stays the active window); "behind", below the program's windows.
notepad_over() { # active|raised|behind caption id
  local x y w h WIDTH= HEIGHT= nx ny
  read -r x y w h <<<"$(on_host dlg-rect "$2" "$3")"
  [ -n "$h" ] || return 1
  nx=$((x + w / 2 - 60)) ny=$((y + h / 2 - 60))
  on_host place-other "$NOTE" "$nx" "$ny" "$([ "$1" = behind ] && echo bottom || echo top)" ||
    return 1
  [ "$1" = active ] || return 0
  eval "$(timeout 10 xdotool getwindowgeometry --shell "$NOTE_WID")"
  [ -n "$HEIGHT" ] && click_at $((nx + WIDTH / 2)) $((ny + HEIGHT / 2 + 30)) &&
    drv wait-front "$NOTE" 5000 2>/dev/null
}
# The dialog is the window in use: in front, above the main window and
# another program's window, and a click on its control (if one is named)
# reaches it.
in_use() { # caption what [id]
  on_host wait-front "$1" 5000 && ok "$2: \"$1\" is the window in front" ||
    fail "$2: \"$1\" is not the window in front"
  on_host above "$1" || fail "$2: the main window lies above \"$1\""
  [ -z "$NOTE_WID" ] || on_host above-other "$1" "$NOTE" ||
    fail "$2: another program's window lies above \"$1\""
  [ -z "${3:-}" ] || { click_reaches "$1" "$3" && ok "$2: a click reaches \"$1\"" ||
    fail "$2: a click on \"$1\" does not reach it"; }
}
# The hand-over is refused with the box over the dialog; the game stays, and
# the dialog is in use again once the box is answered. Notepad lies over the
# control (the one clicked, else the one named last) as told.
refused() { # argument what dialog id-to-click|"" active|behind [id to cover]
  local text
  [ -z "$4" ] || place_over_main "$3" "$4" || fail "$2: cannot move \"$3\" over the main window"
  notepad_over "$5" "$3" "${6:-$4}" || fail "$2: cannot put notepad $5 over \"$3\""
  start_hand_over "$1"
  if text=$(on_host dialog "$CAPTION" 20000); then
    [ "$text" = "$REFUSED" ] && ok "$2: refused with a message" || fail "$2: the box says \"$text\""
    on_host above "$3" && ok "$2: the dialog stays above the main window under the box" ||
      fail "$2: the hand-over raised the main window over \"$3\""
    on_host answer "$CAPTION" 1 || fail "$2: the box did not close"
  else
    fail "$2: no box refused it"
  fi
  hand_over_ended "$2"
  in_use "$3" "$2 (notepad $5), the box answered" "$4"
  [ "$(on_host title)" = "$TITLE - timer" ] && [ "$(on_host query 5)" = 1 ] &&
    ok "$2: the game under the dialog stays" ||
    fail "$2: title \"$(on_host title)\", machine $(on_host query 5)"
}
netplay_dialogs() { timeout 10 xdotool search --onlyvisible --name "^$NP\$" 2>/dev/null | wc -l; }

# ---- program 1 runs the game -----------------------------------------------------------------
start_program "$(winpath "$ROMS/timer.nes")" || finish
on_host wait-title "$TITLE - timer" 15000 && ok "program 1 runs the game" ||
  fail "program 1's title \"$(on_host title)\""
start_notepad && ok "another program's window is on the screen" || fail "notepad did not start"

# ---- the netplay dialog -----------------------------------------------------------------------
on_host command 32976
if on_host dlg-wait "$NP" 10000; then
  # Host is chosen: each click picks the other choice.
  refused "$OTHER" "netplay dialog, a file" "$NP" 8102 active
  refused "quenatrix://127.0.0.1:$((PORT + 1))" "netplay dialog, a link" "$NP" 8100 behind
  place_over_main "$NP" 8102 || fail "cannot move the netplay dialog over the main window"
  # A click on the choice not taken changes it: the two in turn.
  for turn in active:8102 raised:8100 active:8102 raised:8100; do
    notepad_over "${turn%:*}" "$NP" "${turn#*:}" ||
      fail "cannot put notepad ${turn%:*} over the netplay dialog"
    start_hand_over
    hand_over_ended "started again without a file"
    in_use "$NP" "started again without a file (notepad ${turn%:*})" "${turn#*:}"
  done
  [ "$(netplay_dialogs)" = 1 ] && ok "no second netplay dialog opened" ||
    fail "$(netplay_dialogs) netplay dialogs are open"
  # Hosting reads the running game's identity from the machine.
  on_host dlg-set "$NP" 8102 0
  on_host dlg-set "$NP" 8100 1
  on_host dlg-set "$NP" 8105 "$PORT"
  on_host dlg-press "$NP" 1
  wait_text host "$NP" 8115 "Waiting for a player to join..." &&
    ok "hosting from the dialog waits for players" ||
    fail "host status \"$(on_host dlg-get "$NP" 8115)\""
  on_host dlg-end "$NP" 2 || fail "Cancel did not end the netplay dialog"
  on_host wait-query 0 1 5000 && [ "$(on_host query 1)" = 0 ] && [ "$(on_host query 21)" = 0 ] &&
    ok "after Cancel the game runs, no pause left" ||
    fail "thread $(on_host query 0), pauses $(on_host query 1), netplay $(on_host query 21)"
else
  fail "the netplay dialog did not open"
fi

# ---- a settings dialog of the running game ------------------------------------------------------
on_host command 33288
if on_host dlg-wait "Game Options" 10000; then
  refused "$OTHER" "game options dialog, a file" "Game Options" 1903 active
  on_host dlg-end "Game Options" 2 || fail "Cancel did not end the game options dialog"
  on_host wait-query 0 1 5000 || fail "the game does not run after the game options dialog"
else
  fail "the game options dialog did not open"
fi

# ---- the direct link's dialog -----------------------------------------------------------------
open_link_dialog() { # host|guest
  on_$1 command 32976
  on_$1 dlg-wait "$NP" 10000 || {
    fail "$1: the netplay dialog did not open (thread $(on_$1 query 0), pauses $(on_$1 query 1), \
netplay $(on_$1 query 21); windows: $(timeout 10 xdotool search --onlyvisible --name . 2>/dev/null |
      while read -r w; do printf '"%s" ' "$(xdotool getwindowname "$w")"; done))"
    return 1
  }
  on_$1 dlg-press "$NP" 8116
  on_$1 dlg-wait "$DL" 10000 || { fail "$1: \"Legacy\" opened no direct-link dialog"; return 1; }
}
if open_link_dialog host; then
  on_host dlg-press "$DL" 8020
  wait_text host "$DL" 8030 "Waiting for the other side..." && ok "the direct link listens" ||
    fail "direct-link status \"$(on_host dlg-get "$DL" 8030)\""
  # Its choices are disabled while it listens: nothing to click.
  refused "$OTHER" "direct-link dialog listening, a file" "$DL" "" behind 8030
  refused "quenatrix://127.0.0.1:$((PORT + 1))" "direct-link dialog listening, a link" "$DL" "" \
    active 8030
  [ "$(netplay_dialogs)" = 0 ] && ok "no netplay dialog opened over the direct link's" ||
    fail "$(netplay_dialogs) netplay dialogs are open"

  # The joiner, a further instance of its own.
  (cd "$APP2" && exec bash "$WINE_RUN" "$APP2/$(basename "$EXE")" "$(winpath "$ROMS/timer.nes")") \
    >>"$WORK/program2.log" 2>&1 &
  GUEST_PID=$!
  EXTRA_PIDS="$EXTRA_PIDS $GUEST_PID"
  if on_guest find 30000 >/dev/null && on_guest wait-title "$TITLE - timer" 15000 &&
    open_link_dialog guest; then
    on_guest dlg-set "$DL" 8010 0
    on_guest dlg-set "$DL" 8011 1
    on_guest dlg-press "$DL" 8020
    on_host wait-query 25 2 15000 && on_guest wait-query 25 1 15000 &&
      ok "the connection finishes on program 1's game" ||
      fail "link states $(on_host query 25) and $(on_guest query 25)"
    wait_at_least host 26 120 30 && wait_at_least guest 26 120 30 && ok "both play over the link" ||
      fail "frames $(on_host query 26) and $(on_guest query 26)"
    [ "$(on_host title)" = "$TITLE - timer" ] && ok "program 1 still plays its game" ||
      fail "program 1's title \"$(on_host title)\""
    on_host command 32977
    on_host wait-query 25 0 10000 || fail "End netplay did not end the link"
  else
    fail "the joining program did not start its link"
  fi
  on_guest close-dialogs >/dev/null 2>&1
  on_guest close >/dev/null 2>&1
  wait_pid "$GUEST_PID" 30 || { fail "the joining program did not end"; kill "$GUEST_PID" 2>/dev/null; }
  on_host close-dialogs >/dev/null 2>&1
fi

# ---- without a dialog the hand-over opens its file ------------------------------------------------
on_host wait-query 0 1 5000 || fail "program 1's game does not run: thread $(on_host query 0)"
start_hand_over "$OTHER"
on_host wait-title "$TITLE - other" 15000 && ok "without a dialog the handed-over file opens" ||
  fail "title \"$(on_host title)\""
hand_over_ended "without a dialog"
drv close-window "$NOTE" 5000 >/dev/null || fail "notepad did not close"
stop_program
finish
