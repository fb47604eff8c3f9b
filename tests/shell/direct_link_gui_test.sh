#!/bin/bash
# Two programs, each in a folder of its own, play over the older direct link
# under wine and an X display (run by CTest in the win64 build, inside
# scripts/test-windows.sh). Both open the netplay dialog and press "Legacy";
# one hosts on a port of 127.0.0.1 and the other, choosing "Connect" and
# "Start" with mouse clicks as a user does, connects to it; the handshake
# agrees on the game and the host's latency. Then both play in
# lockstep: a reset asked for by the joiner is run by both in the same
# frame, a state save asked for by the host saves the same machine on both
# sides, chat goes both ways (a line that fills the whole 256-byte datagram
# included), and End netplay on the host ends the link on both sides: the
# joiner says so on its picture, shows no box and plays on. Then the two link
# again the other way round: a late notice of an ended link's close, and a
# late socket event of a socket closed since, leave the new link up, and a
# state save that one side cannot write ends the link on both sides, which
# say so and play on. A third link, made the same way, ends on both sides
# when one side has no state file to load at a Net State Load. Each program
# writes its frames to a log ("[Test] NetplayFrameLog"); the two logs of the
# first game must agree frame by frame (tools/compare_netplay_logs.py). The
# driver waits on the link's state and frame count, never on pictures.
# Usage: direct_link_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4
source "$(dirname "${BASH_SOURCE[0]}")/gui_test_lib.sh"
need_commands python3

NP="Quenatrix-T Netplay"
DL="Direct Link"
CHAT="Chat"
COMPARE=$ROOT/tools/compare_netplay_logs.py
drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
# The same game under two names: each window is told by its title.
cp "$ROMS/timer.nes" "$ROMS/host.nes"
cp "$ROMS/timer.nes" "$ROMS/guest.nes"
second_program_folder
HOST_LOG=$WORK/host-frames.log GUEST_LOG=$WORK/guest-frames.log
# The first game's logs, kept before the second game writes them anew.
HOST_LOG1=$WORK/host-frames-1.log GUEST_LOG1=$WORK/guest-frames-1.log

# Waits until the side's direct-link game has exchanged that many frames (30 s).
wait_frames() { wait_at_least "$1" 26 "$2" 30; }
# Waits until the byte at that CPU address reads the value on the side (5 s).
# Waits until that side's frame counter ($00) moves on from the value (5 s).
counter_moves() { # host|guest value
  local i
  [ -n "$2" ] || return 1
  for ((i = 0; i < 25; i++)); do
    [ "$(on_$1 query 20 0)" != "$2" ] && return 0
    sleep 0.2
  done
  return 1
}
wait_byte() { # host|guest address value
  local i
  for ((i = 0; i < 25; i++)); do
    [ "$(on_$1 query 20 "$2")" = "$3" ] && return 0
    sleep 0.2
  done
  return 1
}
# A line typed into one side's chat window shows in the other's log.
chat_line() { # from text shown-as to
  local i
  on_$1 dlg-set "$CHAT" 8101 "$2" && on_$1 dlg-press "$CHAT" 8110
  for ((i = 0; i < 25; i++)); do
    [[ "$(on_$4 dlg-get "$CHAT" 8100 2>/dev/null)" == *"$3"* ]] && return 0
    sleep 0.2
  done
  return 1
}

PORT=$((20000 + $$ % 20000))
# The second link, hosted by the first one's joiner, on a port of its own.
PORT2=$((PORT + 1))
# The host plays on in the background once the link has ended (the joiner's
# box takes the focus then); the joiner keeps the default.
printf '[General]\r\nDoubleExecute=0\r\n[Emulation]\r\nBackground=1\r\n[Netplay]\r\nNickName=Hosting\r\nRecentPort00=%d\r\nRecnetPortNum=1\r\nRecentHost00=127.0.0.1:%d\r\nRecnetHostNum=1\r\n[Test]\r\nNetplayFrameLog=%s\r\n' \
  "$PORT" "$PORT2" "$(winpath "$HOST_LOG")" >"$APP/Quenatrix.ini"
printf '[General]\r\nDoubleExecute=0\r\n[Netplay]\r\nNickName=Joining\r\nRecentHost00=127.0.0.1:%d\r\nRecnetHostNum=1\r\nRecentPort00=%d\r\nRecnetPortNum=1\r\n[Test]\r\nNetplayFrameLog=%s\r\n' \
  "$PORT" "$PORT2" "$(winpath "$GUEST_LOG")" >"$APP2/Quenatrix.ini"

# ---- two programs, each with the game ------------------------------------------------------
start_program "$(winpath "$ROMS/host.nes")" || finish
expect_title "$TITLE - host" "the host's game runs"
HOST_PID=$PROGRAM_PID
(cd "$APP2" && exec bash "$WINE_RUN" "$APP2/$(basename "$EXE")" "$(winpath "$ROMS/guest.nes")") \
  >>"$WORK/program2.log" 2>&1 &
GUEST_PID=$!
EXTRA_PIDS="$EXTRA_PIDS $GUEST_PID"
on_guest find 30000 >/dev/null && on_guest wait-title "$TITLE - guest" 15000 &&
  ok "a second program runs the same game in a folder of its own" ||
  { fail "the second program did not start"; finish; }

# ---- each opens the direct link's dialog from the netplay dialog ---------------------------
open_link_dialog() { # host|guest
  on_$1 command 32976
  on_$1 dlg-wait "$NP" 10000 || { fail "$1: the netplay dialog did not open"; return 1; }
  [ "$(on_$1 dlg-enabled "$NP" 8116)" = 1 ] || { fail "$1: \"Legacy\" is disabled"; return 1; }
  on_$1 dlg-press "$NP" 8116
  on_$1 dlg-wait "$DL" 10000 || { fail "$1: \"Legacy\" opened no direct-link dialog"; return 1; }
  ok "$1: \"Legacy\" opens the direct-link dialog"
}
open_link_dialog host || finish
open_link_dialog guest || finish
[ "$(on_host dlg-get "$DL" 8000)" = 0 ] && [ "$(on_guest dlg-get "$DL" 8002)" = 0 ] &&
  ok "the recent port and host are offered" ||
  fail "port choice $(on_host dlg-get "$DL" 8000), host choice $(on_guest dlg-get "$DL" 8002)"

# The host listens with a latency of two frames; the joiner connects.
on_host dlg-set "$DL" 8001 2
on_host dlg-press "$DL" 8020
wait_text host "$DL" 8030 "Waiting for the other side..." && ok "the host listens on port $PORT" ||
  fail "host status \"$(on_host dlg-get "$DL" 8030)\""
# The joiner clicks "Connect", which unchecks "Host" and offers the host box,
# then clicks "Start". Each dialog is moved apart first, so that the clicks
# land on the joiner's.
click() { # host|guest caption id
  local x y w h
  read -r x y w h <<<"$(on_$1 dlg-rect "$2" "$3")"
  [ -n "$h" ] && click_at $((x + 6)) $((y + h / 2))
}
on_host dlg-move "$DL" 20 380
on_guest dlg-move "$DL" 520 380
sleep 0.3
click guest "$DL" 8011
sleep 0.5
[ "$(on_guest dlg-get "$DL" 8011)" = 1 ] && [ "$(on_guest dlg-get "$DL" 8010)" = 0 ] &&
  ok "a click on \"Connect\" chooses it and not \"Host\"" ||
  fail "after the click Connect reads $(on_guest dlg-get "$DL" 8011), Host $(on_guest dlg-get "$DL" 8010)"
[ "$(on_guest dlg-enabled "$DL" 8002)" = 1 ] && [ "$(on_guest dlg-enabled "$DL" 8000)" = 0 ] &&
  ok "\"Connect\" offers the host box and greys the port box" ||
  fail "host box enabled $(on_guest dlg-enabled "$DL" 8002), port box $(on_guest dlg-enabled "$DL" 8000)"
click guest "$DL" 8020
if on_host wait-query 25 2 15000 && on_guest wait-query 25 1 15000; then
  ok "the handshake links host and joiner"
else
  fail "link states $(on_host query 25) and $(on_guest query 25); statuses" \
    "\"$(on_host dlg-get "$DL" 8030 2>/dev/null)\" and \"$(on_guest dlg-get "$DL" 8030 2>/dev/null)\""
  finish
fi
! on_host dlg-wait "$DL" 2000 2>/dev/null && ! on_guest dlg-wait "$DL" 2000 2>/dev/null &&
  ok "both dialogs ended" || fail "a direct-link dialog stays open"
on_host dlg-wait "$CHAT" 5000 && on_guest dlg-wait "$CHAT" 5000 && ok "both show the link's chat window" ||
  fail "a side shows no chat window"

# ---- the game in lockstep --------------------------------------------------------------------
wait_frames host 300 && wait_frames guest 300 && ok "both play 300 frames together" ||
  fail "frames $(on_host query 26) and $(on_guest query 26)"
[ "$(on_host query 0)" = 1 ] && [ "$(on_guest query 0)" = 1 ] && ok "both games run" ||
  fail "thread states $(on_host query 0) and $(on_guest query 0)"

# The timer cartridge sets $02 once its first screen is over (after 240
# frames) and clears it on a reset. The joiner asks for the reset; it
# travels in its block, and both run it.
[ "$(on_host query 20 2)" = 1 ] && [ "$(on_guest query 20 2)" = 1 ] &&
  ok "both are past the first screen" ||
  fail "\$02 reads $(on_host query 20 2) and $(on_guest query 20 2)"
on_guest command 33024
wait_byte host 2 0 && wait_byte guest 2 0 && ok "the joiner's reset reaches both machines" ||
  fail "after the reset \$02 reads $(on_host query 20 2) and $(on_guest query 20 2)"
AT_RESET=$(on_host query 26)
wait_frames host $((AT_RESET + 60)) && wait_frames guest $((AT_RESET + 60)) &&
  ok "both play on after the reset" || fail "frames $(on_host query 26) and $(on_guest query 26)"

# A state save asked for by the host: both save their link's state file in
# the same frame, so the two files are the same bytes.
on_host command 33028
for ((i = 0; i < 25; i++)); do
  HOST_STATE=$(find "$APP" -name 'host.stn' 2>/dev/null | head -1)
  GUEST_STATE=$(find "$APP2" -name 'guest.stn' 2>/dev/null | head -1)
  [ -s "$HOST_STATE" ] && [ -s "$GUEST_STATE" ] && break
  sleep 0.2
done
sleep 0.5
if [ -s "$HOST_STATE" ] && [ -s "$GUEST_STATE" ]; then
  if out=$(python3 - "$HOST_STATE" "$GUEST_STATE" <<'PY'
import sys
# The blocks of both files, by tag. The sound unit's render side (its lead,
# filters and queued writes: "REG DATA" bytes 36-95, and "SND DATA") follows
# each program's sound output, not the game, and is left out.
def blocks(path):
    d = open(path, "rb").read()
    out, i = {}, 0x20
    while i + 16 <= len(d):
        tag, size = d[i:i + 8], int.from_bytes(d[i + 12:i + 16], "little")
        out[tag] = d[i + 16:i + 16 + size]
        i += 16 + size
    return out
a, b = blocks(sys.argv[1]), blocks(sys.argv[2])
a[b"REG DATA"], b[b"REG DATA"] = a[b"REG DATA"][:36], b[b"REG DATA"][:36]
a.pop(b"SND DATA", None), b.pop(b"SND DATA", None)
diff = sorted(t.decode() for t in set(a) | set(b) if a.get(t) != b.get(t))
print(", ".join(diff) if diff else "%d blocks" % len(a))
sys.exit(1 if diff else 0)
PY
  ); then
    ok "the host's state save gives both sides the same machine ($out)"
  else
    fail "the saved machines differ in $out"
  fi
else
  fail "no state files after the host's save: \"$HOST_STATE\" \"$GUEST_STATE\""
fi

# ---- chat both ways ------------------------------------------------------------------------------
chat_line host "hello from the host" "(Hosting) hello from the host" guest &&
  ok "chat from the host reaches the joiner" || fail "chat from the host did not arrive"
LONG=$(printf 'y%.0s' $(seq 300))
# "(Joining) " and the line cut to the datagram: 255 characters and the NUL.
SEEN="(Joining) ${LONG:0:245}"
chat_line guest "$LONG" "$SEEN" host && ok "a full 256-byte datagram reaches the host" ||
  fail "the long line did not arrive whole"
[[ "$(on_host dlg-get "$CHAT" 8100)" != *"${SEEN}y"* ]] && ok "nothing past the datagram arrives" ||
  fail "the host shows more than one datagram holds"

# ---- End netplay ends the link on both sides ---------------------------------------------------
[[ "$(on_host menu-state 32977)" == enabled* ]] && ok "End netplay is offered during the link" ||
  fail "End netplay is $(on_host menu-state 32977)"
on_host command 32977
on_host wait-query 25 0 10000 && on_guest wait-query 25 0 15000 && ok "End netplay ends the link on both sides" ||
  fail "link states $(on_host query 25) and $(on_guest query 25)"
on_host wait-query 0 1 5000 && [ "$(on_host query 1)" = 0 ] && ok "the host's game runs on alone" ||
  fail "host thread state $(on_host query 0), pauses $(on_host query 1)"
[[ "$(on_host menu-state 32976)" == enabled* ]] && ok "Netplay is offered again" ||
  fail "Netplay is $(on_host menu-state 32976)"
# The joiner learns it from the closed connection: it says so on its
# picture, as a netplay game does, and its game goes on offline.
for ((i = 0; i < 25; i++)); do
  [ "$(on_guest screen-text)" = "The direct link was closed." ] && break
  sleep 0.2
done
[ "$(on_guest screen-text)" = "The direct link was closed." ] && ok "the joiner says the link ended" ||
  fail "the joiner's picture says \"$(on_guest screen-text)\""
if text=$(on_guest dialog ERROR 1000 2>/dev/null); then
  fail "the joiner shows a box: \"$text\""
  on_guest answer ERROR 1 >/dev/null
else
  ok "the joiner shows no box"
fi
[ "$(on_guest query 5)" = 1 ] && [ "$(on_guest query 0)" = 1 ] && ok "the joiner keeps its game" ||
  fail "joiner machine $(on_guest query 5), thread state $(on_guest query 0)"
FRAME_BYTE=$(on_guest query 20 0)
counter_moves guest "$FRAME_BYTE" &&
  ok "the joiner's game runs on offline" || fail "the joiner's frame counter stays at $FRAME_BYTE"

# ---- a second link, the other way round -----------------------------------------------------
# Each game's end ends its frame log; the next game makes the log anew.
for ((i = 0; i < 50; i++)); do
  grep -q '^end: link closed' "$HOST_LOG" 2>/dev/null && grep -q '^end: link closed' "$GUEST_LOG" 2>/dev/null &&
    break
  sleep 0.2
done
cp "$HOST_LOG" "$HOST_LOG1" 2>/dev/null
cp "$GUEST_LOG" "$GUEST_LOG1" 2>/dev/null
# The first link's joiner hosts on PORT2, and the first host connects.
link_other_way() { # what
  open_link_dialog guest || return 1
  open_link_dialog host || return 1
  on_guest dlg-set "$DL" 8001 2
  on_guest dlg-press "$DL" 8020
  wait_text guest "$DL" 8030 "Waiting for the other side..." && ok "the first link's joiner listens on port $PORT2" ||
    fail "its status \"$(on_guest dlg-get "$DL" 8030)\""
  on_host dlg-move "$DL" 20 380
  on_guest dlg-move "$DL" 520 380
  sleep 0.3
  click host "$DL" 8011
  sleep 0.5
  click host "$DL" 8020
  if on_guest wait-query 25 2 15000 && on_host wait-query 25 1 15000; then
    ok "$1"
  else
    fail "link states $(on_host query 25) and $(on_guest query 25); statuses" \
      "\"$(on_host dlg-get "$DL" 8030 2>/dev/null)\" and \"$(on_guest dlg-get "$DL" 8030 2>/dev/null)\""
    return 1
  fi
}
link_other_way "a second link joins them the other way round" || finish
wait_frames guest 300 && wait_frames host 300 && ok "both play 300 frames over the second link" ||
  fail "frames $(on_host query 26) and $(on_guest query 26)"

# The link's closed and failed notices come after the socket has closed the
# link they tell of. One that arrives late, with a new link up, leaves it up:
# the reset asked for after it still reaches both machines. So does a socket
# event queued for a socket that has been closed since: an error on its
# close, for a socket number that is none of the new link's (odd: no socket
# handle is).
wait_byte host 2 1 && wait_byte guest 2 1 || fail "\$02 reads $(on_host query 20 2) and $(on_guest query 20 2)"
on_host post-app 112
on_host post-app 113
on_host post-app 100 0x7FF1 $(((10054 << 16) | 32))
on_guest post-app 100 0x7FF1 $(((10054 << 16) | 32))
on_host command 33024
wait_byte host 2 0 && wait_byte guest 2 0 && ok "a late notice or socket event of an ended link leaves the new link up" ||
  fail "after the notices and the reset \$02 reads $(on_host query 20 2) and $(on_guest query 20 2)"
[ "$(on_guest query 25)" = 2 ] && [ "$(on_host query 25)" = 1 ] && ok "the second link is still up" ||
  fail "link states $(on_host query 25) and $(on_guest query 25)"

# The side that joined cannot write its link's state file (a folder stands
# in its place); the side that hosts asks for a state save. Both run it: the
# one that cannot write ends the link, the other sees it closed; both say
# so and play on.
GUEST_STATE_SUM=$(md5sum <"$GUEST_STATE")
rm -f "$HOST_STATE" && mkdir "$HOST_STATE"
on_guest command 33028
on_guest wait-query 25 0 15000 && on_host wait-query 25 0 15000 &&
  ok "a state save that one side cannot write ends the link on both sides" ||
  fail "link states $(on_host query 25) and $(on_guest query 25)"
# Each side says on its picture that the link ended, shows no box and plays on.
both_play_on_offline() {
  local side i text FRAME_BYTE
  for side in host guest; do
    for ((i = 0; i < 50; i++)); do
      [ "$(on_$side screen-text)" = "The direct link was closed." ] && break
      sleep 0.2
    done
    [ "$(on_$side screen-text)" = "The direct link was closed." ] && ok "$side: the picture says the link ended" ||
      fail "$side: the picture says \"$(on_$side screen-text)\""
    if text=$(on_$side dialog ERROR 1000 2>/dev/null); then
      fail "$side: a box says \"$text\""
      on_$side answer ERROR 1 >/dev/null
    else
      ok "$side: no box"
    fi
    FRAME_BYTE=$(on_$side query 20 0)
    [ "$(on_$side query 5)" = 1 ] && counter_moves "$side" "$FRAME_BYTE" &&
      ok "$side: the game runs on offline" ||
      fail "$side: machine $(on_$side query 5), thread state $(on_$side query 0), frame counter at $FRAME_BYTE"
  done
}
both_play_on_offline
[ "$(md5sum <"$GUEST_STATE")" != "$GUEST_STATE_SUM" ] && ok "the side that could write saved its state" ||
  fail "the hosting side's state file is unchanged"

# ---- a third link: a state one side cannot load ------------------------------------------------
# The side that joins has no state file of its link now (the folder that
# stood in its place is gone); the side that hosts has one and asks for a
# Net State Load. Both run it: the one with no state ends the link, the
# other loads and sees the link closed; both say so and play on.
link_other_way "a third link joins them the same way" || finish
wait_frames guest 60 && wait_frames host 60 && ok "both play 60 frames over the third link" ||
  fail "frames $(on_host query 26) and $(on_guest query 26)"
rmdir "$HOST_STATE"
[ -s "$GUEST_STATE" ] && [ ! -e "$HOST_STATE" ] || fail "state files \"$HOST_STATE\" and \"$GUEST_STATE\""
on_guest command 33027
on_guest wait-query 25 0 15000 && on_host wait-query 25 0 15000 &&
  ok "a state load that one side cannot run ends the link on both sides" ||
  fail "link states $(on_host query 25) and $(on_guest query 25)"
both_play_on_offline

on_guest close-dialogs >/dev/null
on_guest close >/dev/null
wait_pid "$GUEST_PID" 30 || { fail "the joining program did not end"; kill "$GUEST_PID" 2>/dev/null; }
stop_program

# ---- the two logs ------------------------------------------------------------------------------
# Written under wine with CR LF line ends.
sed -i 's/\r$//' "$HOST_LOG1" "$GUEST_LOG1" 2>/dev/null
if [ -s "$HOST_LOG1" ] && [ -s "$GUEST_LOG1" ]; then
  # The whole state's checksum includes the sound unit's render side (see
  # the state files above): every other field is compared.
  if out=$(python3 "$COMPARE" --fields word,ram,cart,nt,pal,chat "$HOST_LOG1" "$GUEST_LOG1" 2>&1); then
    ok "the frame logs agree: $out"
  else
    fail "the frame logs differ: $out"
  fi
  frames=$(grep -c '^frame ' "$HOST_LOG1")
  [ "$frames" -ge 360 ] && ok "the host logged $frames frames" || fail "the host logged $frames frames"
  head -1 "$HOST_LOG1" | grep -q '^start: index 0 frame 0$' && head -1 "$GUEST_LOG1" | grep -q '^start: index 1 frame 0$' &&
    ok "the logs start at frame 0 as host and joiner" ||
    fail "starts \"$(head -1 "$HOST_LOG1")\" and \"$(head -1 "$GUEST_LOG1")\""
else
  fail "a frame log is missing or empty"
fi
finish
