#!/bin/bash
# Hosting and joining through the UDP tunnel between processes on
# 127.0.0.1: a joiner straight to the host's game port, and a joiner and a
# spectator through udp_lossy_proxy at 10 % loss, 5 % duplicates and a
# reorder window of 8, with the ROM, battery RAM and state sent.
#   qxnet_udp_test.sh QXNET WRITE_TEST_ROM UDP_LOSSY_PROXY WORK
set -uo pipefail
QXNET=$1 writer=$2 proxy=$3 work=$4 QXNET_PEER=$1
source "$(dirname "$0")/qxnet_lib.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
"$writer" four-player game.nes || exit 1
mkdir -p empty

# Straight to the tunnel.
host u1 game.nes --udp --rom-transfer --frames 10 --press 2:A
joiner ju1 join --udp --rom-transfer --rom-folder empty
finish u1 ju1
expect u1.out '^result: ok'
expect ju1.out '^result: ok'
expect ju1.out '^welcome: index=1 players=2'
same_digest ju1.out rom u1.out game
same_digest ju1.out battery u1.out battery

# Through the lossy proxy, with the state and a spectator.
host u2 game.nes --udp --rom-transfer --state-transfer --send-state --spectators \
  --wait-spectators 1 --frames 30 --press 5:B
"$proxy" --listen 0 --host "127.0.0.1:$PORT" --seed 7 --drop 10% --duplicate 5% --reorder 8 \
  --delay 2 >proxy.out 2>&1 &
pids+=($!)
wait_for proxy.out '^listening on UDP port ' || exit 1
PORT=$(sed -n 's/^listening on UDP port //p' proxy.out | head -1)
joiner ju2 join --udp --rom-transfer --state-transfer --rom-folder empty
joiner su2 spectate --udp --rom-transfer --state-transfer --rom-folder empty
finish u2 ju2 su2
expect u2.out '^result: ok'
expect ju2.out '^result: ok'
expect su2.out '^result: ok'
same_digest ju2.out rom u2.out game
same_digest ju2.out state u2.out state
same_digest su2.out rom u2.out game
[ $fail = 0 ] && echo "qxnet_udp_test: ok"
exit $fail
