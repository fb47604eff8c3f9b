#!/bin/bash
# Netplay games between processes on 127.0.0.1, each peer running the
# program's emulation thread: lockstep and Back Buffer, four players and two
# spectators, a late joiner, chat, and peers killed mid-game. Every peer
# logs its confirmed frames; all logs of a game must agree frame by frame.
#   qxnet_game_test.sh QXNET WRITE_TEST_ROM COMPARE WORK
set -uo pipefail
QXNET=$1 writer=$2 compare=$3 work=$4 QXNET_PEER=$1
source "$(dirname "$0")/qxnet_lib.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
"$writer" four-player game.nes || exit 1

agree() {
  python3 "$compare" "$@" || bad "the logs of $* differ"
}
# The process has ended (no process outlives its game).
gone() {
  local n p
  for n in "$@"; do
    eval "p=\${${n}_pid}"
    kill -0 "$p" 2>/dev/null && bad "$n still runs"
  done
}
ends_with() { tail -n 1 "$1" | grep -qF -- "end: $2" || bad "$1 does not end with '$2': $(tail -n 1 "$1")"; }
play() { echo --play "$1" --log "$2.log" --seed "$3" --limit-s 60; }

# Two players in lockstep with a delay of 2: the first two frames carry 0
# for both; chat from each side reaches both as "nick: text" (a joiner's
# line travels with its input, two frames later).
host l2h game.nes --rom-transfer --delay 2 $(play 600 l2h 1) --chat 30:hello --nickname Ann
joiner l2j join --rom game.nes --delay 2 $(play 600 l2j 2) --chat 40:"hi ann"
finish l2h l2j
gone l2h l2j
agree l2h.log l2j.log
ends_with l2h.log "frames 600"
expect l2j.log '^frame 0 word 00000000 '
expect l2j.log '^frame 1 word 00000000 '
refuse_line l2j.log '^frame 2 word 00000000 '
for f in l2h.log l2j.log; do
  expect $f '^frame 30 .* chat=\[Ann: hello\]'
  expect $f '^frame 42 .* chat=\[l2j: hi ann\]'
done

# Two players in Back Buffer mode.
host b2h game.nes --back-buffer $(play 600 b2h 3)
joiner b2j join --rom game.nes $(play 600 b2j 4)
finish b2h b2j
gone b2h b2j
agree b2h.log b2j.log
ends_with b2j.log "frames 600"
expect b2j.log '^start: index 1 frame 0'

# Four players and two spectators; a spectator's chat goes nowhere. The
# delay is the automatic one (0 on an idle loopback, more on a loaded
# machine): the host's line travels with its frame 100, a joiner's with its
# input, the delay later.
host q4h game.nes --max-players 4 --wait-players 4 --wait-spectators 2 --spectators \
  $(play 600 q4h 5) --chat 100:"from the host"
joiner q4a join --rom game.nes $(play 600 q4a 6) --chat 100:"from a"
wait_for q4h.out 'players=2'
joiner q4b join --rom game.nes $(play 600 q4b 7)
wait_for q4h.out 'players=3'
joiner q4c join --rom game.nes $(play 600 q4c 8) --chat 50:late
joiner q4s spectate --rom game.nes $(play 600 q4s 9) --chat 60:watching
joiner q4t spectate --rom game.nes $(play 600 q4t 10)
finish q4h q4a q4b q4c q4s q4t
gone q4h q4a q4b q4c q4s q4t
agree q4h.log q4a.log q4b.log q4c.log q4s.log q4t.log
d=$(sed -n 's/^delays: \([0-9]*\),\1,\1,\1\r*$/\1/p' q4h.out)
[ -n "$d" ] || bad "q4h.out has no delays line with one delay for all: $(grep '^delays' q4h.out)"
for f in q4h q4a q4b q4c q4s q4t; do
  if [ "${d:-0}" = 0 ]; then
    expect $f.log '^frame 100 .* chat=\[Host: from the host\] chat=\[q4a: from a\]$'
  else
    expect $f.log '^frame 100 word [0-9a-f]{8} ram [^=]* chat=\[Host: from the host\]$'
    expect $f.log "^frame $((100 + d)) word [0-9a-f]{8} ram [^=]* chat=\\[q4a: from a\\]\$"
  fi
  expect $f.log "^frame $((50 + ${d:-0})) .* chat=\\[q4c: late\\]\$"
  refuse_line $f.log 'watching'
  ends_with $f.log "frames 600"
done

# A late joiner comes in at frame 200 and plays on with the others.
host lh game.nes --late-join --max-players 3 --wait-players 2 --state-transfer \
  $(play 600 lh 11)
joiner lp join --rom game.nes --state-transfer $(play 600 lp 12)
wait_for lh.log '^frame 200 '
joiner ll join --rom game.nes --state-transfer $(play 600 ll 13)
finish lh lp ll
gone lh lp ll
# The late joiner's machine restarts from the host's state image and runs
# on exactly as the others; it enters at a frame after 200 (how far after
# depends on the machine's load).
agree lh.log lp.log ll.log
expect ll.log '^start: index 2 frame [0-9]+$'
join=$(sed -n 's/^start: index 2 frame \([0-9]*\)$/\1/p' ll.log)
[ -n "$join" ] && [ "$join" -gt 200 ] && [ "$join" -lt 600 ] ||
  bad "the late joiner entered at frame '$join', not after 200 and before 600"
ends_with ll.log "frames 600"

# A player killed while late joins are on: the host and the other player go
# on with its byte 0, and a late joiner then fills the slot.
host kh game.nes --late-join --max-players 3 --wait-players 3 --state-transfer \
  $(play 900 kh 14)
joiner ka join --rom game.nes --state-transfer $(play 900 ka 15)
wait_for kh.out 'players=2'
joiner kb join --rom game.nes --state-transfer $(play 900 kb 16)
wait_for kb.log '^frame 100 '
kill -9 "$kb_pid"
wait "$kb_pid" 2>/dev/null
wait_for kh.log '^frame 300 '
joiner kc join --rom game.nes --state-transfer $(play 900 kc 17)
finish kh ka kc
gone kh ka kc
agree kh.log ka.log kc.log
ends_with kh.log "frames 900"
ends_with kc.log "frames 900"
expect kc.log '^start: index 2 frame [0-9]+$'
# Between the kill and the late joiner player 2's byte (the third from the
# right) is 0: at frame 250 and at the frame before the late joiner's first.
join=$(sed -n 's/^start: index 2 frame \([0-9]*\)$/\1/p' kc.log)
[ -n "$join" ] && [ "$join" -gt 300 ] || bad "the late joiner entered at frame '$join', not after 300"
expect kh.log '^frame 250 word 0000[0-9a-f]{4} '
expect kh.log "^frame $((join - 1)) word 0000[0-9a-f]{4} "

# Without late joins a killed player ends the game for the host and the
# others; a killed host ends every joiner.
host nh game.nes --max-players 3 --wait-players 3 $(play 100000 nh 18)
joiner na join --rom game.nes $(play 100000 na 19)
wait_for nh.out 'players=2'
joiner nb join --rom game.nes $(play 100000 nb 20)
wait_for nb.log '^frame 100 '
kill -9 "$nb_pid"
finish nh na
gone nh na
ends_with nh.log "Netplay disconnected."
ends_with na.log "Netplay disconnected."

host xh game.nes --spectators --wait-spectators 1 $(play 100000 xh 21)
joiner xa join --rom game.nes $(play 100000 xa 22)
joiner xs spectate --rom game.nes $(play 100000 xs 23)
wait_for xs.log '^frame 100 '
kill -9 "$xh_pid"
finish xa xs
gone xa xs
ends_with xa.log "Netplay disconnected."
ends_with xs.log "Netplay disconnected."

exit $fail
