#!/bin/bash
# The chat bridge's Windows test against the stand-in server: starts the
# native stand-in on 127.0.0.1 (any port, the test's token) and runs the
# server cases of the test program under wine.
# Usage: bridge_standin_test.sh STANDIN TEST_EXE WORKDIR
STANDIN=$1
EXE=$2
WORK=$3
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [ ! -x "$STANDIN" ]; then
  echo "the stand-in server is not built ($STANDIN): build the native configuration first"
  exit 77
fi
mkdir -p "$WORK" && cd "$WORK" || exit 1
coproc SERVER { exec "$STANDIN" --port 0 --token t0ken-s3cret; }
trap 'kill "$SERVER_PID" 2>/dev/null' EXIT
read -r word port <&"${SERVER[0]}"
if [ "$word" != port ] || [ -z "$port" ]; then
  echo "the stand-in server did not start"
  exit 1
fi
QX_MB_PORT=$port "$ROOT/scripts/wine-run.sh" "$EXE" --gtest_filter='StandIn.*'
