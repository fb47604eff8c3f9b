#!/bin/bash
# One row of the test-ROM manifest: runs the ROM through qxrun's result
# protocol and compares the first result line with the expected one.
# usage: check_testrom.sh QXRUN SHARED_DIR ROM EXPECTED FRAMES
qxrun=$1 shared=$2 rom=$3 expected=$4 frames=$5
if [ ! -f "$shared/testroms/nes-test-roms/$rom" ]; then
  echo "skipped: $shared/testroms/nes-test-roms/$rom is not here"
  exit 77
fi
out=$("$qxrun" "$shared/testroms/nes-test-roms/$rom" --test --frames "$frames" 2>&1)
got=$(head -1 <<<"$out")
echo "$out"
if [ "$got" != "result: $expected" ]; then
  echo "MISMATCH: expected 'result: $expected', got '$got'"
  exit 1
fi
