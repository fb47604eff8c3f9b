#!/bin/bash
# The netplay dialog and its panes in the real program under wine and an X
# display (run by CTest in the win64 build, inside scripts/test-windows.sh):
#  - a malformed netplay link on the command line is refused with its box;
#  - a good one opens the dialog as a joiner with its address and transport;
#  - the encryption panes show "None", every encryption control disabled,
#    and no peers; the waiting-games pane;
#  - a join that fails returns the dialog to idle with its error;
#  - the host's port check (1023, 65536, text) and "List my game" without a
#    directory are refused before any ROM is asked for;
#  - Cancel leaves a running game running.
# Pictures of each dialog are kept in WORKDIR/review for review.
# Usage: netplay_dialog_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4
source "$(dirname "${BASH_SOURCE[0]}")/gui_test_lib.sh"

NP="Quenatrix-T Netplay"
REVIEW=$WORK/review
mkdir -p "$REVIEW"
drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }

get() { drv dlg-get "$NP" "$1"; }
enabled() { drv dlg-enabled "$1" "$2"; }
# Waits until the status line reads the text (5 s).
status_is() { # text
  local i
  for ((i = 0; i < 25; i++)); do [ "$(get 8115)" = "$1" ] && return 0; sleep 0.2; done
  return 1
}
press() { drv dlg-press "$NP" "$1"; }

# ---- a malformed link on the command line ------------------------------------------------
start_program "quenatrix://host" || exit 1
text=$(drv dialog Quenatrix-T 15000) || text=
[ "$text" = "Use a Quenatrix link with a host and port." ] &&
  ok "a malformed link is refused with a clear message" || fail "the box said \"$text\""
drv answer Quenatrix-T 1 || fail "the link box did not close"
stop_program

# ---- a good link opens the join ------------------------------------------------------------
printf '[Netplay]\r\nRecentPort00=10000\r\nRecentHost00=old.example:10000\r\nNickName=Tester\r\n' \
  >"$APP/Quenatrix.ini"
start_program "quenatrix://127.0.0.1:10123/?transport=udp" || exit 1
if drv dlg-wait "$NP" 15000; then
  [ "$(get 8102)" = 1 ] && [ "$(get 8100)" = 0 ] && [ "$(get 8106)" = "127.0.0.1:10123" ] &&
    [ "$(get 8155)" = 1 ] && ok "the link opens the join with its address and UDP" ||
    fail "join $(get 8102), address \"$(get 8106)\", protocol $(get 8155)"
  [ "$(get 8107)" = Tester ] && [ "$(get 8105)" = 10000 ] && ok "nickname and port from the settings" ||
    fail "nickname \"$(get 8107)\", port \"$(get 8105)\""
  [ "$(enabled "$NP" 8106)" = 1 ] && [ "$(enabled "$NP" 8105)" = 0 ] &&
    [ "$(enabled "$NP" 8116)" = 0 ] && ok "a joiner's controls only" ||
    fail "address $(enabled "$NP" 8106), port $(enabled "$NP" 8105), legacy $(enabled "$NP" 8116)"
  review_shot "$NP" netplay_join

  press 8152
  if drv dlg-wait "Netplay Encryption" 5000; then
    e="Netplay Encryption"
    [ "$(drv dlg-get "$e" 8145)" = 0 ] && [ "$(drv dlg-get "$e" 8148)" = 0 ] &&
      [ "$(enabled "$e" 8145)" = 0 ] && [ "$(enabled "$e" 8148)" = 0 ] &&
      ok "the level shows None, force off, both disabled" || fail "the level or force is shown wrong"
    [ "$(drv dlg-get "$e" 8160)" = "No peers connected." ] && ok "no peers yet" ||
      fail "connections \"$(drv dlg-get "$e" 8160)\""
    review_shot "$e" netplay_encryption
    drv dlg-press "$e" 8159
    if drv dlg-wait "Advanced Encryption" 5000; then
      a="Advanced Encryption"
      off=1
      for id in 8147 8161 8162 8163 8164 8165 8166 8167 8168 8169 8177 8178 8179 8181; do
        [ "$(enabled "$a" $id)" = 0 ] || { off=0; fail "control $id is enabled"; }
      done
      [ $off = 1 ] && ok "every advanced encryption control is disabled"
      [ "$(drv dlg-get "$a" 8173)" = "Green highlights hybrid ML-KEM" ] && [ "$(drv dlg-get "$a" 8161)" = 0 ] &&
        ok "the advanced values as the settings hold them" || fail "advanced pane filled wrong"
      review_shot "$a" netplay_advanced_encryption
      drv dlg-press "$a" 2
    else
      fail "Advanced... showed no pane"
    fi
    drv dlg-press "$e" 2
  else
    fail "Encryption... showed no pane"
  fi

  press 8153
  if drv dlg-wait "Waiting Games" 5000; then
    [ "$(enabled "Waiting Games" 8154)" = 0 ] && ok "the TLS directory box is disabled" ||
      fail "the TLS directory box is enabled"
    review_shot "Waiting Games" netplay_waiting_games
    drv dlg-press "Waiting Games" 2
  else
    fail "Waiting games... showed no pane"
  fi

  # Nobody listens there: the worker fails and the dialog is idle again.
  press 1
  for ((i = 0; i < 50; i++)); do
    s=$(get 8115)
    [ -n "$s" ] && [ "$(get 1)" = Connect ] && [ "$(enabled "$NP" 8106)" = 1 ] && break
    sleep 0.2
  done
  [ -n "$s" ] && [ "$(get 1)" = Connect ] && [ "$(enabled "$NP" 8106)" = 1 ] &&
    ok "a failed join returns to idle with \"$s\"" || fail "after the failed join: status \"$s\""

  # Hosting: the port and the directory are checked before any ROM is asked for.
  drv dlg-set "$NP" 8102 0
  drv dlg-set "$NP" 8100 1
  sleep 0.3
  [ "$(enabled "$NP" 8105)" = 1 ] && [ "$(enabled "$NP" 8106)" = 0 ] && ok "Host game enables the host's controls" ||
    fail "after Host game: port $(enabled "$NP" 8105), address $(enabled "$NP" 8106)"
  for port in 1023 65536 port; do
    drv dlg-set "$NP" 8105 "$port"
    drv dlg-set "$NP" 8115 ""
    press 1
    status_is "Enter a port between 1024 and 65535." && ok "port \"$port\" is refused" ||
      fail "port \"$port\": status \"$(get 8115)\""
  done
  drv dlg-set "$NP" 8105 10123
  press 8153
  drv dlg-wait "Waiting Games" 5000 || fail "Waiting games... showed no pane again"
  drv dlg-set "Waiting Games" 8111 1
  drv dlg-set "Waiting Games" 8112 ""
  press 1
  status_is "Enter the waiting-game directory address." && ok "List my game without a directory is refused" ||
    fail "List my game: status \"$(get 8115)\""
  if drv dlg-wait "Choose a ROM to host" 1500 2>/dev/null; then
    fail "a ROM was asked for before the directory check"
    drv choose-file "Choose a ROM to host" ""
  else
    ok "no ROM was asked for"
  fi
  review_shot "$NP" netplay_host_refused
  drv dlg-set "Waiting Games" 8111 0
  press 1
  drv choose-file "Choose a ROM to host" "" && ok "hosting without a game asks for a ROM" ||
    fail "hosting without a game asked for no ROM"
  drv dlg-end "$NP" 2 || fail "Cancel did not end the dialog"
else
  fail "the link opened no netplay dialog"
fi
[ "$(query 21)" = 0 ] && ok "no netplay game after Cancel" || fail "netplay state $(query 21)"

# ---- a running game goes on after Cancel ------------------------------------------------------
drv copydata "$(winpath "$ROMS/timer.nes")"
expect_title "$TITLE - timer" "the test cartridge runs"
drv copydata "quenatrix://localhost:10124"
if drv dlg-wait "$NP" 10000; then
  [ "$(get 8106)" = "localhost:10124" ] && [ "$(get 8155)" = 0 ] && [ "$(get 8102)" = 1 ] &&
    ok "with a game running a link still opens the join, over TCP" ||
    fail "address \"$(get 8106)\", protocol $(get 8155)"
  [ "$(query 0)" = 2 ] && ok "the game is paused while the dialog is open" || fail "thread state $(query 0)"
  drv dlg-end "$NP" 2 || fail "Cancel did not end the dialog"
  check "the game runs again after Cancel" drv wait-query 0 1 5000
  [ "$(query 1)" = 0 ] && ok "no pause is left" || fail "pause count $(query 1)"
else
  fail "the link opened no netplay dialog over a running game"
fi
stop_program
finish
