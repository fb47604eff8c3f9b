#!/bin/bash
# qxrun --snapshot: the still-picture cartridge saved as BMP and PNG; the
# PNG passes pngcheck, ImageMagick reads the same pixels from both files,
# and the picture is not blank.
#   qxrun_snapshot_test.sh QXRUN WRITE_TEST_ROM WORK_FOLDER
set -euo pipefail
qxrun=$1 writer=$2 work=$3
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/need-commands.sh"
need_commands pngcheck cmp od
# ImageMagick's converter under the names Debian gives it, so that another
# program called "convert" earlier on the PATH is never taken for it.
magick=
for name in magick convert-im6.q16 convert-im6; do
  if command -v $name >/dev/null; then magick=$name; break; fi
done
[ -n "$magick" ] || need_commands convert-im6.q16
rm -rf "$work" && mkdir -p "$work" && cd "$work"

"$writer" still still.nes
"$qxrun" still.nes --frames 30 --snapshot shot.bmp > bmp.out
"$qxrun" still.nes --frames 30 --snapshot shot.PNG > png.out
cmp bmp.out png.out  # the same frame both times

size=$(stat -c %s shot.bmp)
[ "$size" = 62518 ] || { echo "FAIL: BMP is $size bytes"; exit 1; }
pngcheck -v shot.PNG
pngcheck -v shot.PNG | grep -q "256 x 240 image, 8-bit palette, non-interlaced" ||
  { echo "FAIL: pngcheck does not see a 256x240 palette image"; exit 1; }

# The raw RGB pixels of each file as ImageMagick reads them.
$magick shot.bmp -depth 8 rgb:bmp.rgb
$magick shot.PNG -depth 8 rgb:png.rgb
[ "$(stat -c %s bmp.rgb)" = $((256 * 240 * 3)) ] || { echo "FAIL: BMP pixels"; exit 1; }
cmp bmp.rgb png.rgb || { echo "FAIL: BMP and PNG pixels differ"; exit 1; }
colours=$(od -An -v -tx1 -w3 bmp.rgb | sort -u | wc -l)
[ "$colours" -ge 4 ] || { echo "FAIL: only $colours colours in the picture"; exit 1; }

# A file that cannot be written is reported.
if "$qxrun" still.nes --frames 1 --snapshot no/such/folder/x.png > /dev/null 2> err.txt; then
  echo "FAIL: an unwritable snapshot was not reported"; exit 1
fi
grep -q "cannot write" err.txt
[ ! -e no ] || { echo "FAIL: something was left behind"; exit 1; }
echo "PASS: $colours colours"
