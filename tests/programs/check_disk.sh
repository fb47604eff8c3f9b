#!/bin/bash
# Runs the disk program on the stand-in BIOS twice in one program folder with
# backups on. The first run loads the side (byte transfers by interrupt,
# block after block), counts timer interrupts and appends a save file; the
# ".dsv" written when the machine is deleted must then hold the 24 changed
# bytes (the new header and data blocks and the file-amount block), and the
# second run, with those changes applied, must load the save file back.
# usage: check_disk.sh QXRUN BIOS IMAGE
set -euo pipefail
qxrun=$1 bios=$2 image=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$bios" "$dir/DISKSYS.ROM"
cp "$image" "$dir/game.fds"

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
