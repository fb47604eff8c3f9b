#!/bin/bash
# Netplay games through the UDP tunnel on a bad network: every peer reaches
# the host through udp_lossy_proxy (10 % loss, 5 % duplicates, a reorder
# window of 8) and the logs of all peers must agree frame by frame. Lockstep
# with a spectator and the ROM sent; Back Buffer; a late joiner restarting
# from the host's state.
#   qxnet_udp_game_test.sh QXNET WRITE_TEST_ROM UDP_LOSSY_PROXY COMPARE WORK
set -uo pipefail
QXNET=$1 writer=$2 proxy=$3 compare=$4 work=$5 QXNET_PEER=$1
source "$(dirname "$0")/qxnet_lib.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
"$writer" four-player game.nes || exit 1
mkdir -p empty

agree() {
  python3 "$compare" "$@" || bad "the logs of $* differ"
}
ends_with() { tail -n 1 "$1" | grep -qF -- "end: $2" || bad "$1 does not end with '$2': $(tail -n 1 "$1")"; }
play() { echo --udp --play "$1" --log "$2.log" --seed "$3" --limit-s 60; }
# lossy NAME SEED: a proxy in front of the host at $PORT; PORT becomes the
# proxy's.
lossy() {
  "$proxy" --listen 0 --host "127.0.0.1:$PORT" --seed "$2" --drop 10% --duplicate 5% \
    --reorder 8 >"$1.out" 2>&1 &
  pids+=($!)
  wait_for "$1.out" '^listening on UDP port ' || exit 1
  PORT=$(sed -n 's/^listening on UDP port //p' "$1.out" | head -1)
}

# Lockstep: a player that receives the ROM and a spectator.
host lh game.nes --rom-transfer --spectators --wait-spectators 1 $(play 300 lh 1) \
  --chat 20:hello
lossy lx 7
joiner lp join --rom-transfer --rom-folder empty $(play 300 lp 2) --chat 30:hi
joiner ls spectate --rom game.nes $(play 300 ls 3)
finish lh lp ls
agree lh.log lp.log ls.log
for f in lh lp ls; do
  ends_with $f.log "frames 300"
  expect $f.log '^frame 20 .* chat=\[Host: hello\]'
done
expect lp.out '^rom-path: ok '
# A copy with one frame left out, or cut short with its end line kept, fails.
grep -v '^frame 150 ' lp.log >lp-missing.log
awk '!/^frame / || $2 <= 150' lp.log >lp-cut.log
for f in lp-missing.log lp-cut.log; do
  python3 "$compare" lh.log $f ls.log >/dev/null && bad "a broken copy ($f) agrees"
  grep -q '^end: frames 300$' $f || bad "$f lost its end line"
done

# Back Buffer.
host bh game.nes --back-buffer $(play 300 bh 4)
lossy bx 8
joiner bp join --rom game.nes $(play 300 bp 5)
finish bh bp
agree bh.log bp.log
ends_with bh.log "frames 300"
ends_with bp.log "frames 300"

# A late joiner comes in at frame 100 from the host's state and plays on.
host rh game.nes --late-join --max-players 3 --wait-players 2 --state-transfer \
  $(play 300 rh 6)
lossy rx 9
joiner rp join --rom game.nes --state-transfer $(play 300 rp 7)
wait_for rh.log '^frame 100 '
joiner rl join --rom game.nes --state-transfer $(play 300 rl 8)
finish rh rp rl
agree rh.log rp.log rl.log
expect rl.log '^start: index 2 frame [1-2][0-9][0-9]$'
ends_with rl.log "frames 300"
[ $fail = 0 ] && echo "qxnet_udp_game_test: ok"
exit $fail
