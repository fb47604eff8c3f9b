#!/bin/bash
# The menu commands, driven through the real menu with the keyboard under
# wine and an X display (run by CTest in the win64 build, inside
# scripts/test-windows.sh), on a test cartridge whose backdrop shows one
# colour for its first 240 frames after a reset and then a new colour every
# frame, with a steady tone:
#  - Emulation > Pause stops the frames (two screenshots 2 s apart are
#    equal) and choosing it again restarts them;
#  - Emulation > Hardware Reset and Software Reset return to the first screen;
#  - File > Record Wave writes a WAV file that sox reads, with the tone in
#    it; choosing it again stops the recording;
#  - Emulation > Tape > Record writes a tape of the game's $4016 levels until
#    Tape > Stop, and Tape > Play plays it;
#  - State > Quick Save writes the slot's file in the state folder, and State >
#    Quick Load after a hardware reset brings the game back past its first
#    screen; State > Save to Slot > 3 writes slot 3's file;
#  - Movie > Record writes a movie that Movie > Stop closes, Movie > Movie
#    Information shows it while it records, and Movie > Play takes the game
#    back to where the recording started;
#  - Options > Zoom sizes the window, Options > Display > Show FPS is stored;
#  - Options > Filter > hq2x keeps the game running and is stored;
#  - on a cartridge that shows the expansion port: Emulation > Expansion
#    Controller connects a Zapper and takes it away, File > Snapshot writes
#    the picture, Cheat > Load Game Genie File patches the game;
#  - Help > Help opens quenatrix.chm from beside the program, and says which
#    file it lacks without it;
#  - items whose feature is not built yet are grayed and do nothing.
# Usage: menu_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4
source "$(dirname "${BASH_SOURCE[0]}")/gui_test_lib.sh"
need_commands sox soxi

drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }

start_program "$(winpath "$ROMS/timer.nes")" || exit 1
expect_title "$TITLE - timer" "the test cartridge runs"
check "the first screen shows after the start" first_screen
check "the first screen ends" wait_running
check "the picture moves" picture_moves

# ---- Emulation > Pause, twice -------------------------------------------------
keys alt+e p
sleep 0.5
before=$(center_now paused1)
sleep 2
after=$(center_now paused2)
[ "$before" = "$after" ] && ok "Emulation > Pause stops the frames ($before)" ||
  fail "paused, the picture still changes: $before then $after"
[ "$(query 0)" = 1 ] && ok "a paused game keeps its thread running" || fail "thread state $(query 0)"
keys alt+e p
sleep 0.3
check "choosing Pause again restarts the frames" picture_moves

# ---- resets -------------------------------------------------------------------------
keys alt+e h
sleep 0.5
check "Emulation > Hardware Reset returns to the first screen" first_screen
check "after the reset the game runs on" wait_running
keys alt+e s
sleep 0.5
check "Emulation > Software Reset returns to the first screen" first_screen

# ---- File > Record Wave, twice ---------------------------------------------------------
WAV=$WORK/recorded.wav
keys alt+f w
choose_file "Record Wave File" "$WAV" "File > Record Wave"
check "the recording runs" drv wait-query 8 1 5000
sleep 2
keys alt+f w
check "choosing Record Wave again stops the recording" drv wait-query 8 0 5000
if [ -f "$WAV" ] && info=$(soxi "$WAV" 2>&1); then
  ok "sox reads the WAV file"
  seconds=$(soxi -D "$WAV")
  # Its length follows the sound device's play cursor, which the null sound
  # device of the tests runs faster than real time: only "some" is checked.
  awk -v s="$seconds" 'BEGIN { exit !(s > 0.5) }' &&
    ok "it holds the recording ($seconds s)" || fail "it holds only $seconds s"
  rms=$(sox "$WAV" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
  awk -v r="$rms" 'BEGIN { exit !(r > 0.01) }' && ok "the tone is in it (RMS $rms)" ||
    fail "the recording is silent (RMS $rms)"
else
  fail "no WAV file that sox reads at $WAV: ${info:-missing}"
fi

# ---- Emulation > Tape: record, stop, play ---------------------------------------------
TAPE=$WORK/recorded.qtp
keys alt+e a r
choose_file "Record Tape" "$TAPE" "Emulation > Tape > Record"
check "the tape records" drv wait-query 13 2 5000
sleep 1
keys alt+e a s
check "Tape > Stop ends the recording" drv wait-query 13 0 5000
size=$(stat -c %s "$TAPE" 2>/dev/null || echo 0)
# One byte per 1/32000 s of game time, each a low (112) or high (144) level.
[ "$size" -gt 3200 ] && ok "the tape holds $size bytes" || fail "the tape holds $size bytes"
others=$(od -An -tu1 -v "$TAPE" 2>/dev/null | tr -s ' ' '\n' | grep -cEv '^(112|144|)$')
[ "$size" -gt 0 ] && [ "$others" = 0 ] && ok "it holds only the two levels" ||
  fail "$others bytes of the tape are no level"
keys alt+e a p
choose_file "Play Tape" "$TAPE" "Emulation > Tape > Play"
check "the tape plays" drv wait-query 13 1 5000
keys alt+e a s
check "Tape > Stop ends the playing" drv wait-query 13 0 5000

# ---- State: quick save, quick load, a slot ---------------------------------------------
STATES=$APP/state
rm -f "$STATES"/timer.st*
keys alt s s
wait_file "$STATES/timer.st0" && ok "State > Quick Save writes state/timer.st0" ||
  fail "no state/timer.st0 after Quick Save: $(ls "$APP" "$STATES" 2>&1 | tr '\n' ' ')"
keys alt+e h
sleep 0.5
check "the hardware reset shows the first screen again" first_screen
keys alt s l
sleep 0.5
if first_screen; then fail "State > Quick Load left the game on its first screen"; else
  ok "State > Quick Load brings the game back past its first screen"; fi
check "the loaded game runs on" picture_moves
keys alt s a 3
wait_file "$STATES/timer.st3" && ok "State > Save to Slot > 3 writes state/timer.st3" ||
  fail "no state/timer.st3 after Save to Slot 3"

# ---- Movie: record, stop, play ------------------------------------------------------------
MOVIE=$WORK/run.qmv
keys alt+e h
sleep 0.3
keys alt m r
choose_file "Record Movie" "$MOVIE" "Movie > Record"
sleep 1
keys alt m i
if drv dlg-wait "Movie Information" 5000; then
  version=$(drv dlg-get "Movie Information" 1154) rerecords=$(drv dlg-get "Movie Information" 1153)
  [ "$version $rerecords" = "0.97 0 times" ] &&
    ok "Movie > Movie Information shows the recording's header" ||
    fail "the movie information shows version \"$version\", re-recorded \"$rerecords\""
else
  fail "Movie > Movie Information showed no dialog"
fi
drv dlg-end "Movie Information" 1
# Alt+M is also the Movie Information key: it opens the dialog alone, and
# the menu of its mnemonic stays shut (only the dialog pauses the game).
sleep 0.5
hold_key alt+m
if drv dlg-wait "Movie Information" 5000; then
  sleep 0.5
  pauses=$(query 1)
  [ "$pauses" = 1 ] && ok "Alt+M opens Movie Information and no menu" ||
    fail "Alt+M left $pauses pauses (the Movie menu opened too)"
else
  fail "Alt+M showed no Movie Information dialog"
fi
drv dlg-end "Movie Information" 1
sleep 0.5
keys alt m s
wait_file "$MOVIE"
[ "$(head -c 12 "$MOVIE" 2>/dev/null)" = "Quenatrix MV" ] && ok "Movie > Stop leaves a movie file" ||
  fail "no movie at $MOVIE"
check "the game runs past its first screen" wait_running
keys alt m p
choose_file "Play Movie" "$MOVIE" "Movie > Play"
sleep 0.3
check "Movie > Play takes the game back to where the recording started" first_screen

# ---- Options: zoom and show FPS ---------------------------------------------------------
keys alt+o z 2
read -r _ _ w h <<<"$(drv client)"
[ "$w $h" = "512 448" ] && ok "Options > Zoom > 2x doubles the window" || fail "client $w x $h"
keys alt+o z 1
keys alt+o d f

# ---- Options > Filter ------------------------------------------------------------------------
keys alt+o i h
check "the game runs on through the filter" picture_moves
stop_program
graphics() { tr -d '\r' <"$APP/Quenatrix.ini" | sed -n '/^\[Graphics\]/,/^\[/p' | sed -n "s/^$1=//p"; }
[ "$(graphics FPSDisp)" = 1 ] && ok "Options > Display > Show FPS is stored" || fail "FPSDisp was not stored"
[ "$(graphics GraphicsFilter)" = 5 ] && ok "the filter choice is stored" ||
  fail "GraphicsFilter is $(graphics GraphicsFilter)"

# ---- expansion controllers, snapshots and Game Genie files -------------------------------
# The port viewer's backdrop is its base colour ORed with what the expansion
# port adds on $4017; a Game Genie code can change the base.
start_program "$(winpath "$ROMS/port.nes")" || exit 1
expect_title "$TITLE - port" "the port viewer runs"
BASE=$(drv palette 32)    # kPortViewerBase
ZAPPER=$(drv palette 40)  # the base and a Zapper that sees no light
PATCHED=$(drv palette 1)  # the base patched by the code below
check "with nothing in the expansion port the base colour shows" shows "$BASE" base
for id in 36876 34818 34819 34820 33072 33075 33087; do
  state=$(drv menu-state $id)
  [[ "$state" == enabled* ]] && ok "item $id is enabled" || fail "item $id is $state"
done
# The TurboFile banks only while the TurboFile is connected.
state=$(drv menu-state 33184)
[[ "$state" == grayed* ]] && ok "TurboFile banks are grayed without it" || fail "bank item is $state"
drv command 33085  # ... > TurboFile
state=$(drv menu-state 33184)
[ "$state" = "enabled checked" ] && ok "with the TurboFile its bank 1 is enabled and ticked" ||
  fail "bank item is $state"
drv command 33072
drv command 33075  # Emulation > Expansion Controller > Zapper
check "Expansion Controller > Zapper connects the gun" shows "$ZAPPER" zapper
drv command 33072  # ... > None
check "Expansion Controller > None takes it away" shows "$BASE" none

keys alt+f s
SNAP=
for ((i = 0; i < 20; i++)); do
  SNAP=$(ls "$APP"/snapshot/port\ *.bmp 2>/dev/null | head -1)
  [ -n "$SNAP" ] && break
  sleep 0.25
done
if [ -n "$SNAP" ]; then
  ok "File > Snapshot writes $(basename "$SNAP") into the snapshot folder"
  size=$(stat -c %s "$SNAP")
  [ "$size" = 62518 ] && ok "the BMP is 62518 bytes" || fail "the BMP is $size bytes"
  convert "$SNAP" "ppm:$WORK/snap.ppm" &&
    [ "$(drv pixel "$(winpath "$WORK/snap.ppm")" 128 120)" = "$BASE" ] &&
    ok "it shows the picture" || fail "its centre is not the base colour"
else
  fail "File > Snapshot wrote nothing into $APP/snapshot"
fi

printf 'PAAYEYAZ\r\n' >"$WORK/port.gen"  # $FF00 := $01 where it reads $20
keys alt+c g
choose_file "Open Game Genie File" "$WORK/port.gen" "Cheat > Load Game Genie File"
check "the code changes the game" shows "$PATCHED" patched
stop_program

# ---- items that wait for a game or a route, and items offered now -----------------------------
start_program "$(winpath "$ROMS/timer.nes")" || exit 1
expect_title "$TITLE - timer" "the game runs again"
for id in 32977 36596 32978 36594; do  # offline: no game to end or chat in
  state=$(drv menu-state $id)
  [[ "$state" == grayed* ]] && ok "item $id is grayed" || fail "item $id is $state"
done
for id in 33024 33026 32808 36868 33027 33028 33090 33106 32992 32994 33000 33152 33153 36595 32976 36593; do  # reset, pause, wave, show FPS, states, movies, AVI, tape, chat bridge, netplay, Kaillera
  state=$(drv menu-state $id)
  [[ "$state" == enabled* ]] && ok "item $id is enabled" || fail "item $id is $state"
done

# ---- Help > Help: the help file beside the program ------------------------------------------
cp "$(dirname "$PROGRAM")/quenatrix.chm" "$APP/" || fail "the build left no quenatrix.chm beside the program"
drv command 32897
if out=$(drv nodialog 3000); then ok "Help > Help finds the help file beside the program"; else
  fail "Help > Help: $out"
  drv close-dialogs >/dev/null
fi
check "the help viewer shows the program's help" drv close-window "Quenatrix-T Help" 20000
rm -f "$APP/quenatrix.chm"
drv command 32897
if text=$(drv dialog Quenatrix 15000); then
  [[ "$text" == *quenatrix.chm* ]] && ok "without the file, Help names the file it lacks" ||
    fail "the box says \"$text\""
  drv answer Quenatrix 1 || fail "the box did not close"
else
  fail "Help said nothing without its file"
fi
stop_program
finish
