#!/bin/bash
# A save state taken during a run and loaded into a new machine: the frames
# after it must look and sound as in a run that never stopped.
# usage: check_state_determinism.sh QXRUN ROM FRAMES SAVE_FRAME [qxrun options...]
# Presses (--press) belong before SAVE_FRAME: the loading run counts its
# frames from 0.
set -u
qxrun=$1 rom=$2 frames=$3 at=$4
shift 4
if [ ! -f "$rom" ]; then
  echo "skipped: $rom is not here"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
field() { sed -n "s/^$1: //p" <<<"$2"; }

straight=$("$qxrun" "$rom" --frames "$frames" "$@") || { echo "$straight"; exit 1; }
saver=$("$qxrun" "$rom" --frames "$frames" --state-save "$at:$dir/run.st0" "$@") || { echo "$saver"; exit 1; }
loaded=$("$qxrun" "$rom" --frames $((frames - at)) --state-load "$dir/run.st0") || { echo "$loaded"; exit 1; }
printf 'straight:\n%s\nsaver:\n%s\nloaded:\n%s\n' "$straight" "$saver" "$loaded"

fail=0
check() { # what, got, want
  if [ -z "$3" ] || [ "$2" != "$3" ]; then
    echo "MISMATCH: $1: got '$2', want '$3'"
    fail=1
  fi
}
check "saver picture" "$(field frame-crc "$saver")" "$(field frame-crc "$straight")"
check "saver sound" "$(field audio-crc "$saver")" "$(field audio-crc "$straight")"
check "loaded picture" "$(field frame-crc "$loaded")" "$(field frame-crc "$straight")"
check "loaded sound" "$(field audio-crc "$loaded")" "$(field audio-crc-after-save "$saver")"
exit $fail
