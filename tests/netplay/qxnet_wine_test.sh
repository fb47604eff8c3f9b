#!/bin/bash
# Netplay between a native process and one under wine, both ways: a native
# host and a Windows joiner (ROM, battery, the automatic delay), a Windows
# host and a native joiner and spectator (state transfer).
#   qxnet_wine_test.sh QXNET_EXE NATIVE_QXNET NATIVE_WRITE_TEST_ROM WORK
# Skipped (77) when the native build is not there.
set -uo pipefail
exe=$1 native=$2 writer=$3 work=$4
[ -x "$native" ] && [ -x "$writer" ] || { echo "no native build: skipped"; exit 77; }
wine_run=$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run.sh
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
printf '#!/bin/bash\nexec "%s" "%s" "$@"\n' "$wine_run" "$exe" >wine-qxnet && chmod +x wine-qxnet
QXNET=$native QXNET_PEER=$PWD/wine-qxnet
source "$(dirname "$0")/qxnet_lib.sh"
"$writer" four-player game.nes || exit 1
mkdir -p empty

host h1 game.nes --rom-transfer --rtt 40 --frames 10 --press 2:A
joiner w1 join --rom-transfer --rom-folder empty --limit-s 60
finish h1 w1
expect w1.out '^welcome: index=1 players=2 state-transfer=0 back-buffer=0 frame=0'
expect w1.out '^delays: 4,4,0,0'
same_digest w1.out rom h1.out game
same_digest w1.out battery h1.out battery
expect w1.out '^rom-path: ok .*received'
cmp -s game.nes "w1/received/$(digest_of h1.out game).nes" || bad "the received ROM file is not the game"

QXNET=$PWD/wine-qxnet QXNET_PEER=$native
host h2 game.nes --rom-transfer --state-transfer --send-state --spectators --wait-spectators 1 \
  --frames 12 --limit-s 60
joiner n2 join --rom-transfer --state-transfer --rom-folder empty
wait_for h2.out 'players=2' 60
joiner s2 spectate --rom-transfer --state-transfer --rom-folder empty
finish h2 n2 s2
expect n2.out '^welcome: index=1 players=2 state-transfer=1'
same_digest n2.out state h2.out state
same_digest s2.out state h2.out state
expect s2.out '^welcome: index=4 players=2'

[ $fail = 0 ] && echo PASS
exit $fail
