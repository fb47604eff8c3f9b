#!/bin/bash
# A Back Buffer game between processes on 127.0.0.1 at 60 Hz: the host, two
# players and a spectator play on while three late joiners in a row come
# into the free slot and are halted (kill -STOP) 120 frames after their
# start, their links left open. The host drops each halted one before the
# others give up on the host; the host, the players and the spectator play
# to the end, and every log agrees frame by frame.
#   qxnet_stopped_player_test.sh QXNET WRITE_TEST_ROM COMPARE WORK
set -uo pipefail
QXNET=$1 writer=$2 compare=$3 work=$4 QXNET_PEER=$1
source "$(dirname "$0")/qxnet_lib.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
"$writer" four-player game.nes || exit 1

# A halted process takes no signal but SIGCONT and SIGKILL: it is let go
# before the library's clean-up ends it.
halted=()
trap 'for p in "${halted[@]}"; do kill -CONT "$p" 2>/dev/null; done; cleanup' EXIT

ends_with() { tail -n 1 "$1" | grep -qF -- "end: $2" || bad "$1 does not end with '$2': $(tail -n 1 "$1")"; }
# The game keeps to real time (40 s); the three joiners are through with it
# in about 20 s, and in far fewer frames than it has.
play() { echo --real-time --play 2400 --log "$1.log" --seed "$2" --limit-s 180; }
last_frame() { sed -n 's/^frame \([0-9]*\) .*/\1/p' "$1" | tail -n 1; }

host h game.nes --back-buffer --late-join --state-transfer --spectators --max-players 4 \
  --wait-players 3 --wait-spectators 1 $(play h 1) || exit 1
joiner a join --rom game.nes --state-transfer $(play a 2)
wait_for h.out 'players=2'
joiner b join --rom game.nes --state-transfer $(play b 3)
joiner s spectate --rom game.nes --state-transfer $(play s 4)
wait_for h.log '^frame 60 ' || exit 1

seed=5
for j in j1 j2 j3; do
  joiner $j join --rom game.nes --state-transfer $(play $j $seed)
  seed=$((seed + 1))
  # It takes the free slot, which only a dropped joiner leaves free.
  wait_for $j.log '^start: ' 60 || break
  first=$(sed -n 's/^start: index 3 frame \([0-9]*\)$/\1/p' $j.log)
  [ -n "$first" ] || { bad "$j did not take slot 3: $(head -n 1 $j.log)"; break; }
  wait_for $j.log "^frame $((first + 120)) " 60 || break
  eval "pid=\$${j}_pid"
  kill -STOP "$pid"
  halted+=("$pid")
  # It sent its inputs at most 8 queued frames and the delay (at most 20)
  # past the last frame it ran: the host goes past them only once it has
  # dropped it, and from there slot 3's byte (the word's first) is 0.
  last=$(last_frame $j.log)
  wait_for h.log "^frame $((last + 60)) " 60 || break
  for ((f = last + 30; f <= last + 60; f++)); do
    grep -qE "^frame $f word 00" h.log || bad "$j: the host's frame $f has slot 3's byte"
  done
  # Let go, it finds itself dropped.
  kill -CONT "$pid"
  halted=()
  finish $j
  ends_with $j.log "Netplay disconnected."
done

finish h a b s
for n in h a b s; do ends_with $n.log "frames 2400"; done
python3 "$compare" h.log a.log b.log s.log $(ls j?.log 2>/dev/null) || bad "the logs differ"
[ $fail = 0 ] && echo "qxnet_stopped_player_test: ok"
exit $fail
