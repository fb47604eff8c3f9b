#!/bin/bash
# A hostile peer against a real host and a real joiner: malformed and
# unexpected messages, impossible lengths, bytes one at a time inside each
# deadline, and silence. Each ends the link as the protocol says, nothing
# crashes, the host's resident size stays bounded and its lobby goes on
# serving other joiners.
#   qxnet_hostile_test.sh QXNET WRITE_TEST_ROM WORK
set -uo pipefail
QXNET=$1 writer=$2 work=$3 QXNET_PEER=$1
source "$(dirname "$0")/qxnet_lib.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
"$writer" four-player game.nes || exit 1
mkdir -p empty

peak_kb() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$1/status"; }

# --- Against a real host. ---
host h game.nes --rom-transfer --max-players 3 --wait-players 3 --limit-s 120
before=$(peak_kb "$h_pid")
"$QXNET" hostile-join "127.0.0.1:$PORT" flood --rounds 2 >flood.out 2>&1
for name in hello37 hello71 length-max 'wrong-type [0-9]+' silent; do
  [ "$(grep -cE "^$name: closed without a reply" flood.out)" -ge 2 ] ||
    bad "$name did not end without a reply twice"
done
[ "$(grep -cE '^wrong-type [0-9]+: closed without a reply' flood.out)" = 32 ] ||
  bad "not every other type in place of the HELLO was dropped"
for name in ping-wrong-type delay-bad hash-reply-bad; do
  [ "$(grep -cE "^$name: closed" flood.out)" = 2 ] || bad "$name was not dropped"
done
refuse_line flood.out ': open$'
refuse_line flood.out 'no connection'

# One byte at a time, inside the 1500 ms of the HELLO and the 1800 ms of
# each lobby reply: admitted; its leaving is a departure.
"$QXNET" hostile-join "127.0.0.1:$PORT" trickle >trickle.out 2>&1
expect trickle.out '^trickle: admitted'
wait_for h.out 'lobby: players=2'
# Back to the host alone: a second "players=1" line.
for ((i = 0; i < 200; i++)); do
  [ "$(grep -c '^lobby: players=1 ' h.out)" -ge 2 ] && break
  sleep 0.05
done
[ "$(grep -c '^lobby: players=1 ' h.out)" -ge 2 ] || bad "the trickler's departure was not seen"
after=$(peak_kb "$h_pid")
[ -n "$before" ] && [ -n "$after" ] && [ $((after - before)) -lt 8192 ] ||
  bad "the host's peak resident size grew from ${before} kB to ${after} kB"
kill -0 "$h_pid" 2>/dev/null || bad "the host did not survive"

# The lobby still serves real joiners.
joiner real join --rom-transfer --rom-folder empty
wait_for h.out 'lobby: players=2'
joiner real2 join --rom-transfer --rom-folder empty
finish h real real2
expect real.out '^result: ok'
expect real2.out '^welcome: index=2 players=3'
expect h.out '^result: ok'

# --- Against a real joiner. ---
# hostile_host CASE EXPECTED [JOINER ARGS...]: the joiner ends with EXPECTED.
hostile_host() {
  local c=$1 want=$2 j=j_${1//-/_}
  shift 2
  rm -f "hh_$c.port"
  "$QXNET" hostile-host "$c" --port 0 --port-file "hh_$c.port" >"hh_$c.out" 2>&1 &
  pids+=($!)
  local hh=$!
  wait_for "hh_$c.out" '^port: ' || return
  PORT=$(sed -n 's/^port: //p' "hh_$c.out")
  local mode=join
  [ "$c" = spectator-running ] && mode=spectate
  joiner "$j" $mode --rom-transfer --state-transfer --rom-folder empty --limit-s 20 "$@"
  finish "$j"
  expect "$j.out" "^result: $want"
  wait "$hh" 2>/dev/null
}
default='failed: The peer disconnected, timed out, or uses an incompatible protocol.'
hostile_host welcome-index2 "$default"
hostile_host welcome-extra "$default"
hostile_host second-hash-query "$default"
hostile_host delay-index0 "$default"
hostile_host delay-index4 "$default"
hostile_host rom-over "$default"
hostile_host transfer-wrong-type "$default"
hostile_host length-max "$default"
hostile_host channel 'failed: Could not establish the agreed game encryption level.'
hostile_host trickle ok
expect j_trickle.out '^battery: [0-9a-f]+ \(16 bytes\)'
hostile_host spectator-running ok
expect j_spectator_running.out '^welcome: index=4 players=2'
# Thirty minutes of silence in the lobby, on a clock 3000 times as fast once
# the first second (the connect) has passed at real speed.
hostile_host silent "$default" --clock-scale 3000 --clock-real-ms 1000

# Every type a joiner's lobby does not take, one joiner each.
rm -f wrong.port
"$QXNET" hostile-host wrong-type --connections 11 --port 0 --port-file wrong.port >wrong.out 2>&1 &
pids+=($!)
wrong_pid=$!
wait_for wrong.out '^port: '
PORT=$(sed -n 's/^port: //p' wrong.out)
for k in $(seq 11); do
  joiner "wrong$k" join --rom-transfer --rom-folder empty
  finish "wrong$k"
  expect "wrong$k.out" "^result: $default"
done
wait "$wrong_pid"

[ $fail = 0 ] && echo PASS
exit $fail
