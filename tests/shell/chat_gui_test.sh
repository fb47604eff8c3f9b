#!/bin/bash
# The chat window and on-screen chat with movie chat, under wine and an X
# display (run by CTest in the win64 build, inside scripts/test-windows.sh):
#  - with no route the chat items are grayed; a recording with RecordChat
#    enables them;
#  - the chat item shows the "Movie chat" window; a line sent there lands
#    on screen, in the window's log and in the movie's ".chat" file, and
#    plays back from that movie (on screen and in the log);
#  - "/CLEAR" empties the log and sends nothing; a log of 24,577 characters
#    is cut to 16,384 before the next line, one of 24,576 is not;
#  - the chat command and the T key start the on-screen line, Escape ends
#    it, Enter sends it into the movie;
#  - the window's place is kept in ChatPos.
# Usage: chat_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 WORK=$4
source "$(dirname "${BASH_SOURCE[0]}")/gui_test_lib.sh"

drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
# Recordings start from power-on, so the timer cartridge shows its
# one-colour first screen for 4 s after each start; the game keeps running
# while the chat window has the focus.
printf '[Movie]\r\nRecordChat=1\r\nPlayChat=1\r\nLiveChat=1\r\nChatWindow=1\r\nResetRec=1\r\nAutoOffline=0\r\n[Emulation]\r\nBackground=1\r\n' \
  >"$APP/Quenatrix.ini"
CHAT="Movie chat"

log_text() { drv dlg-get "$CHAT" 8100; }
log_length() { drv dlg-length "$CHAT" 8100; }
# Waits until the log holds the text (true) or 5 s pass.
log_has() {
  local i
  for ((i = 0; i < 25; i++)); do log_text | grep -qF -- "$1" && return 0; sleep 0.2; done
  return 1
}
wait_log_length() { # length
  local i
  for ((i = 0; i < 25; i++)); do [ "$(log_length)" = "$1" ] && return 0; sleep 0.2; done
  return 1
}
send_line() { drv dlg-set "$CHAT" 8101 "$1" && drv dlg-press "$CHAT" 8110; }
items_are() { # enabled|grayed what
  local id state
  for id in 32978 36594; do
    state=$(drv menu-state $id)
    [[ "$state" == $1* ]] && ok "$2: item $id is $1" || fail "$2: item $id is $state"
  done
}

start_program "$(winpath "$ROMS/timer.nes")" || exit 1
expect_title "$TITLE - timer" "the test cartridge runs"
items_are grayed "no movie"
drv command 36594
if drv dlg-wait "$CHAT" 1000 >/dev/null 2>&1; then fail "a chat window showed without a route"
else ok "without a route the chat item shows no window"; fi

# ---- a line typed in the chat window during a recording -------------------------------------
MOVIE=$WORK/chat.qmv
keys alt m r
choose_file "Record Movie" "$MOVIE" "Movie > Record"
drv command 36594
if drv dlg-wait "$CHAT" 5000; then ok "the chat item shows the movie chat window"; else
  fail "no \"$CHAT\" window"; fi
# Beside the picture, so that it hides none of it.
read -r cx cy cw ch <<<"$(drv client)"
drv dlg-move "$CHAT" $((cx + cw + 12)) "$cy"
LONG="HELLO FROM THE CHAT WINDOW, A LINE TOO LONG FOR ONE ROW OF THE PICTURE SO THAT IT WRAPS"
send_line "$LONG"
shown=$(tallest_text typed)
[ "$shown" -ge 14 ] && ok "the line shows over the picture ($shown pixels tall)" ||
  fail "the line did not show over the picture ($shown pixels tall)"
check "the line is in the chat window's log" log_has "$LONG"
items_are enabled "recording with RecordChat"

# "/clear" in capitals empties the log and sends nothing.
send_line "/CLEAR"
check "/CLEAR empties the log" wait_log_length 0

# The log's cut: more than 24,576 characters are cut to 16,384 before a line.
drv dlg-fill "$CHAT" 8100 24577
[ "$(log_length)" = 24577 ] || fail "the log could not be filled: $(log_length)"
send_line "A"
check "a log of 24577 characters is cut to 16384 before the line" wait_log_length $((16384 + 3))
drv dlg-fill "$CHAT" 8100 24576
send_line "B"
check "a log of 24576 characters is not cut" wait_log_length $((24576 + 3))

# ---- on-screen typing -------------------------------------------------------------------------
# Escape (command 2) hides the window; it stays alive, so its log too.
check "Escape hides the chat window" drv answer "$CHAT" 2
drv command 32978
[ "$(query 17)" = 1 ] && ok "the chat item starts the on-screen line" || fail "no on-screen typing"
keys Escape
[ "$(query 17)" = 0 ] && ok "Escape ends it" || fail "Escape did not end typing"
keys t
[ "$(query 17)" = 1 ] && ok "the T key starts the on-screen line" || fail "the T key did not start typing"
keys s c r e e n space l i n e Return
[ "$(query 17)" = 0 ] && ok "Enter ends it" || fail "Enter did not end typing"
drv command 36594
check "the on-screen line reaches the log, kept while the window was hidden" log_has "screen line"
log_text | grep -qF "$LONG" && fail "the log shows a line from before /CLEAR" || ok "the log kept nothing from before /CLEAR"
drv answer "$CHAT" 2

keys alt m s
wait_file "$MOVIE.chat" && ok "the movie has a chat file" || fail "no $MOVIE.chat"
grep -qF "$LONG" "$MOVIE.chat" && ok "the window's line is in the chat file" ||
  fail "the chat file lacks the window's line"
grep -qP '^\d+\tscreen line\r?$' "$MOVIE.chat" &&
  ok "the on-screen line is in the chat file, without the T that started it" ||
  fail "the chat file lacks the on-screen line: $(grep screen "$MOVIE.chat")"
grep -qi "clear" "$MOVIE.chat" && fail "/CLEAR was sent" || ok "/CLEAR was not sent"
items_are grayed "after the recording"

# ---- playback ---------------------------------------------------------------------------------
keys alt m p
choose_file "Play Movie" "$MOVIE" "Movie > Play"
replayed=$(tallest_text replay)
[ "$replayed" -ge 14 ] && ok "the line plays back over the picture ($replayed pixels tall)" ||
  fail "the line did not play back on screen ($replayed pixels tall)"
drv command 36594
check "the line plays back into the log" log_has "$LONG"
log_text | grep -q xxxx && fail "the playback did not start a fresh log" ||
  ok "the playback starts a fresh log"
[[ "$(drv menu-state 36594)" == enabled* ]] && ok "the chat window item is enabled while a movie plays" ||
  fail "the chat window item is $(drv menu-state 36594) during playback"
[[ "$(drv menu-state 32978)" == grayed* ]] && ok "the chat item is grayed while a movie plays" ||
  fail "the chat item is $(drv menu-state 32978) during playback"

stop_program
tr -d '\r' <"$APP/Quenatrix.ini" | grep '^ChatPos=' | grep -qv '^ChatPos=0*$' &&
  ok "the window's place is kept in ChatPos" || fail "no ChatPos: $(grep ChatPos "$APP/Quenatrix.ini")"
finish
