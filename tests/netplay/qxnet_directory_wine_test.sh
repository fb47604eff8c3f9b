#!/bin/bash
# The waiting-game directory with one side under wine: a Windows host listed
# on the native test_directory after its TCP or UDP probe and joined from
# the list by a native process, and a Windows joiner that picks a native
# host's game from the list.
#   qxnet_directory_wine_test.sh QXNET_EXE NATIVE_QXNET NATIVE_WRITE_TEST_ROM
#                                NATIVE_TEST_DIRECTORY WORK
# Skipped (77) when the native build is not there.
set -uo pipefail
exe=$1 native=$2 writer=$3 directory_tool=$4 work=$5
[ -x "$native" ] && [ -x "$writer" ] && [ -x "$directory_tool" ] ||
  { echo "no native build: skipped"; exit 77; }
wine_run=$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run.sh
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
printf '#!/bin/bash\nexec "%s" "%s" "$@"\n' "$wine_run" "$exe" >wine-qxnet && chmod +x wine-qxnet
source "$(dirname "$0")/qxnet_lib.sh"
source "$(dirname "$0")/qxnet_directory_lib.sh"
"$writer" four-player game.nes || exit 1
mkdir -p empty

for transport in tcp udp; do
  transport_settings $transport
  # A Windows host, a native joiner.
  QXNET=$PWD/wine-qxnet
  directory dw_$transport
  host hw_$transport game.nes --rom-transfer --directory "$DIRECTORY" --nickname Wine \
    --limit-s 60 "${options[@]}"
  listed_joiner jn_$transport "$native"
  finish hw_$transport jn_$transport
  expect hw_$transport.out '^result: ok'
  expect jn_$transport.out "^listed: 1/4 players  Wine - .+  127\.0\.0\.1:$PORT$suffix\$"
  expect jn_$transport.out '^result: ok'
  same_digest jn_$transport.out rom hw_$transport.out game
  expect dw_$transport.log "^test_directory: $probe probe of 127\.0\.0\.1:$PORT answered"
  # A native host, a Windows joiner.
  QXNET=$native
  directory dn_$transport
  host hn_$transport game.nes --rom-transfer --directory "$DIRECTORY" --nickname Native \
    "${options[@]}"
  listed_joiner jw_$transport "$PWD/wine-qxnet"
  finish hn_$transport jw_$transport
  expect hn_$transport.out '^result: ok'
  expect jw_$transport.out "^listed: 1/4 players  Native - .+  127\.0\.0\.1:$PORT$suffix"
  expect jw_$transport.out '^result: ok'
  same_digest jw_$transport.out rom hn_$transport.out game
done

[ $fail = 0 ] && echo PASS
exit $fail
