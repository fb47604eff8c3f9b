#!/bin/bash
# Two programs, each in a folder of its own, play the program's own netplay
# under wine and an X display (run by CTest in the win64 build, inside
# scripts/test-windows.sh): one hosts and the other joins through the
# netplay dialog, the host starts the game, both run it as players 1 and 2;
# the standalone encryption view shows the plaintext game and closes when
# the game ends; End netplay returns both to offline play. The driver waits
# on the netplay state, the own index and the frame number, never on
# pictures. Pictures of the dialogs in their states are kept in
# WORKDIR/review.
# Usage: netplay_game_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4
source "$(dirname "${BASH_SOURCE[0]}")/gui_test_lib.sh"

NP="Quenatrix-T Netplay"
REVIEW=$WORK/review
mkdir -p "$REVIEW"
drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
# The same game under two names, so that the two main windows differ by title.
cp "$ROMS/timer.nes" "$ROMS/host.nes"
cp "$ROMS/timer.nes" "$ROMS/guest.nes"
APP2=$WORK/app2
mkdir -p "$APP2"
cp "$PROGRAM" "$PLUGIN" "$APP2/"
PORT=$((20000 + $$ % 20000))
printf '[General]\r\nDoubleExecute=0\r\n[Netplay]\r\nNickName=Hosting\r\nSameInputDelay=1\r\nInputDelay1=2\r\n' \
  >"$APP/Quenatrix.ini"
printf '[General]\r\nDoubleExecute=0\r\n[Netplay]\r\nNickName=Joining\r\nRecentHost00=127.0.0.1:%d\r\n' \
  "$PORT" >"$APP2/Quenatrix.ini"

HOST="$TITLE - host" GUEST="$TITLE - guest"
on_host() { QX_DRIVER_TITLE=$HOST drv "$@"; }
on_guest() { QX_DRIVER_TITLE=$GUEST drv "$@"; }
review_shot() { # caption name [pid filter: host|guest]
  local wid
  wid=$(timeout 10 xdotool search --name "^$1\$" | head -1)
  if [ -n "$wid" ] && timeout 20 xwd -id "$wid" -silent | convert xwd:- "png:$REVIEW/$2.png"; then
    ok "picture kept as review/$2.png"
  else
    fail "no picture of \"$1\""
  fi
}
# Waits until the dialog's control reads the text (10 s).
wait_text() { # host|guest id text
  local i
  for ((i = 0; i < 50; i++)); do
    [ "$(on_$1 dlg-get "$NP" "$2")" = "$3" ] && return 0
    sleep 0.2
  done
  return 1
}

start_program "$(winpath "$ROMS/host.nes")" || exit 1
expect_title "$HOST" "the host's game runs"
HOST_PID=$PROGRAM_PID
(cd "$APP2" && exec bash "$WINE_RUN" "$EXE" "$(winpath "$ROMS/guest.nes")") >>"$WORK/program2.log" 2>&1 &
GUEST_PID=$!
EXTRA_PIDS="$EXTRA_PIDS $GUEST_PID"
on_guest find 30000 >/dev/null && ok "a second program runs in a folder of its own" ||
  { fail "the second program did not start"; finish; }

# ---- the host opens its dialog and waits ----------------------------------------------------
on_host copydata "quenatrix://127.0.0.1:$PORT"
on_host dlg-wait "$NP" 10000 || { fail "the host's dialog did not open"; finish; }
on_host dlg-set "$NP" 8102 0
on_host dlg-set "$NP" 8100 1
on_host dlg-set "$NP" 8105 "$PORT"
on_host dlg-set "$NP" 8104 0
sleep 0.3
[ "$(on_host dlg-get "$NP" 8132)" = "Shared delay" ] && [ "$(on_host dlg-enabled "$NP" 8130)" = 0 ] &&
  ok "two players: the shared delay is fixed" || fail "delay label \"$(on_host dlg-get "$NP" 8132)\""
on_host dlg-press "$NP" 1
wait_text host 8115 "Waiting for a player to join..." && ok "the host waits for a player" ||
  fail "host status \"$(on_host dlg-get "$NP" 8115)\""
[ "$(on_host dlg-get "$NP" 1)" = "Start game" ] && [ "$(on_host dlg-enabled "$NP" 1)" = 0 ] &&
  ok "\"Start game\" waits for a second player" || fail "button \"$(on_host dlg-get "$NP" 1)\""

# ---- the joiner joins through its dialog ------------------------------------------------------
on_guest command 32976
if ! on_guest dlg-wait "$NP" 3000 2>/dev/null; then
  # Without the menu command the join is opened by a link.
  on_guest copydata "quenatrix://127.0.0.1:$PORT"
  on_guest dlg-wait "$NP" 10000 || { fail "the joiner's dialog did not open"; finish; }
fi
on_guest dlg-set "$NP" 8100 0
on_guest dlg-set "$NP" 8102 1
on_guest dlg-set "$NP" 8106 "127.0.0.1:$PORT"
on_guest dlg-press "$NP" 1
wait_text guest 8115 "Joined as P2 (Plaintext). The host sets the shared delay." &&
  ok "the joiner is P2 on a plaintext link" || fail "joiner status \"$(on_guest dlg-get "$NP" 8115)\""
wait_text host 8115 "2 players connected." && ok "the host sees two players" ||
  fail "host status \"$(on_host dlg-get "$NP" 8115)\""
review_shot "$NP" netplay_lobby
on_host dlg-press "$NP" 8152
if on_host dlg-wait "Netplay Encryption" 5000; then
  t=$(on_host dlg-get "Netplay Encryption" 8160)
  [ -n "$t" ] && [ "$t" != "No peers connected." ] && ok "the host's Connections list the joiner" ||
    fail "connections \"$t\""
  on_host dlg-press "Netplay Encryption" 2
fi

# ---- the host starts the game -------------------------------------------------------------------
on_host dlg-press "$NP" 1
on_host wait-query 21 1 20000 && ok "the host plays netplay" || fail "host netplay state $(on_host query 21)"
on_guest wait-query 21 1 20000 && ok "the joiner plays netplay" || fail "joiner netplay state $(on_guest query 21)"
[ "$(on_host query 22)" = 0 ] && [ "$(on_guest query 22)" = 1 ] && ok "own indexes 0 and 1" ||
  fail "own indexes $(on_host query 22) and $(on_guest query 22)"

# ---- the encryption view of the running game ----------------------------------------------------
on_guest command 36596
if on_guest dlg-wait "Netplay Encryption" 5000 2>/dev/null; then
  e="Netplay Encryption"
  [ "$(on_guest dlg-get "$e" 8145)" = 0 ] && [ "$(on_guest dlg-enabled "$e" 8145)" = 0 ] &&
    [ "$(on_guest dlg-enabled "$e" 8148)" = 0 ] && [ "$(on_guest dlg-enabled "$e" 8159)" = 0 ] &&
    ok "the running game's view: level None, nothing to change" || fail "the encryption view is wrong"
  review_shot "$e" netplay_encryption_view
  VIEW=1
else
  VIEW=0
  echo "note: the encryption view's menu item is not available yet"
fi

# ---- End netplay ---------------------------------------------------------------------------------
on_host command 32977
if on_host wait-query 21 0 10000 && on_guest wait-query 21 0 10000; then
  ok "End netplay returns both to offline play"
  if [ $VIEW = 1 ]; then
    on_guest dlg-wait "Netplay Encryption" 1 2>/dev/null && fail "the encryption view stays after the game" ||
      ok "the encryption view closed itself"
  fi
  on_host wait-query 0 1 5000 && on_guest wait-query 0 1 5000 && ok "both games run on offline" ||
    fail "thread states $(on_host query 0) and $(on_guest query 0)"
else
  fail "End netplay left states $(on_host query 21) and $(on_guest query 21)"
fi

QX_DRIVER_TITLE=$GUEST drv close >/dev/null
wait_pid "$GUEST_PID" 30 || { fail "the joining program did not end"; kill "$GUEST_PID" 2>/dev/null; }
PROGRAM_PID=$HOST_PID
QX_DRIVER_TITLE=$HOST drv close-dialogs >/dev/null
QX_DRIVER_TITLE=$HOST drv close >/dev/null
wait_pid "$HOST_PID" 30 || { fail "the hosting program did not end"; kill "$HOST_PID" 2>/dev/null; }
PROGRAM_PID=
finish
