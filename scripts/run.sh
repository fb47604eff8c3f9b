#!/bin/bash
# Builds the Windows program, then starts the program under wine64 on the current X
# display, opening FILE when one is given.
# Usage: scripts/run.sh [FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
arg=()
if [ $# -gt 0 ]; then
  if [ -e "$1" ]; then
    # The program sees wine's Z: drive, which maps the Linux root.
    abs=$(realpath "$1")
    arg=("Z:${abs//\//\\}")
  else
    arg=("$1")
  fi
fi

bash scripts/setup.sh
bash scripts/build.sh win64

exe=$ROOT/build/win64/bin/Quenatrix.exe
if [ ! -f "$exe" ]; then
  echo "run.sh: the program (build/win64/bin/Quenatrix.exe) is not built yet; nothing to run."
  exit 0
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: the program needs an X display; DISPLAY is not set." >&2
  echo "        Run it from a desktop session, or: xvfb-run -a scripts/run.sh $*" >&2
  exit 2
fi
# A prefix of its own: the test prefix is tuned for a display without a
# window manager.
export WINEPREFIX=$ROOT/build/wineprefix-run QX_WINE_UNMANAGED=0
# A desktop's look: besides wine's own fonts, the Liberation fonts stand in
# for Arial, Times New Roman and Courier New.
export QX_WINE_FONT_DIRS="/usr/share/fonts/truetype/dejavu /usr/share/fonts/truetype/liberation /usr/share/wine/fonts"
cd "$(dirname "$exe")"
exec bash "$ROOT/scripts/wine-run.sh" "$exe" "${arg[@]}"
