#!/bin/bash
# Fails when a Windows binary imports a DLL that a plain Windows machine does
# not have (zlib, minizip or the mingw runtime): everything must be linked
# statically. Usage: check-imports.sh OBJDUMP BINDIR
set -u
OBJDUMP=$1
BINDIR=$2
status=0
count=0
shopt -s nullglob nocaseglob
for f in "$BINDIR"/*.exe "$BINDIR"/*.dll "$BINDIR"/*.qlp; do
  count=$((count + 1))
  bad=$("$OBJDUMP" -p "$f" | sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' |
        grep -iE '^(zlib|libz|libminizip|minizip|libstdc\+\+|libgcc|libwinpthread|libssp|libgomp)' || true)
  if [ -n "$bad" ]; then
    echo "$(basename "$f") imports: $(echo $bad)"
    status=1
  fi
done
if [ $count = 0 ]; then
  echo "no Windows binaries in $BINDIR yet: nothing to check"
  exit 0
fi
[ $status = 0 ] && echo "$count Windows binaries import no zlib, minizip or mingw runtime DLL"
exit $status
