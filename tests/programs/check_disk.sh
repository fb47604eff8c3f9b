#!/bin/bash
# Runs the disk program on the stand-in BIOS twice in one program folder with
# backups on. The first run loads the side (byte transfers by interrupt,
# block after block), counts timer interrupts and appends a save file; the
# ".dsv" written when the machine is deleted must then hold the 24 changed
# bytes (the new header and data blocks and the file-amount block), and the
# second run, with those changes applied, must load the save file back.
# Then save states: a run that saves one at frame 8 (the timer counting) or
# 17 (the drive walking to the end of the side) and a run that loads it into
# a new machine must both leave the same ".dsv" as a run that never stopped.
# usage: check_disk.sh QXRUN BIOS IMAGE
set -euo pipefail
qxrun=$1 bios=$2 image=$3
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/need-commands.sh"
need_commands od cmp mktemp
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# A program folder with the BIOS and a fresh copy of the disk.
folder() {
  mkdir -p "$1"
  cp "$bios" "$1/DISKSYS.ROM"
  cp "$image" "$1/game.fds"
}
folder "$dir"

run() {
  local out
  out=$("$qxrun" "$dir/game.fds" --test --frames 600 --program-folder "$dir" --backups) || {
    echo "$out"; echo "FAILED: run $1"; exit 1; }
  echo "$out"
  grep -qx "$2" <<<"$out" || { echo "MISSING: $2"; exit 1; }
}

run 1 "disk: files loaded, timer counted, save file written"
dsv=$dir/game.dsv
[ -f "$dsv" ] || { echo "no $dsv"; ls -R "$dir"; exit 1; }
magic=$(head -c 12 "$dsv")
version=$(od -An -tx2 -j12 -N2 "$dsv" | tr -d ' ')
records=$(od -An -tu4 -j24 -N4 "$dsv" | tr -d ' ')
size=$(stat -c %s "$dsv")
echo "dsv: $magic, version $version, $records records, $size bytes"
[ "$magic" = "Quenatrix DI" ] && [ "$version" = 0210 ] && [ "$records" = 24 ] &&
  [ "$size" = $((28 + 4 * 24)) ] || { echo "BAD DSV"; exit 1; }

run 2 "disk: files loaded, timer counted, save file read back"

frames() { # folder, frames, options...
  local f=$1 n=$2
  shift 2
  "$qxrun" "$f/game.fds" --frames "$n" --program-folder "$f" --backups "$@" >/dev/null
}
folder "$dir/straight"
frames "$dir/straight" 60
for at in 8 17; do
  folder "$dir/saver$at"
  folder "$dir/loaded$at"
  frames "$dir/saver$at" 60 --state-save "$at:$dir/run$at.st0"
  frames "$dir/loaded$at" $((60 - at)) --state-load "$dir/run$at.st0"
  for run in saver loaded; do
    cmp "$dir/straight/game.dsv" "$dir/$run$at/game.dsv" || {
      echo "MISMATCH: the .dsv of the $run run (state at frame $at)"; exit 1; }
  done
  echo "state at frame $at: the same .dsv after saving and after loading"
done
