#!/bin/bash
# qxrun's command line: every bad option or value is refused with exit
# status 2 and a line that names it, before any frame runs; a state save
# the run never reaches is an error, not a quiet success.
#   qxrun_options_test.sh QXRUN WRITE_TEST_ROM WORK_FOLDER
set -uo pipefail
qxrun=$1 writer=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
"$writer" still still.nes || exit 1
fail=0

# Rows: the expected words on stderr | the arguments after the ROM.
while IFS='|' read -r want args; do
  [ -n "$want" ] || continue
  # shellcheck disable=SC2086
  err=$("$qxrun" still.nes $args 2>&1 >/dev/null)
  status=$?
  if [ $status != 2 ] || ! grep -qF -- "$want" <<<"$err"; then
    echo "FAIL: qxrun still.nes $args: status $status, wanted '$want' in: $err"
    fail=1
  fi
done <<'ROWS'
bad argument: --frames x|--frames x
bad argument: --frames -3|--frames -3
bad argument: --frames|--frames
bad argument: --run-ahead 61|--run-ahead 61
bad argument: --chips vrc6,,fds|--chips vrc6,,fds
bad argument: --chips sid|--chips sid
bad argument: --press 5|--press 5
bad argument: --press 5:X|--press 5:X
bad argument: --state-save 5:|--state-save 5:
bad argument: --state-save x:s.st0|--state-save x:s.st0
bad argument: --colour|--colour
bad argument: other.nes|other.nes
go only without --test|--test --state-load s.st0
go only without --test|--bench --movie-record m.qmv
go only without --test|--test --state-save 3:s.st0
no state saved: the run ended after 10 frames|--frames 10 --state-save 11:s.st0
ROWS
[ ! -e s.st0 ] && [ ! -e m.qmv ] || { echo "FAIL: a refused run left a file"; fail=1; }

err=$("$qxrun" 2>&1 >/dev/null)
grep -q "no ROM named" <<<"$err" || { echo "FAIL: no ROM: $err"; fail=1; }
# The last frame of the run is still a frame a state can be saved at.
"$qxrun" still.nes --frames 10 --state-save 10:s.st0 >/dev/null && [ -s s.st0 ] ||
  { echo "FAIL: a state at the run's last frame"; fail=1; }
[ $fail = 0 ] && echo PASS
exit $fail
