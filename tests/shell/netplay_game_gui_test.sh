#!/bin/bash
# Two programs, each in a folder of its own, play the program's own netplay
# under wine and an X display (run by CTest in the win64 build, inside
# scripts/test-windows.sh). Two rounds:
#  1. one hosts and the other joins by address through the netplay dialog;
#  2. the host lists its game on the test directory, the other picks it
#     from the waiting-games list and joins it.
# Each round: the host starts the game, both run it as players 1 and 2 for
# 300 frames and chat one line each way through their chat windows, the
# standalone encryption view shows the plaintext game and closes when the
# game ends, End netplay returns both to offline play, and the two
# programs' logs of every confirmed frame (their "[Test] NetplayFrameLog"
# setting) agree from frame 0 through 300 and carry the chat. The driver
# waits on the netplay state, the own index and the frame number, never on
# pictures.
# Pictures of the dialogs in their states are kept in WORKDIR/review.
# Usage: netplay_game_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR TEST_DIRECTORY
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4 DIRECTORY_TOOL=${5:-}
source "$(dirname "${BASH_SOURCE[0]}")/gui_test_lib.sh"

COMPARE=$(dirname "${BASH_SOURCE[0]}")/../../tools/compare_netplay_logs.py
NP="Quenatrix-T Netplay"
WG="Waiting Games"
REVIEW=$WORK/review
mkdir -p "$REVIEW"
drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
# The same game under two names: the host's picture is told by its title.
cp "$ROMS/timer.nes" "$ROMS/host.nes"
cp "$ROMS/timer.nes" "$ROMS/guest.nes"
second_program_folder

HOST="$TITLE - host"
# Waits until the side's netplay game has played that many frames (60 s).
wait_frames() { wait_at_least "$1" 23 "$2" 60; }

# A line sent in one side's "Netplay chat" window reaches the other's log.
chat_line() { # from text to
  local i
  if ! on_$1 dlg-wait "Netplay chat" 5000 >/dev/null 2>&1; then
    fail "$1 shows no netplay chat window"
    return
  fi
  on_$1 dlg-set "Netplay chat" 8101 "$2" && on_$1 dlg-press "Netplay chat" 8110
  for ((i = 0; i < 50; i++)); do
    [[ "$(on_$3 dlg-get "Netplay chat" 8100 2>/dev/null)" == *"$2"* ]] && { ok "chat from $1 reaches $3"; return; }
    sleep 0.2
  done
  fail "chat from $1 did not reach $3"
}

# The two programs' frame logs agree on every frame both have, frames 0 to
# 300 among them, and both logs carry the round's chat.
compare_frame_logs() { # name
  local name=$1 f out
  for f in "$APP/frames.log" "$APP2/frames.log"; do
    grep -q '^frame 0 ' "$f" 2>/dev/null && grep -q '^frame 300 ' "$f" &&
      grep -qF "chat=[Hosting: hello from the host $name]" "$f" &&
      grep -qF "chat=[Joining: hello from the joiner $name]" "$f" ||
      { fail "$name: $f lacks frames 0 to 300 or the chat"; return; }
  done
  cp "$APP/frames.log" "$WORK/frames-host-$name.log"
  cp "$APP2/frames.log" "$WORK/frames-joiner-$name.log"
  # The whole state's checksum includes the sound unit's render side, which
  # follows each program's sound output, not the game (as on the direct
  # link): every other field is compared.
  local fields=word,ram,cart,nt,pal,chat
  if out=$(python3 "$COMPARE" --fields $fields "$APP/frames.log" "$APP2/frames.log" 2>&1); then
    ok "$name: the frame logs agree ($out)"
  else
    fail "$name: the frame logs differ: $out"
  fi
  # The comparison notices one changed checksum, and one frame missing.
  sed 's/^\(frame 150 word [0-9a-f]* ram \)[0-9a-f]*/\1deadbeef/' "$APP2/frames.log" >"$WORK/frames-changed.log"
  python3 "$COMPARE" --fields $fields "$APP/frames.log" "$WORK/frames-changed.log" >/dev/null 2>&1 &&
    fail "$name: a changed frame line went unnoticed"
  grep -v '^frame 150 ' "$APP2/frames.log" >"$WORK/frames-missing.log"
  python3 "$COMPARE" --fields $fields "$APP/frames.log" "$WORK/frames-missing.log" >/dev/null 2>&1 &&
    fail "$name: a missing frame line went unnoticed"
}

HOST_PID= GUEST_PID=
start_both() { # port
  rm -f "$APP/frames.log" "$APP2/frames.log"
  printf '[General]\r\nDoubleExecute=0\r\n[Movie]\r\nChatWindow=1\r\n[Netplay]\r\nNickName=Hosting\r\nSameInputDelay=1\r\nInputDelay1=2\r\n[Test]\r\nNetplayFrameLog=frames.log\r\n' \
    >"$APP/Quenatrix.ini"
  printf '[General]\r\nDoubleExecute=0\r\n[Movie]\r\nChatWindow=1\r\n[Netplay]\r\nNickName=Joining\r\nRecentHost00=127.0.0.1:%d\r\n[Test]\r\nNetplayFrameLog=frames.log\r\n' \
    "$1" >"$APP2/Quenatrix.ini"
  start_program "$(winpath "$ROMS/host.nes")" || return 1
  expect_title "$HOST" "the host's game runs"
  HOST_PID=$PROGRAM_PID
  (cd "$APP2" && exec bash "$WINE_RUN" "$APP2/$(basename "$EXE")" "$(winpath "$ROMS/guest.nes")") >>"$WORK/program2.log" 2>&1 &
  GUEST_PID=$!
  EXTRA_PIDS="$EXTRA_PIDS $GUEST_PID"
  on_guest find 30000 >/dev/null && ok "a second program runs in a folder of its own" ||
    { fail "the second program did not start"; return 1; }
}
stop_both() {
  on_guest close-dialogs >/dev/null
  on_guest close >/dev/null
  wait_pid "$GUEST_PID" 30 || { fail "the joining program did not end"; kill "$GUEST_PID" 2>/dev/null; }
  on_host close-dialogs >/dev/null
  on_host close >/dev/null
  wait_pid "$HOST_PID" 30 || { fail "the hosting program did not end"; kill "$HOST_PID" 2>/dev/null; }
  PROGRAM_PID=
}
# The netplay dialog of one side, from the menu command.
open_dialog() { # host|guest
  on_$1 command 32976
  on_$1 dlg-wait "$NP" 10000
}
show_waiting_games() { # host|guest
  on_$1 dlg-press "$NP" 8153
  on_$1 dlg-wait "$WG" 5000
}

play_round() { # port directory-address-or-empty name
  local port=$1 directory=$2 name=$3 t e
  start_both "$port" || return
  # ---- the host opens its dialog and waits ----------------------------------------------------
  open_dialog host || { fail "$name: the host's netplay dialog did not open from the menu"; stop_both; return; }
  on_host dlg-set "$NP" 8102 0
  on_host dlg-set "$NP" 8100 1
  on_host dlg-set "$NP" 8105 "$port"
  on_host dlg-set "$NP" 8104 0
  sleep 0.3
  [ "$(on_host dlg-get "$NP" 8132)" = "Shared delay" ] && [ "$(on_host dlg-enabled "$NP" 8130)" = 0 ] &&
    ok "$name: two players, the shared delay is fixed" ||
    fail "$name: delay label \"$(on_host dlg-get "$NP" 8132)\""
  if [ -n "$directory" ]; then
    show_waiting_games host || fail "$name: the host's waiting-games pane did not open"
    on_host dlg-set "$WG" 8112 "$directory"
    on_host dlg-set "$WG" 8111 1
  fi
  on_host dlg-press "$NP" 1
  wait_text host "$NP" 8115 "Waiting for a player to join..." && ok "$name: the host waits for a player" ||
    fail "$name: host status \"$(on_host dlg-get "$NP" 8115)\""
  [ "$(on_host dlg-get "$NP" 1)" = "Start game" ] && [ "$(on_host dlg-enabled "$NP" 1)" = 0 ] &&
    ok "$name: \"Start game\" waits for a second player" ||
    fail "$name: button \"$(on_host dlg-get "$NP" 1)\""

  # ---- the joiner joins through its dialog ------------------------------------------------------
  open_dialog guest || { fail "$name: the joiner's netplay dialog did not open from the menu"; stop_both; return; }
  on_guest dlg-set "$NP" 8100 0
  on_guest dlg-set "$NP" 8102 1
  if [ -n "$directory" ]; then
    on_guest dlg-set "$NP" 8106 ""
    show_waiting_games guest || fail "$name: the joiner's waiting-games pane did not open"
    on_guest dlg-set "$WG" 8112 "$directory"
    on_guest dlg-press "$WG" 8113
    wait_text guest "$WG" 8156 "Select a game to join." && [ "$(on_guest dlg-count "$WG" 8114)" = 1 ] &&
      ok "$name: the listed game is in the list" ||
      fail "$name: list status \"$(on_guest dlg-get "$WG" 8156)\", $(on_guest dlg-count "$WG" 8114) games"
    on_guest dlg-set "$WG" 8114 0
    sleep 0.3
    [ "$(on_guest dlg-get "$NP" 8106)" = "127.0.0.1:$port" ] && [ "$(on_guest dlg-get "$NP" 8155)" = 0 ] &&
      [ "$(on_guest dlg-enabled "$WG" 8157)" = 1 ] &&
      ok "$name: picking the game fills its address and transport" ||
      fail "$name: picked address \"$(on_guest dlg-get "$NP" 8106)\""
    review_shot "$WG" netplay_waiting_games_listed
    on_guest dlg-press "$WG" 8157
  else
    on_guest dlg-set "$NP" 8106 "127.0.0.1:$port"
    on_guest dlg-press "$NP" 1
  fi
  wait_text guest "$NP" 8115 "Joined as P2 (Plaintext). The host sets the shared delay." &&
    ok "$name: the joiner is P2 on a plaintext link" ||
    fail "$name: joiner status \"$(on_guest dlg-get "$NP" 8115)\""
  wait_text host "$NP" 8115 "2 players connected." && ok "$name: the host sees two players" ||
    fail "$name: host status \"$(on_host dlg-get "$NP" 8115)\""
  [ "$(on_host dlg-enabled "$NP" 1)" = 1 ] && ok "$name: the host may start" || fail "$name: Start game stays disabled"
  review_shot "$NP" "netplay_lobby_$name"
  on_host dlg-press "$NP" 8152
  if on_host dlg-wait "Netplay Encryption" 5000; then
    t=$(on_host dlg-get "Netplay Encryption" 8160)
    [ -n "$t" ] && [ "$t" != "No peers connected." ] && ok "$name: the host's Connections list the joiner" ||
      fail "$name: connections \"$t\""
    on_host dlg-press "Netplay Encryption" 2
  fi

  # ---- the host starts the game -------------------------------------------------------------------
  on_host dlg-press "$NP" 1
  on_host wait-query 21 1 20000 && ok "$name: the host plays netplay" ||
    fail "$name: host netplay state $(on_host query 21)"
  on_guest wait-query 21 1 20000 && ok "$name: the joiner plays netplay" ||
    fail "$name: joiner netplay state $(on_guest query 21)"
  [ "$(on_host query 22)" = 0 ] && [ "$(on_guest query 22)" = 1 ] && ok "$name: own indexes 0 and 1" ||
    fail "$name: own indexes $(on_host query 22) and $(on_guest query 22)"
  wait_frames host 300 && wait_frames guest 300 && ok "$name: both play 300 frames together" ||
    fail "$name: frames $(on_host query 23) and $(on_guest query 23)"

  # ---- one chat line each way, through each side's chat window ----------------------------------
  chat_line host "hello from the host $name" guest
  chat_line guest "hello from the joiner $name" host

  # The encryption view and End netplay are offered during the game; without
  # them the rest of the round cannot run, and the round fails.
  local item side id what state grayed=0
  for item in "guest 36596 the encryption view" "host 32977 End netplay" "guest 32977 End netplay"; do
    read -r side id what <<<"$item"
    state=$(on_$side menu-state $id)
    if [[ "$state" == enabled* ]]; then
      ok "$name: on the $side, $what is offered during the game"
    else
      fail "$name: on the $side, $what is \"$state\" during the game"
      grayed=1
    fi
  done
  if [ $grayed = 1 ]; then
    stop_both
    return
  fi

  # ---- the encryption view of the running game ----------------------------------------------------
  local view=0
  on_guest command 36596
  if on_guest dlg-wait "Netplay Encryption" 5000 2>/dev/null; then
    e="Netplay Encryption"
    [ "$(on_guest dlg-get "$e" 8145)" = 0 ] && [ "$(on_guest dlg-enabled "$e" 8145)" = 0 ] &&
      [ "$(on_guest dlg-enabled "$e" 8148)" = 0 ] && [ "$(on_guest dlg-enabled "$e" 8159)" = 0 ] &&
      ok "$name: the running game's view: level None, nothing to change" ||
      fail "$name: the encryption view is wrong"
    review_shot "$e" "netplay_encryption_view_$name"
    view=1
  else
    fail "$name: the encryption view did not open"
  fi

  # ---- End netplay ---------------------------------------------------------------------------------
  # Each side ends its own game (the other would only notice the host gone
  # after its network time-out).
  on_host command 32977
  on_host wait-query 21 0 10000 || fail "$name: the host's game did not end"
  [ "$(on_guest query 21)" = 0 ] || on_guest command 32977
  if on_host wait-query 21 0 10000 && on_guest wait-query 21 0 10000; then
    ok "$name: End netplay returns both to offline play"
    if [ $view = 1 ]; then
      # It closes on its next 500 ms tick (timed exactly by the unit test).
      local gone=0 i
      for ((i = 0; i < 15; i++)); do
        on_guest dlg-wait "Netplay Encryption" 1 2>/dev/null || { gone=1; break; }
        sleep 0.2
      done
      [ $gone = 1 ] && ok "$name: the encryption view closed itself" ||
        fail "$name: the encryption view stays after the game"
    fi
    on_host wait-query 0 1 5000 && on_guest wait-query 0 1 5000 && ok "$name: both games run on offline" ||
      fail "$name: thread states $(on_host query 0) and $(on_guest query 0)"
  else
    fail "$name: End netplay left states $(on_host query 21) and $(on_guest query 21)"
  fi
  stop_both
  # Written whole once the programs have ended.
  compare_frame_logs "$name"
}

PORT=$((20000 + $$ % 20000))
play_round "$PORT" "" address

if [ -x "$DIRECTORY_TOOL" ]; then
  "$DIRECTORY_TOOL" --port 0 >"$WORK/directory.log" 2>&1 &
  DIRECTORY_PID=$!
  EXTRA_PIDS="$EXTRA_PIDS $DIRECTORY_PID"
  for ((i = 0; i < 50; i++)); do
    DPORT=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$WORK/directory.log")
    [ -n "$DPORT" ] && break
    sleep 0.1
  done
  if [ -n "$DPORT" ]; then
    play_round $((PORT + 1)) "127.0.0.1:$DPORT" listed
  else
    fail "the test directory did not start"
  fi
  kill "$DIRECTORY_PID" 2>/dev/null
else
  fail "no test directory at $DIRECTORY_TOOL (build the native configuration)"
fi
finish
