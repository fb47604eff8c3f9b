#!/bin/bash
# The movie-to-AVI conversion under wine and an X display (run by CTest in the
# win64 build, inside scripts/test-windows.sh), on movies the headless runner
# records on a test cartridge:
#  - Movie > Convert to AVI without a game opens the dialog, and no game is
#    opened while it is open; a conversion ends with its box and an AVI that
#    ffprobe reads with the movie's frame count; the advanced options turn
#    OpenDML off; a codec from the ACM's chooser compresses the sound;
#    refusals show their texts; an old AVI another process holds open
#    without sharing stays as it was, the conversion kept beside it as
#    "NAME (1).avi" and named in the box, and is replaced once let go;
#  - "--avi-convert 1" runs the dialog alone with the ROM filled in: half the
#    frames at half the rate, 8-bit sound at 22050 Hz and the recorded chat
#    drawn in (the menu's conversion, with "PlayChat" off, draws none);
#    Cancel while idle ends the process;
#  - Cancel during a conversion stops it without a box and leaves a complete,
#    shorter AVI and no temporary file;
#  - with a game running, the menu item starts a second process whose dialog
#    has the game's ROM, while the game runs on.
# Usage: avi_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe TOOLS.exe QXRUN WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 TOOLS=$4 QXRUN=$5 WORK=$6
source "$(dirname "${BASH_SOURCE[0]}")/../shell/gui_test_lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_lib.sh"

need_commands ffprobe
[ -x "$QXRUN" ] || { echo "SKIP: no native qxrun at $QXRUN"; exit 77; }

tool write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
# A folder with a blank in its name, for the quoted command line.
SPACED="$WORK/my roms"
OUT=$WORK/out
mkdir -p "$SPACED" "$OUT"
cp "$ROMS/counter.nes" "$SPACED/counter.nes"
DIALOG="Convert Movie to AVI"
ADVANCED="Advanced AVI Options"

record() { # frames movie
  "$QXRUN" "$ROMS/counter.nes" --frames "$1" --press 20:A --press 90:R --movie-record "$2" \
    >"$WORK/record.log" 2>&1 && grep -q "^movie-frames: $1\$" "$WORK/record.log"
}
MOVIE=$WORK/counter.qmv LONG=$WORK/long.qmv
record 300 "$MOVIE" || { echo "cannot record the movie: $(cat "$WORK/record.log")"; exit 1; }
record 18000 "$LONG" || { echo "cannot record the long movie: $(cat "$WORK/record.log")"; exit 1; }

# A chat line recorded at frame 10 of the short movie.
printf 'Quenatrix-T chat 1\n10\tHELLO FROM THE CHAT\n' >"$MOVIE.chat"

frame_sum() { # file n: a digest of frame n's pixels
  ffmpeg -v error -i "$1" -vf "select=eq(n\\,$2)" -frames:v 1 -f rawvideo -pix_fmt bgr24 - 2>/dev/null | md5sum
}
frames_of() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1" 2>&1; }
audio_of() { ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate -of csv=p=0 "$1" 2>&1; }
rate_of() { ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$1" 2>&1; }
temporaries() { find "$OUT" -name 'qxa*' | wc -l; }
# Fills the dialog's three paths and starts.
start_conversion() { # rom movie output
  tool set-text "$DIALOG" 5003 "$(winpath "$1")"
  tool set-text "$DIALOG" 5004 "$(winpath "$2")"
  tool set-text "$DIALOG" 5005 "$(winpath "$3")"
  tool click "$DIALOG" 5006
}
# The box a conversion ends with, answered.
finished() {
  local text
  text=$(drv dialog Quenatrix 60000)
  drv answer Quenatrix 1 >/dev/null
  [[ "$text" == "Convert Finished. Time:"[0-9][0-9]:[0-9][0-9]:[0-9][0-9] ]] || { echo "the box said \"$text\"" >&2; return 1; }
}
# A box with the caption and text, answered with the button.
box() { # caption text button what
  local text
  text=$(drv dialog "$1" 10000)
  drv answer "$1" "$3" >/dev/null
  [ "$text" = "$2" ] && ok "$4" || fail "$4: the box said \"$text\""
}
refused() { box "$3" "$1" 1 "$2"; } # text what caption
# No box with the caption (the conversion's results by default) within the time.
no_box() { ! drv dialog "${2:-Quenatrix}" "$1" >/dev/null 2>&1; }

# ---- the menu item without a game -----------------------------------------------------------
start_program || exit 1
state=$(drv menu-state 33000)
[[ "$state" == enabled* ]] && ok "Movie > Convert to AVI is enabled" || fail "item 33000 is $state"
keys alt m v
check "Movie > Convert to AVI opens the dialog" tool wait "$DIALOG" 10000
same "the ROM field starts empty" "" tool text "$DIALOG" 5003
# Its machine has the process to itself: a game handed over meanwhile is
# refused with a box, as under every modal window.
drv copydata "$(winpath "$ROMS/counter.nes")"
box "Quenatrix-T" "Close the open dialog first, then open the file or link again." 1 \
  "a game handed over meanwhile is refused with a box"
same "no game opens while it is open" "$TITLE" drv title
same "Select audio codec is off while ACM is unticked" 0 tool enabled "$DIALOG" 5021
tool click "$DIALOG" 5023
same "ticking ACM turns it on" 1 tool enabled "$DIALOG" 5021
tool click "$DIALOG" 5023

tool click "$DIALOG" 5006
refused "Choose a matching ROM, a movie, and an AVI output file." "Start without paths is refused" "Quenatrix-T 0.97.1a"
start_conversion "$ROMS/counter.nes" "$MOVIE" "$OUT/menu.mp4"
refused "Choose an output filename ending in .avi." "an output without .avi is refused" "Quenatrix-T 0.97.1a"
start_conversion "$ROMS/still.nes" "$MOVIE" "$OUT/other.avi"
refused $'MoviePlay error.\nThe movie was recorded with another game than this ROM.' "a movie of another game does not play, and says why" Quenatrix
[ -e "$OUT/other.avi" ] && fail "the refused conversion left a file" || ok "and leaves no file"

tool pick "$DIALOG" 5012 7       # 44.100KHz 16bits
start_conversion "$ROMS/counter.nes" "$MOVIE" "$OUT/menu.avi"
check "the conversion ends with its box" finished
same "ffprobe reads the movie's 300 frames" 300 frames_of "$OUT/menu.avi"
same "at 60 frames a second" 60/1 rate_of "$OUT/menu.avi"
same "with 16-bit sound at 44100 Hz" pcm_s16le,44100 audio_of "$OUT/menu.avi"
grep -q odml "$OUT/menu.avi" && ok "an OpenDML file by default" || fail "no OpenDML header"
[ "$(frame_sum "$OUT/menu.avi" 0)" = "$(frame_sum "$OUT/menu.avi" 20)" ] &&
  ok "no chat drawn while PlayChat is off" || fail "frame 20 differs from frame 0"
same "the caption is back" "$DIALOG" tool title "$DIALOG*"

tool click "$DIALOG" 5025
check "Advanced Options opens its dialog" tool wait "$ADVANCED" 5000
same "OpenDML is ticked" 1 tool checked "$ADVANCED" 5022
tool click "$ADVANCED" 5022
tool click "$ADVANCED" 1
tool gone "$ADVANCED" 5000
start_conversion "$ROMS/counter.nes" "$MOVIE" "$OUT/plain.avi"
check "the plain conversion ends with its box" finished
grep -q odml "$OUT/plain.avi" && fail "the plain file has an OpenDML header" || ok "OpenDML off writes a plain AVI"
same "ffprobe reads the plain file" 300 frames_of "$OUT/plain.avi"
same "no temporary file is left" 0 temporaries

# The ACM's own chooser (wine titles it "Sound Selection" and lists every
# rate): IMA ADPCM at another rate than the export's is refused, at the
# export's rate it compresses the sound.
CHOOSER="Sound Selection"
choose_codec() { # attributes
  tool click "$DIALOG" 5021
  tool wait "$CHOOSER" 10000 || return 1
  tool pick-text "$CHOOSER" 101 "IMA ADPCM" && tool pick-text "$CHOOSER" 102 "$1" &&
    tool click "$CHOOSER" 1 && tool gone "$CHOOSER" 5000
}
tool click "$DIALOG" 5023
if choose_codec "8000 Hz; 4 bits; Mono"; then
  ok "Select audio codec opens the ACM's chooser"
  box "Quenatrix-T 0.97.1a" "ACM could not use that codec with the selected export audio format." 1 \
    "a codec for another rate is refused"
  check "the export's rate is taken" choose_codec "44100 Hz; 4 bits; Mono"
  check "without a box" no_box 1000 "Quenatrix-T 0.97.1a"
  start_conversion "$ROMS/counter.nes" "$MOVIE" "$OUT/ima.avi"
  check "the ACM conversion ends with its box" finished
  same "its sound is IMA ADPCM at 44100 Hz" adpcm_ima_wav,44100 audio_of "$OUT/ima.avi"
  same "with every frame" 300 frames_of "$OUT/ima.avi"
else
  fail "Select audio codec showed no chooser"
fi
tool click "$DIALOG" 5023

# An old AVI that another program (a media player) holds open without
# sharing cannot be replaced: the finished conversion is kept beside it as
# "held (1).avi", the box says where, and the old file stays as it was.
HELD=$OUT/held.avi KEPT="$OUT/held (1).avi" MARKER=$WORK/holder.marker
cp "$OUT/menu.avi" "$HELD"      # OpenDML, unlike what the dialog writes now
cp "$HELD" "$WORK/held.orig"
touch "$MARKER"
bash "$WINE_RUN" "$TOOLS" hold-file "$(winpath "$HELD")" "$(winpath "$MARKER")" >"$WORK/holder.log" 2>&1 &
HOLDER=$!
EXTRA_PIDS=$HOLDER
held=
for ((i = 0; i < 300; i++)); do
  grep -q '^held' "$WORK/holder.log" && { held=1; break; }
  kill -0 "$HOLDER" 2>/dev/null || break
  sleep 0.1
done
if [ -n "$held" ]; then
  ok "another process holds the old AVI open without sharing"
  start_conversion "$ROMS/counter.nes" "$MOVIE" "$HELD"
  box "Quenatrix-T 0.97.1a" "Replace the existing AVI file?" 6 "the held file is asked about (Yes)"
  text=$(drv dialog Quenatrix 60000)
  drv answer Quenatrix 1 >/dev/null
  want=$'Not replaced, saved as\n'$(winpath "$KEPT")
  [ "$text" = "$want" ] && ok "the conversion ends with a box naming the kept file beside it" ||
    fail "the box said \"$text\", not \"$want\""
  cmp -s "$WORK/held.orig" "$HELD" && ok "the held file is byte for byte the old one" ||
    fail "the held file changed"
  [ -f "$KEPT" ] && ! cmp -s "$WORK/held.orig" "$KEPT" && ok "the kept file is the new conversion" ||
    fail "no new file at $KEPT"
  same "ffprobe reads the kept file's 300 frames" 300 frames_of "$KEPT"
  same "no temporary file is left" 0 temporaries
  rm -f "$MARKER"
  if wait_pid "$HOLDER" 30; then ok "the holder lets go"; else fail "the holder did not end"; fi
  EXTRA_PIDS=
  # Let go, the old file is replaced as usual.
  start_conversion "$ROMS/counter.nes" "$MOVIE" "$HELD"
  box "Quenatrix-T 0.97.1a" "Replace the existing AVI file?" 6 "asked about again once free (Yes)"
  check "the conversion then ends with its box" finished
  ! cmp -s "$WORK/held.orig" "$HELD" && ok "and replaces the old file" || fail "the old file was not replaced"
  same "with every frame" 300 frames_of "$HELD"
  [ -e "$OUT/held (2).avi" ] && fail "a second file was kept" || ok "with no file kept beside"
else
  fail "the holder did not open the file: $(cat "$WORK/holder.log")"
  rm -f "$MARKER"
fi

tool click "$DIALOG" 2
check "Cancel while idle closes the dialog" tool gone "$DIALOG" 5000
stop_program

# ---- "--avi-convert": the dialog alone --------------------------------------------------------
ROM_WIN=$(winpath "$SPACED/counter.nes")
(cd "$APP" && exec bash "$WINE_RUN" "$EXE" --avi-convert 1 "$ROM_WIN") >>"$WORK/program.log" 2>&1 &
CONVERTER=$!
EXTRA_PIDS=$CONVERTER
check "--avi-convert shows the dialog" tool wait "$DIALOG" 30000
same "with the ROM of the command line" "$ROM_WIN" tool text "$DIALOG" 5003
drv find 500 >/dev/null 2>&1 && fail "a main window appeared" || ok "and no main window"
tool pick "$DIALOG" 5011 1       # 1/2 FPS
tool pick "$DIALOG" 5012 2       # 22.050KHz  8bits
start_conversion "$SPACED/counter.nes" "$MOVIE" "$OUT/half.avi"
check "the conversion ends with its box" finished
same "every second frame" 150 frames_of "$OUT/half.avi"
same "at half the rate" 30/1 rate_of "$OUT/half.avi"
same "with 8-bit sound at 22050 Hz" pcm_u8,22050 audio_of "$OUT/half.avi"
[ "$(frame_sum "$OUT/half.avi" 0)" != "$(frame_sum "$OUT/half.avi" 10)" ] &&
  ok "the flag 1 draws the recorded chat" || fail "no chat in frame 10 (movie frame 20)"

# ---- Cancel during a conversion -----------------------------------------------------------------
echo "old" >"$OUT/long.avi"
tool pick "$DIALOG" 5011 5       # 1/6 FPS
start_conversion "$SPACED/counter.nes" "$LONG" "$OUT/long.avi"
box "Quenatrix-T 0.97.1a" "Replace the existing AVI file?" 7 "an existing output is asked about (No)"
sleep 1
same "No starts nothing" "$DIALOG" tool title "$DIALOG*"
same "and keeps the file" old cat "$OUT/long.avi"
tool click "$DIALOG" 5006
box "Quenatrix-T 0.97.1a" "Replace the existing AVI file?" 6 "asked again (Yes)"
if tool wait "$DIALOG [*" 10000; then
  caption=$(tool title "$DIALOG [*")
  [[ "$caption" =~ ^"$DIALOG "\[[0-9]+/18000\]" Time remain --:--:--"$ ]] && ok "the caption shows the progress" ||
    fail "the caption is \"$caption\""
  same "the inputs are off while it converts" 0 tool enabled "$DIALOG [*" 5006
  tool click "$DIALOG [*" 2
  check "Cancel stops the conversion" tool wait "$DIALOG" 10000
  check "without a box" no_box 1500
  same "the inputs are on again" 1 tool enabled "$DIALOG" 5006
  done_frames=$(frames_of "$OUT/long.avi")
  [[ "$done_frames" =~ ^[0-9]+$ ]] && [ "$done_frames" -gt 0 ] && [ "$done_frames" -lt 3000 ] &&
    ok "the cancelled file is a complete AVI of $done_frames frames" ||
    fail "the cancelled file: \"$done_frames\""
  same "no temporary file is left" 0 temporaries
else
  fail "no progress in the caption"
fi
rm -f "$OUT/long.avi"
tool click "$DIALOG" 2
if wait_pid "$CONVERTER" 30; then ok "Cancel while idle ends the process"; else fail "the converter did not end"; fi
EXTRA_PIDS=

# ---- with a game: a second process ---------------------------------------------------------------
# The game keeps running while another window is active.
printf '[Emulation]\r\nBackground=1\r\n' >"$APP/Quenatrix.ini"
start_program "$(winpath "$ROMS/counter.nes")" || exit 1
expect_title "$TITLE - counter" "the counter cartridge runs"
keys alt m v
check "the menu item opens the dialog" tool wait "$DIALOG" 30000
main=$(tool pid "$TITLE - counter")
other=$(tool pid "$DIALOG")
[ -n "$other" ] && [ "$main" != "$other" ] && ok "in a process of its own" || fail "the dialog runs in process $other, the game in $main"
same "with the game's ROM" "$(winpath "$ROMS/counter.nes")" tool text "$DIALOG" 5003
before=$(tool read-bus 0x0123)
sleep 0.3
[ "$(tool read-bus 0x0123)" != "$before" ] && ok "the game runs on" || fail "the game stopped"
tool click "$DIALOG" 2
check "the second process's dialog closes" tool gone "$DIALOG" 10000
stop_program
finish
