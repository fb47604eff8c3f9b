#!/bin/bash
# Spectators of Back Buffer games between processes on 127.0.0.1, each peer
# running the program's emulation thread: one that waited in the lobby and
# one that came in while the game ran. Both watch to the end and log every
# frame exactly as the players do.
#   qxnet_spectator_test.sh QXNET WRITE_TEST_ROM COMPARE WORK
set -uo pipefail
QXNET=$1 writer=$2 compare=$3 work=$4 QXNET_PEER=$1
source "$(dirname "$0")/qxnet_lib.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
"$writer" four-player game.nes || exit 1

agree() {
  python3 "$compare" "$@" || bad "the logs of $* differ"
}
ends_with() { tail -n 1 "$1" | grep -qF -- "end: $2" || bad "$1 does not end with '$2': $(tail -n 1 "$1")"; }
play() { echo --play "$1" --log "$2.log" --seed "$3" --limit-s 60; }

# Two players and a spectator from the lobby.
host bh game.nes --back-buffer --spectators --wait-players 2 --wait-spectators 1 $(play 600 bh 1)
joiner bp join --rom game.nes $(play 600 bp 2)
joiner bs spectate --rom game.nes $(play 600 bs 3)
finish bh bp bs
agree bh.log bp.log bs.log
expect bs.log '^start: index 4 frame 0$'
for f in bh bp bs; do ends_with $f.log "frames 600"; done

# A spectator that comes in while the game runs, starting from the host's
# state. The host keeps to real time (10 s for the game), so the
# spectator is in long before the end even on a loaded machine.
host lh game.nes --back-buffer --spectators --late-join --state-transfer --wait-players 2 \
  --real-time $(play 600 lh 4)
joiner lp join --rom game.nes --state-transfer $(play 600 lp 5)
wait_for lh.log '^frame 100 '
joiner ls spectate --rom game.nes --state-transfer $(play 600 ls 6)
finish lh lp ls
agree lh.log lp.log ls.log
expect ls.log '^start: index 4 frame [1-5][0-9][0-9]$'
for f in lh lp ls; do ends_with $f.log "frames 600"; done
[ $fail = 0 ] && echo "qxnet_spectator_test: ok"
exit $fail
