#!/bin/bash
# The chat bridge in the program under wine and an X display, against the
# stand-in Matterbridge API server on 127.0.0.1 (run by CTest in the win64
# build, inside scripts/test-windows.sh):
#  - a hand-written plain token in "Quenatrix.ini" is used: the server sees
#    the Bearer header and refuses nothing;
#  - a line of the gateway reaches the "Matterbridge chat" window through
#    the main window's timer, a line of another gateway does not; a line
#    typed in that window goes to the gateway with the offline nickname and
#    shows in the log; command 36595 is enabled;
#  - dialog 813 shows the live status and the token field masked; enabling
#    with an empty gateway gives the warning and keeps the dialog open; OK
#    saves the token only in protected form, and the bridge still works with
#    it after a restart; no log shows the token.
# Usage: chat_bridge_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe STANDIN WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 STANDIN=$4 WORK=$5
TOKEN=t0ken-s3cret
if [ ! -x "$STANDIN" ]; then
  echo "SKIP: the stand-in server is not built ($STANDIN): build the native configuration first"
  exit 77
fi
source "$(dirname "${BASH_SOURCE[0]}")/gui_test_lib.sh"

coproc SERVER { exec "$STANDIN" --port 0 --token "$TOKEN"; }
EXTRA_PIDS=$SERVER_PID
read -r word PORT <&"${SERVER[0]}"
[ "$word" = port ] || { echo "the stand-in server did not start"; exit 1; }

# One request to the stand-in's control endpoints; prints the answer's body.
ctl() { # METHOD PATH [BODY]
  local body=${3:-} answer
  exec 3<>"/dev/tcp/127.0.0.1/$PORT" || return 1
  printf '%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n%s' \
    "$1" "$2" "${#body}" "$body" >&3
  answer=$(cat <&3)
  exec 3<&-
  printf '%s\n' "${answer#*$'\r\n\r\n'}"
}
# Waits up to about 10 s for a command to succeed.
eventually() {
  local i
  for ((i = 0; i < 50; i++)); do "$@" && return 0; sleep 0.2; done
  return 1
}
CHAT="Matterbridge chat"
posted_has() { ctl GET /control/posted | grep -q "$1"; }

printf '[Matterbridge]\r\nURL=http://127.0.0.1:%s\r\nToken=%s\r\nGateway=gw\r\nNickname=Ann\r\nEnabled=1\r\n' \
  "$PORT" "$TOKEN" >"$APP/Quenatrix.ini"

start_program || exit 1
state=$(drv menu-state 36595)
[[ "$state" == enabled* ]] && ok "item 36595 is enabled" || fail "item 36595 is $state"

# ---- the gateway's lines reach the chat window, and typed lines go out -------------------
ctl POST /control/queue '{"gateway":"gw","username":"bob","text":"hello from the gateway"}' >/dev/null
ctl POST /control/queue '{"gateway":"other","username":"eve","text":"not ours"}' >/dev/null
first="[MB] bob: hello from the gateway"
check "a gateway line reaches the chat window's log" drv wait-query 18 $((${#first} + 2)) 10000
state=$(drv menu-state 36594)
[[ "$state" == enabled* ]] && ok "the chat window item is enabled with the bridge" ||
  fail "item 36594 is $state"
drv command 36594
drv dlg-wait "$CHAT" 5000 && ok "the chat window is titled \"$CHAT\"" || fail "no \"$CHAT\" window"
sleep 1.5
[ "$(query 18)" = $((${#first} + 2)) ] && ok "only the gateway's own line" ||
  fail "log of $(query 18) characters"
drv dlg-set "$CHAT" 8101 "hi from the window" && drv dlg-press "$CHAT" 8110
check "a typed line goes to the gateway" eventually posted_has '"username":"Ann","text":"hi from the window"'
own="Ann: hi from the window"
check "and shows in the log with the nickname" \
  drv wait-query 18 $((${#first} + 2 + ${#own} + 2)) 10000
[ "$(ctl GET /control/refused)" = 0 ] && ok "the hand-written token goes with every request" ||
  fail "the server refused $(ctl GET /control/refused) requests"

# ---- the settings dialog --------------------------------------------------------------------
drv command 36595
drv dlg-wait "Matterbridge Settings" 10000 || fail "dialog 813 did not open"
[ "$(drv dlg-get "Matterbridge Settings" 8130)" = 1 ] && ok "Enabled is checked" || fail "Enabled"
[ "$(drv dlg-get "Matterbridge Settings" 8131)" = "http://127.0.0.1:$PORT" ] && ok "the URL" ||
  fail "URL $(drv dlg-get "Matterbridge Settings" 8131)"
status_is() { [ "$(drv dlg-get "Matterbridge Settings" 8135)" = "$1" ]; }
check "the status line shows Connected" eventually status_is Connected
style=$(drv dlg-style "Matterbridge Settings" 8133)
(( 0x$style & 0x20 )) && ok "the token field is a password field (masked)" ||
  fail "the token field is not masked (style $style)"
drv dlg-set "Matterbridge Settings" 8132 ""
drv dlg-press "Matterbridge Settings" 1
text=$(drv dialog Matterbridge 10000)
[[ "$text" == *"Enter an HTTP or HTTPS API URL and a gateway name."* ]] &&
  ok "an empty gateway is refused with the warning" || fail "warning: $text"
drv answer Matterbridge 1 >/dev/null
drv dlg-wait "Matterbridge Settings" 3000 && ok "the dialog stays open" || fail "the dialog closed"
drv dlg-set "Matterbridge Settings" 8132 "gw"
drv dlg-set "Matterbridge Settings" 8134 "Annie"
drv dlg-end "Matterbridge Settings" 1 && ok "OK closes the dialog" || fail "OK"
# (The chat window is a dialog too: only a box captioned "Matterbridge" counts.)
if drv dialog Matterbridge 1500 >/dev/null 2>&1; then
  fail "a box after OK"
else
  ok "the settings were saved without a warning"
fi
ini=$(cat "$APP/Quenatrix.ini")
[[ "$ini" != *"$TOKEN"* ]] && ok "the token is not in the settings file as text" ||
  fail "the settings file holds the token: $ini"
[[ "$ini" == *"Token=dpapi:"* ]] && ok "the token is stored protected" || fail "no protected token"
[[ "$ini" == *"Nickname=Annie"* ]] && ok "the nickname is stored" || fail "nickname"
stop_program

# ---- after a restart: the protected token still works, the own line goes out ---------------
start_program || exit 1
refused=$(ctl GET /control/refused)
ctl POST /control/queue '{"gateway":"gw","username":"bob","text":"again"}' >/dev/null
again="[MB] bob: again"
check "the protected token is read back: lines arrive" drv wait-query 18 $((${#again} + 2)) 10000
[ "$(ctl GET /control/refused)" = "$refused" ] && ok "nothing refused with the protected token" ||
  fail "requests refused after the restart"
stop_program

if grep -q "$TOKEN" "$WORK/program.log" "$WORK/driver.err" 2>/dev/null; then
  fail "a log shows the token"
else
  ok "no log shows the token"
fi
finish
