#!/bin/bash
# The Windows half of scripts/test.sh, run inside a private X display: makes
# the wine prefix, keeps one wine server alive for the whole run and runs the
# CTest tests of build/win64 (and the import check of build/win32).
# Usage: test-windows.sh LOGDIR   (QX_CTEST_ARGS: extra CTest arguments for
# the win64 run, e.g. "-R Open" while working on one area)
set -u
LOGDIR=$1
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
cd "$QX_ROOT"
source scripts/need-commands.sh
need_commands ctest flock "$QX_WINE" "$QX_WINESERVER"
JOBS=${JOBS:-$(nproc)}

qx_wine_prefix
# A persistent server, started detached and warmed up before CTest: a wine
# helper holding a CTest pipe would make the first test hang to its timeout.
qx_detached "$QX_WINESERVER" -p
qx_detached "$QX_WINE" wineboot
stop_server() {
  "$QX_WINESERVER" -k >/dev/null 2>&1
  "$QX_WINESERVER" -w >/dev/null 2>&1
}
trap stop_server EXIT

rc=0
# The GUI tests drive real windows through wine, and a busy machine can stall
# wine past a check's wait: a failed test runs once more (its first failure
# stays in the log); one that fails twice fails the run.
# shellcheck disable=SC2086
ctest --test-dir build/win64 --output-on-failure --no-tests=ignore -j "$JOBS" \
  --repeat until-pass:2 ${QX_CTEST_ARGS:-} \
  2>&1 | tee "$LOGDIR/win64.log" || true
[ "${PIPESTATUS[0]}" = 0 ] || rc=1
ctest --test-dir build/win32 --output-on-failure --no-tests=ignore -L imports \
  2>&1 | tee "$LOGDIR/win32.log" || true
[ "${PIPESTATUS[0]}" = 0 ] || rc=1
exit $rc
