#!/bin/bash
# The graphics and sound settings dialogs under wine and an X display (run
# by CTest in the win64 build, inside scripts/test-windows.sh), on a still
# picture of varied tiles:
#  - Options > Graphics: ticking Scanlines changes the picture and Aspect
#    widens the window after OK; Cancel leaves both as they were; Defaults
#    and OK also take back a 2x filter chosen in the menu, and the picture
#    is the first one again; the scanline slider previews its brightness;
#  - Options > Sound: another format restarts the stream in it, Cancel
#    keeps the stream as it is; the settings are stored.
# Usage: media_settings_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4
source "$(dirname "${BASH_SOURCE[0]}")/../shell/gui_test_lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/settings_test_lib.sh"

drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
printf '[General]\r\nScreenZoom=1\r\n[Sound]\r\nSamplingRate=22050\r\nSamplingBits=8\r\n' \
  >"$APP/Quenatrix.ini"

# A digest of the picture in the client area.
picture() { # name
  local x y w h
  read -r x y w h <<<"$(drv client)"
  screenshot "$WORK/$1.ppm"
  convert "$WORK/$1.ppm" -crop "${w}x${h}+${x}+${y}" +repage "rgb:-" | md5sum | cut -d' ' -f1
}
client_size() { drv client | cut -d' ' -f3-4; }
# The picture once it stands still and on-screen messages (1.5 s) are gone.
still_picture() { # name
  local a b i
  sleep 1.8
  a=$(picture "$1")
  for ((i = 0; i < 20; i++)); do
    sleep 0.5
    b=$(picture "$1")
    [ "$a" = "$b" ] && { echo "$b"; return; }
    a=$b
  done
  echo "$b"
}

start_program "$(winpath "$ROMS/still.nes")" || exit 1
expect_title "$TITLE - still" "the still picture runs"
FIRST=$(still_picture first)
[ "$(client_size)" = "512 448" ] && ok "the window shows the picture twice its size" ||
  fail "client area $(client_size)"

# ---- graphics: Cancel changes nothing ---------------------------------------------
GFX="Graphics Settings"
drv command 33281
drv dlg-wait "$GFX" 5000 || fail "Options > Graphics showed no dialog"
expect_control "$GFX" 1306 75 "the scanline slider shows the stored brightness"
expect_control "$GFX" 1307 "75%" "and its text"
expect_control "$GFX" 1301 1 "Sprite limit is on"
[ "$(drv dlg-get "$GFX" 1313)" -ge 0 ] && ok "a full-screen mode is selected" ||
  fail "no full-screen mode is selected"
drv dlg-set "$GFX" 1305 1
drv dlg-set "$GFX" 1300 1
drv dlg-end "$GFX" 2 || fail "Cancel did not close the graphics dialog"
[ "$(still_picture cancelled)" = "$FIRST" ] && ok "after Cancel the picture is as it was" ||
  fail "Cancel changed the picture"
[ "$(client_size)" = "512 448" ] && ok "after Cancel the window keeps its size" ||
  fail "after Cancel the client area is $(client_size)"

# ---- graphics: OK applies ----------------------------------------------------------
drv command 33281
drv dlg-wait "$GFX" 5000
drv dlg-set "$GFX" 1305 1
drv dlg-set "$GFX" 1300 1
drv dlg-end "$GFX" 1 || fail "OK did not close the graphics dialog"
sleep 0.5
[ "$(client_size)" = "640 448" ] && ok "Aspect widens the window to 320 x 2" ||
  fail "with Aspect the client area is $(client_size)"
LINES=$(still_picture scanlines)
[ "$LINES" != "$FIRST" ] && ok "the picture changes with scanlines" ||
  fail "scanlines did not change the picture"

# The slider previews the brightness on the picture before OK.
drv command 33281
drv dlg-wait "$GFX" 5000
drv dlg-move "$GFX" 700 0  # off the picture
drv dlg-set "$GFX" 1306 0
sleep 0.5
expect_control "$GFX" 1307 "0%" "the slider's text follows it"
DARK=$(picture dark)
[ "$DARK" != "$LINES" ] && ok "moving the slider changes the picture at once" ||
  fail "the slider did not change the picture"
drv dlg-set "$GFX" 1306 40
drv dlg-end "$GFX" 1

# ---- a filter from the menu, then the dialog's defaults ---------------------------------------
drv command 37125  # Options > Filter > hq2x
FILTERED=$(still_picture filtered)
drv command 33281
drv dlg-wait "$GFX" 5000
drv dlg-press "$GFX" 101
expect_control "$GFX" 1300 0 "Defaults untick Aspect"
expect_control "$GFX" 1306 75 "Defaults put the slider at 75"
drv dlg-end "$GFX" 2
[ "$(still_picture still_filtered)" = "$FILTERED" ] && ok "Cancel after Defaults keeps the filter" ||
  fail "Cancel after Defaults changed the picture"
drv command 33281
drv dlg-wait "$GFX" 5000
drv dlg-press "$GFX" 101
drv dlg-end "$GFX" 1
sleep 0.5
[ "$(client_size)" = "512 448" ] && ok "Defaults and OK narrow the window again" ||
  fail "after Defaults the client area is $(client_size)"
[ "$(still_picture defaults)" = "$FIRST" ] && ok "Defaults and OK bring back the first picture, unfiltered" ||
  fail "after Defaults the picture is not the first one"

# ---- sound -------------------------------------------------------------------------------------
SOUND="Sound Settings"
stream=$(query 12)
[ "$stream" = 22050081 ] && ok "the stream plays 22050 Hz 8 bits" || fail "stream $stream"
drv command 33282
drv dlg-wait "$SOUND" 5000 || fail "Options > Sound showed no dialog"
expect_control "$SOUND" 1401 2 "the stored format is selected"
expect_control "$SOUND" 1402 2 "the stored length (4 frames)"
expect_control "$SOUND" 1403 100 "the master volume at 100"
drv dlg-set "$SOUND" 1401 7
drv dlg-end "$SOUND" 2 || fail "Cancel did not close the sound dialog"
sleep 0.3
[ "$(query 12)" = 22050081 ] && ok "Cancel keeps the stream" || fail "after Cancel: $(query 12)"
drv command 33282
drv dlg-wait "$SOUND" 5000
drv dlg-set "$SOUND" 1401 7   # 44.100KHz 16bits
drv dlg-set "$SOUND" 1402 0   # 2 frames
drv dlg-set "$SOUND" 1403 20  # master 180
drv dlg-set "$SOUND" 1421 0   # volume effects off
drv dlg-end "$SOUND" 1 || fail "OK did not close the sound dialog"
check "the stream plays again in the new format" drv wait-query 12 44100161 5000
check "the game runs on" drv wait-query 0 1 5000

stop_program

INI=$APP/Quenatrix.ini
expect_ini "$INI" Graphics ScanlineMode 0 "Defaults turned scanlines off"
expect_ini "$INI" Graphics GraphicsFilter 0 "Defaults turned the filter off"
expect_ini "$INI" Graphics ScanlineColor 75 "the default brightness"
expect_ini "$INI" Sound SamplingRate 44100 "the chosen rate"
expect_ini "$INI" Sound SamplingBits 16 "the chosen bits"
expect_ini "$INI" Sound BufferSize 2 "the chosen length"
expect_ini "$INI" Sound DisableVolumeEffect 1 "the volume effects (an inverted box)"
volume=$(ini_value "$INI" Sound Volume)
[ "$(struct_word "$volume" 0)" = 180 ] && ok "the master slider at 20 stores 180" ||
  fail "Volume is $volume"
finish
