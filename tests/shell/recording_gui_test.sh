#!/bin/bash
# Recordings on a full disk, with the real program under wine (run by CTest
# in the win64 build, inside scripts/test-windows.sh). The test mounts a
# small file system, so it runs only as root (else it is skipped):
#  - a WAV and a movie recording go beside the files they replace: files put
#    at their names while they run are whole until they stop (made after the
#    choice, so that the dialogs ask nothing about replacing);
#  - a WAV recording that meets a full disk ends, says so over the picture
#    naming the file, the old file stays whole, no temporary file is left
#    and the game runs on;
#  - Movie > Record, Movie > Append and a quick save on a full disk say so
#    over the picture in one line with the file's own name; no box comes,
#    nothing is left, the game is neither reset nor moved to the movie's end
#    (movies start from a reset here) and runs on;
#  - a movie still recording when the game closes on a full disk is reported
#    in a box naming it, the old movie stays whole, no temporary file is
#    left, and the program goes on (the game opens again); the same when the
#    program exits.
# Usage: recording_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4
if [ "$(id -u)" != 0 ]; then echo "SKIP: mounting small file systems needs root"; exit 77; fi
umount "$WORK/rec" 2>/dev/null
source "$(dirname "${BASH_SOURCE[0]}")/gui_test_lib.sh"

REC=$WORK/rec
unmount_all() {
  cleanup
  umount "$REC" 2>/dev/null
}
trap unmount_all EXIT
mkdir -p "$REC"
mount -t tmpfs -o size=1m tmpfs "$REC" || { echo "SKIP: cannot mount a file system here"; exit 77; }
fill() { dd if=/dev/zero of="$REC/filler" bs=4k >/dev/null 2>&1; sync; }
# Waits until the line over the picture is the text (5 s); the line is in $said.
wait_said() { # text
  local i
  for ((i = 0; i < 20; i++)); do
    said=$(drv screen-text)
    [ "$said" = "$1" ] && return 0
    sleep 0.25
  done
  return 1
}

drv write-roms "$(winpath "$ROMS")" >/dev/null || { echo "cannot write the test cartridges"; exit 1; }
ROM=$(winpath "$ROMS/timer.nes")
printf '[Path]\r\nSavePathUse=0\r\nStatePathUse=1\r\nStatePath=%s\\\r\n[Movie]\r\nResetRec=1\r\n' \
  "$(winpath "$REC")" > "$APP/Quenatrix.ini"
head -c 20000 /dev/zero | tr '\0' 'm' > "$WORK/movie.before"
head -c 20000 /dev/zero | tr '\0' 'w' > "$WORK/wave.before"

start_program "$ROM" || exit 1
drv wait-title "$TITLE - timer" 15000 >/dev/null || fail "the game did not open"

# ---- a WAV recording when the disk fills: it ends, the old file stays ----------
drv command 32808   # File > Record Wave
choose_file "Record Wave File" "$REC/old.wav" "File > Record Wave"
check "the WAV recording runs" drv wait-query 8 1 5000
cp "$WORK/wave.before" "$REC/old.wav"
sleep 0.5
cmp -s "$REC/old.wav" "$WORK/wave.before" && ok "the old WAV is whole while the recording runs" ||
  fail "the old WAV changed while recording: $(ls -l "$REC")"
fill
check "the recording ends when the disk is full" drv wait-query 8 0 10000
wait_said "Cannot write the file. old.wav" && ok "the picture says so, naming the file" ||
  fail "the ended WAV recording shows \"$said\""
cmp -s "$REC/old.wav" "$WORK/wave.before" && ok "the old WAV is whole" ||
  fail "the old WAV changed: $(ls -l "$REC/old.wav")"
ls "$REC" | grep -q tmp && fail "a temporary WAV was left: $(ls "$REC")" ||
  ok "the failed recording leaves no temporary file"
check "the game runs on" drv wait-query 0 1 3000
rm -f "$REC/filler"

# ---- failures on a full disk: one line with the file's name, the game goes on ----
# A movie to append to: recorded from the reset for a moment, so that its end
# is on the cartridge's first screen.
drv command 32992   # Movie > Record
choose_file "Record Movie" "$REC/app.qmv" "Movie > Record"
sleep 1
drv command 32995   # Movie > Stop
wait_file "$REC/app.qmv" && ok "a movie to append to is recorded" || fail "no movie: $(ls -l "$REC")"
cp "$REC/app.qmv" "$WORK/app.before"
check "the game has left its first screen" wait_running
# Rows: the menu command | the dialog's title ("" for none) | the file |
# the line over the picture | what.
# (The rows come on descriptor 3: the program's tools read standard input.)
while IFS='|' read -r -u 3 command title file line what; do
  [ -n "$command" ] || continue
  fill
  drv command "$command"
  [ -z "$title" ] || choose_file "$title" "$REC/$file" "$what on a full disk"
  wait_said "$line" && ok "$what on a full disk is said over the picture: $said" ||
    fail "$what on a full disk shows \"$said\""
  # The text came after the command was carried out: a reset or the
  # appended movie's end would show the first screen now, for 4 s.
  first_screen && fail "$what took the game back to its first screen" ||
    ok "$what left the game where it was"
  if text=$(drv dialog ERROR 1000); then
    fail "$what: a box came: \"$text\""
    drv answer ERROR 1
  else
    ok "$what: no box comes"
  fi
  check "$what: the game is still open" drv wait-query 5 1 3000
  check "$what: the game runs on" picture_moves
  [[ "$(drv menu-state 32995)" == enabled* ]] && fail "$what: a movie runs" || ok "$what: no movie runs"
  rm -f "$REC/filler"
  cmp -s "$REC/app.qmv" "$WORK/app.before" && ok "$what: the movie appended to is whole" ||
    fail "$what changed the movie appended to: $(ls -l "$REC")"
  ls "$REC" | grep -Eqv '^(app\.qmv|old\.wav)$' && fail "$what left a file: $(ls "$REC")" ||
    ok "$what: nothing is left beside it"
done 3<<'ROWS'
32992|Record Movie|full.qmv|Cannot write the file. full.qmv|Movie > Record
32993|Append to Movie|app.qmv|Cannot write the file. app.qmv|Movie > Append
32993|Append to Movie|a_movie_with_a_long_name.qmv|Cannot write the file. ..._long_name.qmv|Movie > Append to a new movie
33028||timer.st0|Cannot write the file. timer.st0|A quick save
ROWS
rm -f "$REC/app.qmv"

# ---- a movie still recording when the game closes on a full disk --------------
drv command 32992   # Movie > Record
choose_file "Record Movie" "$REC/old.qmv" "Movie > Record"
cp "$WORK/movie.before" "$REC/old.qmv"
sleep 1
cmp -s "$REC/old.qmv" "$WORK/movie.before" && ok "the old movie is whole while the recording runs" ||
  fail "the old movie changed while recording: $(ls -l "$REC")"
# The disk fills: the movie's end state no longer fits when the game closes.
fill
drv command 32769   # File > Close
expect_write_failure old.qmv "the movie that cannot be finished is reported when the game closes, naming it" 15000
rm -f "$REC/filler"
cmp -s "$REC/old.qmv" "$WORK/movie.before" && ok "the old movie is whole" ||
  fail "the old movie changed: $(ls -l "$REC/old.qmv")"
ls "$REC" | grep -q tmp && fail "a temporary file was left: $(ls "$REC")" ||
  ok "no temporary movie is left"

# The program goes on: the game opens again and runs.
drv copydata "$ROM"
expect_title "$TITLE - timer" "the program opens the game again"
check "the game runs" drv wait-query 0 1 5000

# ---- the same when the program exits -------------------------------------------
drv command 32992   # Movie > Record
choose_file "Record Movie" "$REC/exit.qmv" "Movie > Record again"
cp "$WORK/movie.before" "$REC/exit.qmv"
sleep 1
fill
drv close >/dev/null
expect_write_failure exit.qmv "a movie that cannot be finished when the program exits is reported" 15000
wait_pid "$PROGRAM_PID" 30 && ok "the program ends" || { fail "the program did not end"; kill "$PROGRAM_PID" 2>/dev/null; }
PROGRAM_PID=
rm -f "$REC/filler"
cmp -s "$REC/exit.qmv" "$WORK/movie.before" && ok "that old movie is whole too" ||
  fail "the old movie changed: $(ls -l "$REC/exit.qmv")"
ls "$REC" | grep -q tmp && fail "a temporary file was left: $(ls "$REC")" || ok "no temporary file is left"
finish
