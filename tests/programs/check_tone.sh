#!/bin/bash
# Plays a sound test program through qxrun's stand-in board with the given
# chips (or, with CHIPS "board", on the board its header names) and checks
# the rendered sound: its strongest frequency lies within
# 0.5% of the expected one. The spectrum is sox's, of the sound resampled to
# 4000 Hz (bins of about 1 Hz), summed over the run. With the chip list empty
# the same program must stay silent.
# usage: check_tone.sh QXRUN ROM CHIPS HZ
set -euo pipefail
qxrun=$1 rom=$2 chips=$3 hz=$4
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/need-commands.sh"
need_commands sox mktemp
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

stand_in=(--chips "$chips")
[ "$chips" != board ] || stand_in=()
"$qxrun" "$rom" --frames 150 "${stand_in[@]}" --wav "$dir/tone.wav" >/dev/null
peak=$(sox "$dir/tone.wav" -n trim 0.2 rate 4000 stat -freq 2>&1 | awk '
  NF == 2 && $1 ~ /^[0-9.]+$/ { p[$1] += $2 }
  END { for (f in p) if (best == "" || p[f] > p[best]) best = f; print best }')
echo "$chips: strongest frequency $peak Hz, expected $hz Hz"
awk -v p="$peak" -v h="$hz" 'BEGIN { exit (p > h * 0.995 && p < h * 1.005) ? 0 : 1 }' || {
  echo "MISMATCH"; exit 1; }

# Without the chip the program makes no sound.
"$qxrun" "$rom" --frames 30 --chips "" --wav "$dir/quiet.wav" >/dev/null
level=$(sox "$dir/quiet.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
echo "without $chips: maximum amplitude $level"
awk -v l="$level" 'BEGIN { exit (l < 0.001) ? 0 : 1 }' || { echo "NOT SILENT"; exit 1; }
