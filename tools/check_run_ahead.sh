#!/bin/bash
# Run-ahead through the headless runner: frames run ahead and taken back
# leave the game as it was. A run of FRAMES frames that runs N frames ahead
# after each one must sound as the plain run of FRAMES frames and show the
# picture of the plain run of FRAMES + N frames (the input is held at the
# end, as the prediction holds it).
# usage: check_run_ahead.sh QXRUN ROM FRAMES [qxrun options...]
set -u
qxrun=$1 rom=$2 frames=$3
shift 3
if [ ! -f "$rom" ]; then
  echo "skipped: $rom is not here"
  exit 77
fi
field() { sed -n "s/^$1: //p" <<<"$2"; }
fail=0
check() { # what, got, want
  if [ -z "$3" ] || [ "$2" != "$3" ]; then
    echo "MISMATCH: $1: got '$2', want '$3'"
    fail=1
  fi
}
plain=$("$qxrun" "$rom" --frames "$frames" "$@") || { echo "$plain"; exit 1; }
for n in 1 3; do
  later=$("$qxrun" "$rom" --frames $((frames + n)) "$@") || { echo "$later"; exit 1; }
  ahead=$("$qxrun" "$rom" --frames "$frames" --run-ahead $n "$@") || { echo "$ahead"; exit 1; }
  printf 'run-ahead %d:\n%s\n' $n "$ahead"
  check "sound with $n ahead" "$(field audio-crc "$ahead")" "$(field audio-crc "$plain")"
  check "picture with $n ahead" "$(field frame-crc "$ahead")" "$(field frame-crc "$later")"
done
exit $fail
