#!/bin/bash
# Two programs, each in a folder of its own with a stand-in Kaillera client
# beside it, play Kaillera games through the stand-ins' relay on 127.0.0.1
# under wine and an X display (run by CTest in the win64 build, inside
# scripts/test-windows.sh). What the client library's side does is tested
# by kaillera_two_instances_win_test; this test covers the program's own
# paths: the menu command, the game-start callback's load and start
# requests to the main window and the message loop it keeps alive while
# the game runs (the chat key, the driver's queries and the window's close
# come through it), typed chat, the state load refused, and the ends.
#  0. Without a client library the Kaillera item says so.
#  1. Plain exports: both start in step and, held by the relay at the same
#     call after more than 300 frames, have the same CPU RAM; chat both
#     ways (the chat key on one side, the chat command on the other); End
#     netplay on player 1 drops it from the relay and ends player 2's game.
#     The programs' logs of every confirmed frame (their "[Test]
#     NetplayFrameLog") agree on at least 300 frames.
#  2. Decorated exports, state transfer on for player 1 and off for player
#     2, the client's dialog modal over the main window (disabled, so the
#     emulation thread was paused once more before the game): in step as
#     above; player 1's state load is refused; player 2 closes its program
#     during the game, which ends player 1's game; the frame logs agree.
#  3. Player 2 with another ROM of the same title, the dialog modal: both
#     show the synchronisation message and go on offline.
#  4. One player whose game options hold an IRQ type no netplay game takes
#     (an edited GameOption.ini), the dialog modal: the start is refused
#     after the load request; the thread is resumed once, so the dialog's
#     own pause holds while the message shows, and the game goes on after.
# Usage: kaillera_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR RELAY STAND-IN-DIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4 RELAY=$5 STANDINS=$6
source "$(dirname "${BASH_SOURCE[0]}")/gui_test_lib.sh"
COMPARE=$(dirname "${BASH_SOURCE[0]}")/../../tools/compare_netplay_logs.py

[ -x "$RELAY" ] || { echo "SKIP: no relay at $RELAY (build the native configuration)"; exit 77; }
for kind in plain decorated; do
  [ -f "$STANDINS/$kind/kailleraclient.dll" ] || { echo "no stand-in $STANDINS/$kind"; exit 1; }
done

CAPTION="Quenatrix-T"
NO_CLIENT="Could not load the Kaillera client for this build."
NO_SYNC="Could not synchronize the Kaillera game. Match the ROM and Quenatrix-T version."
KAILLERA=36593 END_NETPLAY=32977 CHAT=32978 CHAT_WINDOW=36594 ENCRYPTION=36596
STATE_LOAD0=33088 STATE_SAVE0=33104
HOLD_CALL=330

drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
# Another ROM of the same title: the same file name, PRG and CHR, another
# header (mirroring), so another identity.
ROMS2=$WORK/roms2
mkdir -p "$ROMS2"
cp "$ROMS/timer.nes" "$ROMS2/timer.nes"
printf "\\x$(printf '%02x' $(($(od -An -tu1 -j6 -N1 "$ROMS/timer.nes") ^ 1)))" |
  dd of="$ROMS2/timer.nes" bs=1 seek=6 conv=notrunc status=none
APP2=$WORK/app2
mkdir -p "$APP2"
cp "$PROGRAM" "$PLUGIN" "$APP2/"
EXE2=$APP2/$(basename "$EXE")

on_1() { QX_DRIVER_EXE=$(winpath "$EXE") drv "$@"; }
on_2() { QX_DRIVER_EXE=$(winpath "$EXE2") drv "$@"; }
folder_of() { [ "$1" = 1 ] && echo "$APP" || echo "$APP2"; }

# The program's settings and its stand-in's script for one side. The game
# runs on while the window is not active (the other program's boxes take
# the focus). Each game logs its confirmed frames to frames.log.
prepare() { # side transfer-state relay-port [modal]
  local folder
  folder=$(folder_of "$1")
  rm -f "$folder/frames.log"
  printf '[General]\r\nDoubleExecute=0\r\n[Movie]\r\nLiveChat=1\r\nAutoKaillera=0\r\n[Emulation]\r\nBackground=1\r\n[Netplay]\r\nKailleraTransferState=%d\r\n[Test]\r\nNetplayFrameLog=frames.log\r\n' \
    "$2" >"$folder/Quenatrix.ini"
  printf '[standin]\r\nLog=%s\r\nGame=*\r\nPlayer=%d\r\nPlayers=2\r\nRelayPort=%d\r\nModal=%d\r\n' \
    "$(winpath "$WORK/standin$1.log")" "$1" "$3" "${4:-0}" >"$WORK/standin$1.ini"
}
use_client() { # side plain|decorated
  cp "$STANDINS/$2/kailleraclient.dll" "$(folder_of "$1")/"
}

PID_1= PID_2=
start_side() { # side rom
  local folder exe
  folder=$(folder_of "$1")
  exe=$folder/$(basename "$EXE")
  (cd "$folder" && QX_KAILLERA_STANDIN=$(winpath "$WORK/standin$1.ini") exec bash "$WINE_RUN" "$exe" \
    "$(winpath "$2")") >>"$WORK/program$1.log" 2>&1 &
  eval "PID_$1=$!"
  EXTRA_PIDS="$EXTRA_PIDS $!"
  on_$1 find 30000 >/dev/null && on_$1 wait-title "$TITLE - timer" 15000 ||
    { fail "program $1 did not start its game"; return 1; }
}
stop_side() { # side
  local pid
  pid=$(eval echo "\$PID_$1")
  [ -n "$pid" ] || return 0
  on_$1 close-dialogs >/dev/null 2>&1
  on_$1 close >/dev/null 2>&1
  wait_pid "$pid" 30 || { fail "program $1 did not end"; kill "$pid" 2>/dev/null; }
  eval "PID_$1="
}

# The relay of one game, with its standard input kept open for the hold.
RELAY_PID= RELAY_LOG= RELAY_PORT=
start_relay() { # name
  RELAY_LOG=$WORK/relay-$1.log
  rm -f "$WORK/relay.in"
  mkfifo "$WORK/relay.in"
  exec 7<>"$WORK/relay.in"
  "$RELAY" 0 2 --hold "$HOLD_CALL" <"$WORK/relay.in" >"$RELAY_LOG" 2>&1 &
  RELAY_PID=$!
  EXTRA_PIDS="$EXTRA_PIDS $RELAY_PID"
  local i
  for ((i = 0; i < 50; i++)); do
    RELAY_PORT=$(head -1 "$RELAY_LOG" 2>/dev/null)
    [ -n "$RELAY_PORT" ] && return 0
    sleep 0.1
  done
  fail "the relay did not start"
  return 1
}
release_relay() { echo go >&7; }
stop_relay() {
  release_relay 2>/dev/null
  wait_pid "$RELAY_PID" 10 || { fail "the relay did not end"; kill "$RELAY_PID" 2>/dev/null; }
  exec 7>&-
}
# Waits until the relay holds both players (60 s); prints the frame calls.
wait_hold() {
  local i line
  for ((i = 0; i < 300; i++)); do
    line=$(grep '^hold ' "$RELAY_LOG")
    [ -n "$line" ] && { echo "${line##* }"; return 0; }
    sleep 0.2
  done
  return 1
}

# Waits until the side's screen text is the text (10 s).
wait_screen_text() { # side text
  local i
  for ((i = 0; i < 50; i++)); do
    [ "$(on_$1 screen-text)" = "$2" ] && return 0
    sleep 0.2
  done
  return 1
}
item_is() { # side id enabled|grayed what
  local state
  state=$(on_$1 menu-state "$2")
  [[ "$state" == $3* ]] && ok "$4" || fail "$4: item $2 is $state"
}

# Both sides open Kaillera; the stand-ins start the game through the relay.
open_kaillera() { # round
  on_1 command $KAILLERA
  on_2 command $KAILLERA
  on_1 wait-query 21 2 20000 && on_2 wait-query 21 2 20000 && ok "$1: both play a Kaillera game" ||
    { fail "$1: netplay states $(on_1 query 21) and $(on_2 query 21)"; return 1; }
  [ "$(on_1 query 22)" = 0 ] && [ "$(on_2 query 22)" = 1 ] && ok "$1: players 1 and 2" ||
    fail "$1: own indexes $(on_1 query 22) and $(on_2 query 22)"
}
# Held by the relay at the same call: the same frame, the same RAM.
in_step() { # round
  local frames crc1 crc2
  if ! frames=$(wait_hold); then
    fail "$1: the relay never reached call $HOLD_CALL"
    return 1
  fi
  crc1=$(on_1 ram-crc) crc2=$(on_2 ram-crc)
  [ "$frames" -ge 300 ] && ok "$1: $frames frames exchanged before the hold" ||
    fail "$1: only $frames frames before the hold"
  [ -n "$crc1" ] && [ "$crc1" = "$crc2" ] && ok "$1: the same CPU RAM at the same frame ($crc1)" ||
    fail "$1: CPU RAM $crc1 and $crc2"
  release_relay
}
# The game ended on a side: offline again, the thread running, Kaillera
# offered again (the client library was let go).
back_offline() { # side what
  on_$1 wait-query 21 0 15000 && on_$1 wait-query 0 1 5000 &&
    [[ "$(on_$1 menu-state $KAILLERA)" == enabled* ]] && ok "$2" ||
    fail "$2: netplay state $(on_$1 query 21), thread $(on_$1 query 0) paused $(on_$1 query 1), item $(on_$1 menu-state $KAILLERA)"
}

# The two programs' frame logs, once both games ended, agree on at least
# 300 frames. Chat comes through the client's own channel, not with the
# frames, so each side logs a line at a frame of its own: it is left out of
# the comparison. So is the whole state's checksum, which includes the sound
# unit's render side: that follows each program's sound output, not the game
# (as on the direct link).
compare_frame_logs() { # round name
  local side f i out frames
  for side in 1 2; do
    f=$(folder_of $side)/frames.log
    for ((i = 0; i < 50; i++)); do
      [[ "$(tail -1 "$f" 2>/dev/null)" == "end: "* ]] && break
      sleep 0.2
    done
    cp "$f" "$WORK/frames-$side-$2.log" 2>/dev/null ||
      { fail "$1: player $side wrote no frame log"; return; }
  done
  if out=$(python3 "$COMPARE" --fields word,ram,cart,nt,pal "$WORK/frames-1-$2.log" \
    "$WORK/frames-2-$2.log" 2>&1); then
    frames=$(echo "$out" | sed -n 's/^ok: 2 logs agree on \([0-9]*\) frames$/\1/p')
    [ "${frames:-0}" -ge 300 ] && ok "$1: the frame logs agree ($out)" ||
      fail "$1: the frame logs agree on too few frames ($out)"
  else
    fail "$1: the frame logs differ: $out"
  fi
  # The comparison notices one changed checksum.
  sed 's/^\(frame 150 word [0-9a-f]* ram \)[0-9a-f]*/\1deadbeef/' "$WORK/frames-2-$2.log" \
    >"$WORK/frames-changed.log"
  python3 "$COMPARE" --fields word,ram,cart,nt,pal "$WORK/frames-1-$2.log" \
    "$WORK/frames-changed.log" >/dev/null 2>&1 && fail "$1: a changed frame line went unnoticed"
}

PROGRAM_PID=  # the library's clean-up: both programs are EXTRA_PIDS here

# ---- 0. no client library ----------------------------------------------------------------------
prepare 1 1 0
start_side 1 "$ROMS/timer.nes" || finish
item_is 1 $KAILLERA enabled "the Kaillera item is offered offline"
on_1 command $KAILLERA
text=$(on_1 dialog "$CAPTION" 10000)
[ "$text" = "$NO_CLIENT" ] && ok "without a client library the item says so" || fail "box: \"$text\""
on_1 answer "$CAPTION" 1 >/dev/null

# ---- 1. plain exports ---------------------------------------------------------------------------
R=plain
start_relay $R || finish
prepare 1 1 "$RELAY_PORT"
prepare 2 1 "$RELAY_PORT"
use_client 1 plain
use_client 2 plain
start_side 2 "$ROMS/timer.nes" || finish
if open_kaillera $R; then
  item_is 1 $KAILLERA grayed "$R: Kaillera is not offered again during the game"
  item_is 1 $END_NETPLAY enabled "$R: End netplay is offered during the game"
  item_is 1 $ENCRYPTION grayed "$R: no encryption view for a Kaillera game"
  item_is 2 $CHAT_WINDOW grayed "$R: the client's own window chats, not the chat window"
  item_is 2 $CHAT enabled "$R: chat can be typed"
  in_step $R
  # The chat key, through the message loop of the running game.
  on_1 key 84
  on_1 wait-query 17 1 5000 && ok "$R: the chat key starts a line during the game" ||
    { fail "$R: the chat key did not start a line"; on_1 command $CHAT; }
  on_1 chars "hello from 1"
  wait_screen_text 2 "Peer1: hello from 1" && ok "$R: chat from player 1 reaches player 2" ||
    fail "$R: player 2 shows \"$(on_2 screen-text)\""
  on_2 command $CHAT
  on_2 wait-query 17 1 5000 || fail "$R: the chat command did not start a line"
  on_2 chars "hello from 2"
  wait_screen_text 1 "Peer2: hello from 2" && ok "$R: chat from player 2 reaches player 1" ||
    fail "$R: player 1 shows \"$(on_1 screen-text)\""
  on_1 command $END_NETPLAY
  back_offline 1 "$R: End netplay ends player 1's game"
  wait_screen_text 2 "Netplay disconnected." && ok "$R: player 2 sees player 1 dropped" ||
    fail "$R: player 2 shows \"$(on_2 screen-text)\""
  back_offline 2 "$R: player 2's game ends"
  grep -q '^dropped 1$' "$WORK/standin2.log" && ok "$R: the relay told player 2 of the drop" ||
    fail "$R: no drop in player 2's client log"
  compare_frame_logs "$R" plain
  grep -qF 'chat=[Peer1: hello from 1]' "$WORK/frames-2-plain.log" &&
    grep -qF 'chat=[Peer2: hello from 2]' "$WORK/frames-1-plain.log" &&
    ok "$R: each frame log has the chat that came in" || fail "$R: chat missing from a frame log"
fi
stop_relay
stop_side 2
stop_side 1

# ---- 2. decorated exports, state transfer off on player 2 --------------------------------------
R=decorated
start_relay $R || finish
prepare 1 1 "$RELAY_PORT" 1
prepare 2 0 "$RELAY_PORT" 1
use_client 1 decorated
use_client 2 decorated
start_side 1 "$ROMS/timer.nes" || finish
start_side 2 "$ROMS/timer.nes" || finish
if open_kaillera $R; then
  in_step $R
  on_1 command $STATE_SAVE0
  sleep 0.5
  on_1 command $STATE_LOAD0
  wait_screen_text 1 "State load unavailable." && ok "$R: player 1's state load is refused" ||
    fail "$R: player 1 shows \"$(on_1 screen-text)\""
  [ "$(on_1 query 21)" = 2 ] && [ "$(on_2 query 21)" = 2 ] && ok "$R: the game goes on" ||
    fail "$R: netplay states $(on_1 query 21) and $(on_2 query 21)"
  # Closing the program during the game: the quit leaves the game's loop.
  on_2 close >/dev/null
  wait_pid "$PID_2" 30 && ok "$R: player 2's program ends during the game" ||
    { fail "$R: player 2's program did not end"; kill "$PID_2" 2>/dev/null; }
  PID_2=
  wait_screen_text 1 "Netplay disconnected." && ok "$R: player 1 sees player 2 gone" ||
    fail "$R: player 1 shows \"$(on_1 screen-text)\""
  back_offline 1 "$R: player 1's game ends"
  compare_frame_logs "$R" decorated
fi
stop_relay
stop_side 2

# ---- 3. another ROM on player 2 -----------------------------------------------------------------
R="another ROM"
start_relay other || finish
prepare 1 1 "$RELAY_PORT" 1
prepare 2 1 "$RELAY_PORT" 1
use_client 2 plain
start_side 2 "$ROMS2/timer.nes" || finish
on_1 command $KAILLERA
on_2 command $KAILLERA
for side in 1 2; do
  text=$(on_$side dialog "$CAPTION" 20000)
  [ "$text" = "$NO_SYNC" ] && ok "$R: player $side shows the synchronisation message" ||
    fail "$R: player $side box \"$text\""
  on_$side answer "$CAPTION" 1 >/dev/null
done
back_offline 1 "$R: player 1 goes on offline"
back_offline 2 "$R: player 2 goes on offline"
stop_relay
stop_side 2
stop_side 1

# ---- 4. a start refused after the load request --------------------------------------------------
R="refused start"
prepare 1 1 0 1
printf '[standin]\r\nLog=%s\r\nGame=*\r\nPlayer=1\r\nPlayers=1\r\nModal=1\r\n' \
  "$(winpath "$WORK/standin1.log")" >"$WORK/standin1.ini"
use_client 1 plain
# The section is the game CRC: the PRG of the cartridge (no trainer).
prg=$(od -An -tu1 -j4 -N1 "$ROMS/timer.nes")
crc=$(python3 -c 'import sys, zlib; d = open(sys.argv[1], "rb").read(); print("%08X" % zlib.crc32(d[16:16 + int(sys.argv[2]) * 16384]))' \
  "$ROMS/timer.nes" $prg)
printf '[%s]\r\nIRQtype=9\r\n' "$crc" >"$APP/GameOption.ini"
start_side 1 "$ROMS/timer.nes" || finish
on_1 command $KAILLERA
text=$(on_1 dialog "$CAPTION" 20000)
[ "$text" = "$NO_SYNC" ] && ok "$R: the synchronisation message shows" || fail "$R: box \"$text\""
# The client's dialog still keeps the window disabled: its pause holds.
[ "$(on_1 query 0)" = 2 ] && [ "$(on_1 query 1)" = 1 ] && ok "$R: the dialog's pause holds under the message" ||
  fail "$R: thread state $(on_1 query 0), pauses $(on_1 query 1) under the message"
on_1 answer "$CAPTION" 1 >/dev/null
back_offline 1 "$R: the game goes on offline"
[ "$(on_1 query 1)" = 0 ] && ok "$R: no pause is left" || fail "$R: pauses $(on_1 query 1)"
rm -f "$APP/GameOption.ini"
stop_side 1
finish
