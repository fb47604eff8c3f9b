#!/bin/bash
# The program's netplay seams under wine and an X display (run by CTest in
# the win64 build, inside scripts/test-windows.sh):
#  - the sockets layer (Winsock 1.1) is started when the main window is
#    created and ended when it closes, once each (wine's own trace of the
#    program's ws2_32 calls);
#  - a movie with a chat log plays its lines on screen over the picture,
#    and they reach the session's chat display, which tells the main window
#    (ChatLinesReady), which hands them to the chat window;
#  - without a movie or a netplay game the netplay and chat items are grayed;
#    Kaillera is offered.
# Usage: netplay_seams_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4
source "$(dirname "${BASH_SOURCE[0]}")/gui_test_lib.sh"

drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
# Chat lines of a playing movie are drawn over the picture; recordings start
# from power-on, so a short movie shows only the timer cartridge's
# one-colour first screen.
printf '[Movie]\r\nPlayChat=1\r\nResetRec=1\r\n' >"$APP/Quenatrix.ini"

# ---- the sockets layer with the main window -----------------------------------------------
: >"$WORK/program.log"
WINEDEBUG=trace+winsock start_program "$(winpath "$ROMS/timer.nes")" || exit 1
expect_title "$TITLE - timer" "the test cartridge runs"
[ "$(query 14)" = 1 ] && ok "the sockets layer is started with the main window" ||
  fail "sockets layer state $(query 14)"
for id in 32977 36596 32978 36594; do
  state=$(drv menu-state $id)
  [[ "$state" == grayed* ]] && ok "item $id is grayed" || fail "item $id is $state"
done
state=$(drv menu-state 36593)
[[ "$state" == enabled* ]] && ok "the Kaillera item is offered" || fail "item 36593 is $state"

# ---- a movie with chat --------------------------------------------------------------------
MOVIE=$WORK/chat.qmv
keys alt m r
choose_file "Record Movie" "$MOVIE" "Movie > Record"
sleep 1.5
keys alt m s
wait_file "$MOVIE" && ok "the movie is recorded" || fail "no movie at $MOVIE"

# Without a chat log only the one-line message "Movie replay." shows.
keys alt m p
choose_file "Play Movie" "$MOVIE" "Movie > Play"
message=$(tallest_text quiet)
[ "$message" -gt 1 ] && ok "the replay message is $message pixels tall" ||
  fail "the replay message did not show"
[ "$(query 16)" = 0 ] && ok "no chat line without a chat log" || fail "$(query 16) chat lines"
sleep 2

# Each chat line is long enough to wrap, so chat stands taller than the message.
long="HELLO FROM THE MOVIE CHAT, A LINE TOO LONG FOR ONE ROW OF THE PICTURE, SO IT WRAPS ONTO THE NEXT"
{
  printf 'Quenatrix-T chat 1\n'
  for f in 5 15 25 35 45 55 65 75; do printf '%d\t%s %d\n' $f "$long" $f; done
} >"$MOVIE.chat"
notices=$(query 15)
keys alt m p
choose_file "Play Movie" "$MOVIE" "Movie > Play"
chat=$(tallest_text chat)
[ "$chat" -ge $((message * 2)) ] &&
  ok "the movie's chat lines show over the picture ($chat pixels tall)" ||
  fail "no chat over the picture: $chat pixels tall against the message's $message"
# The main window hands them to its chat window (made hidden for them).
logged=0
for f in 5 15 25 35 45 55 65 75; do logged=$((logged + ${#long} + 1 + ${#f} + 2)); done
check "all eight lines reach the chat window's log" drv wait-query 18 $logged 10000
after=$(query 15)
[ "$after" -gt "$notices" ] && ok "the main window is told of them ($notices, then $after notices)" ||
  fail "no ChatLinesReady reached the main window ($notices, then $after)"

stop_program
# Wine's trace of ws2_32: one start asking for version 1.1, one end.
started=$(grep -c 'WSAStartup version 0x101$' "$WORK/program.log")
ended=$(grep -c 'WSACleanup' "$WORK/program.log")
[ "$started" = 1 ] && ok "Winsock 1.1 was started once" || fail "Winsock 1.1 started $started times"
[ "$ended" = 1 ] && ok "Winsock was ended once" || fail "Winsock ended $ended times"
finish
