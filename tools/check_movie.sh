#!/bin/bash
# A movie recorded by one run and played by another: the playing run sees
# the recording's pads every frame and ends on its picture and sound; a
# movie of another game is refused.
# usage: check_movie.sh QXRUN ROM OTHER_ROM FRAMES [qxrun options...]
set -u
qxrun=$1 rom=$2 other=$3 frames=$4
shift 4
for f in "$rom" "$other"; do
  if [ ! -f "$f" ]; then echo "skipped: $f is not here"; exit 77; fi
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
field() { sed -n "s/^$1: //p" <<<"$2"; }

recorded=$("$qxrun" "$rom" --frames "$frames" --movie-record "$dir/run.qmv" "$@") || { echo "$recorded"; exit 1; }
played=$("$qxrun" "$rom" --movie-play "$dir/run.qmv") || { echo "$played"; exit 1; }
printf 'recorded:\n%s\nplayed:\n%s\n' "$recorded" "$played"
fail=0
for f in movie-frames pads-crc frame-crc audio-crc; do
  got=$(field $f "$played") want=$(field $f "$recorded")
  if [ -z "$want" ] || [ "$got" != "$want" ]; then
    echo "MISMATCH: $f: got '$got', want '$want'"
    fail=1
  fi
done
# Refused for being another game's, not for whatever else stops the run.
if out=$("$qxrun" "$other" --movie-play "$dir/run.qmv" 2>&1) ||
  ! grep -q "recorded with another game" <<<"$out"; then
  echo "MISMATCH: the movie was not refused as another game's: $out"
  fail=1
else
  echo "another game: $out"
fi
exit $fail
