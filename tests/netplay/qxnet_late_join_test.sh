#!/bin/bash
# A stranger that joins a running game late, asks for the ROM and then reads
# nothing, against a real host with two real players, in lockstep and in
# Back Buffer mode (both games at once): the stranger alone is dropped, the
# game goes on, the players' logs agree frame by frame and no frame waits
# for the stranger.
#   qxnet_late_join_test.sh QXNET WRITE_TEST_ROM COMPARE WORK
set -uo pipefail
QXNET=$1 writer=$2 compare=$3 work=$4 QXNET_PEER=$1
source "$(dirname "$0")/qxnet_lib.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
# The largest image an iNES header describes (6 MB): no socket's buffers
# hold all of it, so a joiner that does not read leaves most of it unsent.
"$writer" largest game.nes || exit 1

# A frame paced at 60 Hz waits about 17 ms for the next; a machine loaded
# several times over its cores has made one wait more than 3 s. A frame
# that waits for the stranger waits until it reads (its hold, 10 s) and in
# lockstep 4 s more for its first INPUT: the limit lies well between.
longest_allowed=7000
hold_s=10

play() { echo --real-time --play 400 --log "$1.log" --seed "$2" --limit-s 90; }

# game TAG HOST-OPTIONS...: the host and its two players; TAG_port gets the
# host's port.
game() {
  local t=$1
  shift
  host ${t}h game.nes --late-join --rom-transfer --state-transfer --max-players 4 \
    --wait-players 3 "$@" $(play ${t}h 1) || return
  eval "${t}_port=$PORT"
  joiner ${t}a join --rom game.nes --state-transfer $(play ${t}a 2)
  wait_for ${t}h.out 'players=2'
  joiner ${t}b join --rom game.nes --state-transfer $(play ${t}b 3)
}

# stranger TAG: once the game has run two seconds.
stranger() {
  local t=$1 port
  eval "port=\$${t}_port"
  wait_for ${t}h.log '^frame 120 ' || return
  "$QXNET" hostile-join "127.0.0.1:$port" stall --hold-s $hold_s >${t}s.out 2>&1 &
  pids+=($!)
  eval "${t}s_pid=$!"
}

game l
game b --back-buffer
stranger l
stranger b
finish lh la lb bh ba bb ls bs

for t in l b; do
  mode=lockstep
  [ $t = b ] && mode="Back Buffer"
  python3 "$compare" ${t}h.log ${t}a.log ${t}b.log || bad "$mode: the players' logs differ"
  for n in ${t}h ${t}a ${t}b; do
    tail -n 1 $n.log | grep -qF "end: frames 400" ||
      bad "$mode: $n did not play on: $(tail -n 1 $n.log)"
    waited=$(sed -n 's/^longest-wait: \([0-9]*\) ms\r*$/\1/p' $n.out)
    [ -n "$waited" ] && [ "$waited" -lt $longest_allowed ] ||
      bad "$mode: a frame of $n waited '$waited' ms"
  done
  # The host let the stranger go: after its hold it finds the link closed,
  # the WELCOME of the running game first.
  expect ${t}s.out '^stall: asked'
  expect ${t}s.out '^stall: closed after [0-9]+ bytes, first type 13'
done

exit $fail
