#!/bin/bash
# The program opening games, driven from outside under wine and an X display
# (run by CTest in the win64 build, inside scripts/test-windows.sh):
#  - started with a game on the command line it plays it: the client area,
#    grabbed from the X server, equals the headless runner's last frame
#    through the built-in palette, and the title names the game;
#  - a key held in the window reaches the game (the pad viewer's backdrop);
#  - a second instance hands its file or link over, also to a program too
#    busy to take it at once;
#  - the header probe's messages: a bad or missing file stops with its
#    message and leaves no game; a dirty header asks, and No keeps the game;
#  - links with a bad host or port are refused with their message, a good
#    link changes nothing yet;
#  - a path longer than the program takes (typed into the Open dialog or
#    handed over) is refused in a box that fits on the screen;
#  - the recent lists keep ten entries, most recent first, across restarts.
# Usage: open_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe QXRUN WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 QXRUN=$4 WORK=$5
source "$(dirname "${BASH_SOURCE[0]}")/gui_test_lib.sh"

# A second instance: it hands its argument over and ends, once the first
# instance has dealt with it (which may take a message box).
SECOND_PID=
second_instance() {
  (cd "$APP" && exec bash "$WINE_RUN" "$EXE" "$@") >>"$WORK/program.log" 2>&1 &
  SECOND_PID=$!
  EXTRA_PIDS="$EXTRA_PIDS $SECOND_PID"
}
# Waits for a message box, checks its text, presses a button.
expect_dialog() { # caption text-part button what
  local text
  if ! text=$(drv dialog "$1" 15000); then fail "$4: no \"$1\" message box"; return; fi
  if [[ "$text" == *"$2"* ]]; then ok "$4"; else fail "$4: the message says \"$text\""; fi
  drv answer "$1" "$3" || fail "$4: the message box did not close"
}

drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
STILL=$(winpath "$ROMS/still.nes")

# ---- a program folder too long to be told -----------------------------------
# Started from a folder whose path the ANSI functions cannot hold, the program
# says so and ends, with no settings written anywhere.
DEEP=$WORK/deep
for i in 1 2 3 4 5; do DEEP=$DEEP/$(printf 'd%.0s' $(seq 1 55)); done
mkdir -p "$DEEP"
cp "$PROGRAM" "$PLUGIN" "$DEEP/"
(cd "$DEEP" && exec bash "$WINE_RUN" "./$(basename "$PROGRAM")") >>"$WORK/program.log" 2>&1 &
DEEP_PID=$!
expect_dialog Quenatrix "The program folder cannot be determined." 1 "an unknown program folder is reported"
rc=
for ((i = 0; i < 200; i++)); do
  kill -0 "$DEEP_PID" 2>/dev/null || { wait "$DEEP_PID"; rc=$?; break; }
  sleep 0.1
done
if [ -z "$rc" ]; then
  fail "the program did not end"; kill "$DEEP_PID" 2>/dev/null
else
  [ "$rc" = 255 ] && ok "the program ends with -1" || fail "the program ended with $rc, not -1"
fi
windows_ini=$(ls "${WINEPREFIX:-$ROOT/build/wineprefix}"/drive_c/windows/Quenatrix.ini \
  "$DEEP/Quenatrix.ini" 2>/dev/null)
[ -z "$windows_ini" ] && ok "no settings file was written" || fail "settings were written: $windows_ini"

# ---- the command line: the picture and the title -------------------------
start_program "$STILL" || exit 1
expect_title "$TITLE - still" "the title names the game given on the command line"
[ "$(query 0)" = 1 ] && ok "the emulation thread runs" || fail "the emulation thread does not run"
# The "Emulation start." message stays 1.5 s on the picture.
sleep 3
if [ -x "$QXRUN" ]; then
  "$QXRUN" "$ROMS/still.nes" --frames 120 --dump "$WORK/still.pgm" >"$WORK/qxrun.log" 2>&1 ||
    fail "qxrun failed: $(cat "$WORK/qxrun.log")"
  screenshot "$WORK/still.ppm"
  read -r cx cy cw ch <<<"$(drv client)"
  if drv compare "$(winpath "$WORK/still.ppm")" "$(winpath "$WORK/still.pgm")" $cx $cy $cw $ch; then
    ok "the window shows qxrun's last frame, pixel for pixel"
  else
    fail "the window's picture differs from qxrun's last frame"
  fi
else
  fail "no headless runner at $QXRUN to compare the picture with (build the native configuration)"
fi

# ---- a second instance hands over a game; a held key reaches it -----------
second_instance "$(winpath "$ROMS/pad.nes")"
expect_title "$TITLE - pad" "a second instance's game replaces the running one"
wait_pid "$SECOND_PID" 20 || fail "the second instance did not end"
sleep 2
wid=$(timeout 10 xdotool search --name "^$TITLE - pad\$" | head -1)
timeout 10 xdotool windowfocus --sync "$wid" || fail "the window did not take the focus"
sleep 0.5
screenshot "$WORK/pad0.ppm"
none=$(drv palette 0) held=$(drv palette 1)
[ "$(center_color "$WORK/pad0.ppm")" = "$none" ] && ok "no key: the pad viewer shows pad 0" ||
  fail "no key: the backdrop is $(center_color "$WORK/pad0.ppm"), not $none"
timeout 10 xdotool keydown x
sleep 1
screenshot "$WORK/pad1.ppm"
timeout 10 xdotool keyup x
[ "$(center_color "$WORK/pad1.ppm")" = "$held" ] && ok "a held X reaches the game as button A" ||
  fail "X held: the backdrop is $(center_color "$WORK/pad1.ppm"), not $held"
sleep 1
screenshot "$WORK/pad2.ppm"
[ "$(center_color "$WORK/pad2.ppm")" = "$none" ] && ok "the released key leaves the pad" ||
  fail "X released: the backdrop is $(center_color "$WORK/pad2.ppm"), not $none"

# ---- the header probe ------------------------------------------------------
drv copydata "$(winpath "$ROMS/dirty.nes")"
expect_dialog Quenatrix "Bytes 8 to 15" 7 "a dirty header asks before opening"
# The query is answered once the window is done with the text: a game it
# opened would have its title by then.
[ "$(query 0)" = 1 ] && [ "$(drv title)" = "$TITLE - pad" ] &&
  ok "answering No keeps the running game" || fail "answering No changed the game"
drv copydata "$(winpath "$ROMS/dirty.nes")"
expect_dialog Quenatrix "Bytes 8 to 15" 6 "a dirty header asks again"
expect_title "$TITLE - dirty" "answering Yes opens it"

# The failed open closes the game, and its picture goes before the message
# comes up, as on Close.
screenshot "$WORK/before-failed-open.ppm"
[ "$(center_color "$WORK/before-failed-open.ppm")" != "0 0 0" ] ||
  fail "the game's picture is black before the failed open: nothing to see go"
drv copydata "$(winpath "$ROMS/text.nes")"
if drv dialog ERROR 15000 >/dev/null; then
  screenshot "$WORK/failed-open.ppm"
  [ "$(center_color "$WORK/failed-open.ppm")" = "0 0 0" ] && ok "the closed game's picture is cleared" ||
    fail "the closed game's picture stays: $(center_color "$WORK/failed-open.ppm") at the centre"
fi
expect_dialog ERROR "This file is not a supported game image." 1 "a file of no known kind gives the probe's message"
expect_title "$TITLE" "the title returns to the edition title"
[ "$(query 5)" = 0 ] && [ "$(query 0)" = 0 ] && ok "no game is left after the failed open" ||
  fail "a machine or thread is left after the failed open"
MISSING=$(winpath "$ROMS/missing.nes")
drv copydata "$MISSING"
# A long path is shortened in the middle of the box: its end stays.
expect_dialog ERROR "\\roms\\missing.nes" 1 "a missing file gives message 4 with its path"
[ "$(query 5)" = 0 ] && ok "still no game" || fail "a machine appeared for a missing file"

# ---- a hand-over while the program is busy ------------------------------------
# Its window's thread cannot take the text at once (here the program stands
# still; on a loaded machine starting a game keeps it busy for a while): the
# text arrives once the thread takes it, however long that is.
kill -STOP "$PROGRAM_PID"
bash "$WINE_RUN" "$DRIVER" copydata "$(winpath "$ROMS/pad.nes")" >/dev/null 2>"$WORK/busy.err" &
SEND_PID=$!
EXTRA_PIDS="$EXTRA_PIDS $SEND_PID"
for ((i = 0; i < 300; i++)); do grep -q "copydata: sending" "$WORK/busy.err" && break; sleep 0.1; done
grep -q "copydata: sending" "$WORK/busy.err" || fail "the driver did not send the text"
# Still longer, so that a send which gives up after a while would have.
sleep 1
kill -CONT "$PROGRAM_PID"
expect_title "$TITLE - pad" "a text handed over while the program stood still arrives"
wait_pid "$SEND_PID" 20 || fail "the hand-over to the busy program did not end"

# ---- links ------------------------------------------------------------------
drv copydata "$STILL"
expect_title "$TITLE - still" "a game opens after failures"
for link in "quenatrix://bad_host:10000" "quenatrix://host" "quenatrix://host:10000?transport=tcp" \
            "quenatrix://:10000"; do
  drv copydata "$link"
  expect_dialog Quenatrix-T "Use a Quenatrix link with a host and port." 1 "refused: $link"
done
for link in "quenatrix://host:80" "quenatrix://host:65536" "quenatrix://host:/"; do
  drv copydata "$link"
  expect_dialog Quenatrix-T "Use a Quenatrix port between 1024 and 65535." 1 "refused: $link"
done
second_instance "quenatrix://example.org:1023"
expect_dialog Quenatrix-T "Use a Quenatrix port between 1024 and 65535." 1 "a second instance's link is checked too"
wait_pid "$SECOND_PID" 20 || fail "the second instance did not end"
drv copydata "QUENATRIX://example.org:10000/?transport=udp"
if drv dlg-wait "Quenatrix-T Netplay" 5000; then
  [ "$(drv dlg-get "Quenatrix-T Netplay" 8106)" = example.org:10000 ] &&
    [ "$(drv dlg-get "Quenatrix-T Netplay" 8155)" = 1 ] &&
    ok "a good link opens the netplay join with its host and transport" ||
    fail "a good link's join shows \"$(drv dlg-get "Quenatrix-T Netplay" 8106)\""
  drv dlg-end "Quenatrix-T Netplay" 2 || fail "the netplay dialog did not close"
else
  fail "a good link opened no netplay dialog"
fi
check "a good link leaves the game running" drv wait-query 0 1 5000
[ "$(drv title)" = "$TITLE - still" ] || fail "a good link changed the game"

# ---- the Open dialog -------------------------------------------------------------
drv command 32768
drv choose-file "Open ROM Image" "" || fail "the Open dialog did not come up or close"
sleep 0.5
[ "$(query 0)" = 1 ] && [ "$(query 1)" = 0 ] && ok "cancelling the Open dialog resumes the game" ||
  fail "after cancelling the Open dialog: state $(query 0), pauses $(query 1)"
drv command 32768
drv choose-file "Open ROM Image" "$(winpath "$ROMS/pad.nes")" || fail "the Open dialog did not take a file"
expect_title "$TITLE - pad" "the Open dialog opens the chosen game"
[ "$(query 0)" = 1 ] && [ "$(query 1)" = 0 ] && ok "the chosen game runs" ||
  fail "after the Open dialog: state $(query 0), pauses $(query 1)"
# A recent folder's Open dialog starts there: a bare name is found in it,
# not in the folder the last dialog left current.
mkdir -p "$ROMS/sub"
cp "$ROMS/still.nes" "$ROMS/sub/still2.nes"
cp "$ROMS/pad.nes" "$ROMS/sub/pad2.nes"
drv copydata "$(winpath "$ROMS/sub/still2.nes")"
expect_title "$TITLE - still2" "a game from another folder opens"
drv command 33552
drv choose-file "Open ROM Image" "pad2.nes" || fail "the recent-folder Open dialog did not take a file"
expect_title "$TITLE - pad2" "the recent-folder Open dialog starts in that folder"
# Recent files now: pad2, still2, pad.
drv command 33538
expect_title "$TITLE - pad" "a recent-file entry opens its game"

# ---- paths longer than the program takes ------------------------------------------
# 401 characters typed into the Open dialog: refused with a message that fits
# on the screen, and the game runs on.
LONG=$(winpath "$ROMS")\\$(printf 'a%.0s' $(seq 1 300))
LONG+=\\$(printf 'b%.0s' $(seq 1 $((401 - ${#LONG} - 5)))).nes
[ ${#LONG} = 401 ] || fail "the long path has ${#LONG} characters"
drv command 32768
drv type-file "Open ROM Image" "$LONG" || fail "the Open dialog did not come up"
if text=$(drv dialog ERROR 15000); then
  [[ "$text" == *"The path is too long: 401 characters, at most 259."* && "$text" == *bbb.nes ]] &&
    ok "a 401-character path typed into the Open dialog is refused, naming it" ||
    fail "the box says \"$text\""
  check "the box fits inside the screen's work area" drv dlg-inside ERROR
  drv answer ERROR 1 || fail "the box did not close"
else
  fail "a 401-character path typed into the Open dialog was not refused"
fi
# The dialog stays for another choice.
drv choose-file "Open ROM Image" "" || fail "the Open dialog did not stay for another choice"
[ "$(drv title)" = "$TITLE - pad" ] && [ "$(query 0)" = 1 ] && [ "$(query 1)" = 0 ] &&
  ok "the game runs on after the refused path" ||
  fail "after the refused path: \"$(drv title)\", state $(query 0), pauses $(query 1)"
# The same path handed over by a second instance.
drv copydata "$LONG"
if text=$(drv dialog ERROR 15000); then
  [[ "$text" == *"The path is too long: 401 characters"* ]] &&
    ok "a 401-character path handed over is refused" || fail "the box says \"$text\""
  check "that box fits inside the work area too" drv dlg-inside ERROR
  drv answer ERROR 1 || fail "the box did not close"
else
  fail "a 401-character path handed over was not refused"
fi
[ "$(drv title)" = "$TITLE - pad" ] && [ "$(query 0)" = 1 ] &&
  ok "the game runs on" || fail "after the handed path: \"$(drv title)\", state $(query 0)"

# ---- closing ------------------------------------------------------------------
drv command 32769
expect_title "$TITLE" "Close resets the title"
[ "$(query 5)" = 0 ] && [ "$(query 0)" = 0 ] && ok "Close stops the game" || fail "Close left a game"
stop_program

# ---- recent lists across restarts -----------------------------------------------
ini=$APP/Quenatrix.ini
rm -f "$ini"
FILES=() FOLDERS=()
push_front() { # array-name item
  local -n list=$1
  local item=$2 e
  local -a out=("$item")
  for e in "${list[@]}"; do [ "$e" != "$item" ] && out+=("$e"); done
  list=("${out[@]:0:10}")
}
open_recent() { # n
  local dir=$ROMS/d$1
  mkdir -p "$dir"
  cp "$ROMS/still.nes" "$dir/r$1.nes"
  drv copydata "$(winpath "$dir/r$1.nes")"
  drv wait-title "$TITLE - r$1" 15000 || fail "r$1.nes did not open"
  push_front FILES "$(winpath "$dir/r$1.nes")"
  push_front FOLDERS "$(winpath "$dir")\\"
}
check_ini() { # what
  local section=$1 key=$2 what=$3
  local -n want=$4
  local i got bad=0
  for ((i = 1; i <= 10; i++)); do
    got=$(tr -d '\r' <"$ini" | sed -n "/^\[$section\]/,/^\[/p" | sed -n "s/^$key$i=//p")
    if [ "$got" != "${want[i - 1]:-}" ]; then
      fail "$what: $key$i is \"$got\", not \"${want[i - 1]:-}\""
      bad=1
    fi
  done
  got=$(tr -d '\r' <"$ini" | sed -n "/^\[$section\]/,/^\[/p" | grep -c "^$key[0-9]*=")
  [ "$got" = 10 ] || { fail "$what: $got entries, not 10"; bad=1; }
  [ $bad = 0 ] && ok "$what: ten entries, most recent first"
}
start_program || exit 1
for n in 01 02 03 04 05 06 07 08 09 10 11; do open_recent $n; done
stop_program
[ -f "$ini" ] || fail "no Quenatrix.ini after the program ended"
check_ini "Recent File List" File "recent files after eleven games" FILES
check_ini "Recent Path List" Path "recent folders after eleven games" FOLDERS

start_program || exit 1
open_recent 05
stop_program
check_ini "Recent File List" File "recent files after a restart and a repeat" FILES
check_ini "Recent Path List" Path "recent folders after a restart and a repeat" FOLDERS

finish
