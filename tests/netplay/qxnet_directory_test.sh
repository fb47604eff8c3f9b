#!/bin/bash
# Hosting with a waiting-game directory between processes on 127.0.0.1: a
# game listed on test_directory after its port was probed, and joined from
# the list by another process, over TCP and over the UDP tunnel; a directory
# that lists without probing, and one lost while the host waits.
#   qxnet_directory_test.sh QXNET WRITE_TEST_ROM TEST_DIRECTORY WORK
set -uo pipefail
QXNET=$1 writer=$2 directory_tool=$3 work=$4 QXNET_PEER=$1
source "$(dirname "$0")/qxnet_lib.sh"
source "$(dirname "$0")/qxnet_directory_lib.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
"$writer" four-player game.nes || exit 1
mkdir -p empty

for transport in tcp udp; do
  transport_settings $transport
  directory d_$transport
  host h_$transport game.nes --rom-transfer --directory "$DIRECTORY" --nickname Lister "${options[@]}"
  listed_joiner j_$transport "$QXNET"
  finish h_$transport j_$transport
  expect h_$transport.out '^result: ok'
  expect j_$transport.out "^listed: 1/4 players  Lister - .+  127\.0\.0\.1:$PORT$suffix\$"
  expect j_$transport.out '^result: ok'
  expect j_$transport.out '^welcome: index=1 players=2'
  same_digest j_$transport.out rom h_$transport.out game
  expect d_$transport.log "^test_directory: $probe probe of 127\.0\.0\.1:$PORT answered"
  # The registration ends with the start of the game.
  wait_for d_$transport.log "^test_directory: unlisted 127\.0\.0\.1:$PORT"
done

# A directory that lists without probing, one that drops the registration at
# the first keep-alive and one that answers it with ERR (the host's clock
# runs 20 times as fast, so the keep-alive comes after a quarter second).
directory d_old --register-answer OK
"$QXNET" host game.nes --port 0 --directory "$DIRECTORY" >h_old.out 2>&1
expect h_old.out '^result: failed: Could not list the game. Check the directory address and version or clear List my game.$'
for misbehaviour in err drop; do
  directory d_$misbehaviour --keepalive-$misbehaviour 1
  "$QXNET" host game.nes --port 0 --directory "$DIRECTORY" --clock-scale 20 >h_$misbehaviour.out 2>&1
  expect h_$misbehaviour.out '^result: failed: The waiting-game directory connection was lost.$'
done

exit $fail
