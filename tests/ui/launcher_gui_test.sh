#!/bin/bash
# The launcher in the real program under wine and an X display (run by CTest
# in the win64 build, inside scripts/test-windows.sh):
#  - with "StartupLauncher" set it opens at start-up, scans its folder of
#    generated games and probes them;
#  - clicks on column headers sort (again: the other way), the CRCs as
#    unsigned numbers, and a rescan keeps the chosen order;
#  - a double click on a row opens that game (the main window's title);
#  - the header editor refuses a mapper past 255, changes a header on disk
#    and the row shows it; a file that no longer opens is named in message 4,
#    whose own "%d" (a plug-in text) is shown as written;
#  - hidden, it comes back by its shortcut key and its menu item;
#  - at the end the changed list and the sort column are stored;
#  - a list file that cannot be written is said in a box naming it, and the
#    old file stays.
# Usage: launcher_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe LAUNCHER_DRIVER.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 LDRIVER=$4 WORK=$5
source "$(dirname "${BASH_SOURCE[0]}")/../shell/gui_test_lib.sh"
need_commands python3

ldrv() {
  local out rc
  out=$(bash "$WINE_RUN" "$LDRIVER" "$@" 2>"$WORK/ldriver.err")
  rc=$?
  out=${out//$'\r'/}
  [ -z "$out" ] || printf '%s\n' "$out"
  [ $rc = 0 ] || sed 's/\r//' "$WORK/ldriver.err" >&2
  return $rc
}
# Launcher queries (ui/launcher_dlg_win.h).
Q_ITEMS=0 Q_PROBING=2 Q_SAVED=3
cell() { ldrv cell "$1" "$2"; }  # kind row
# True once the command succeeds, within three seconds: a click or a posted
# command reaches the window after the driver's own messages.
soon() {
  local i
  for ((i = 0; i < 12; i++)); do "$@" && return 0; sleep 0.25; done
  return 1
}
cell_is() { [ "$(cell "$1" "$2")" = "$3" ]; }  # kind row text
click_at() { # x y [clicks]
  timeout 10 xdotool mousemove "$1" "$2" && sleep 0.2 &&
    timeout 10 xdotool click --repeat "${3:-1}" --delay 120 1 && sleep 0.5
}
click_header() { local p; p=$(ldrv point header "$1") && click_at $p; }
click_row() { local p; p=$(ldrv point row "$1") && click_at $p "${2:-1}"; }
row_of() { # file name: its row, or nothing
  local r
  for ((r = 0; r < 6; r++)); do [ "$(cell 0 $r)" = "$1" ] && { echo $r; return 0; }; done
  return 1
}
drv write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
# Message 4 of the plug-in gets a "%d" beside its "%s", as a translation may
# have; the same length keeps the string table in shape.
PLUGIN_COPY=$APP/$(basename "$PLUGIN")
python3 - "$PLUGIN_COPY" <<'PY' || { echo "cannot change message 4 of the plug-in"; exit 1; }
import sys
path = sys.argv[1]
data = open(path, "rb").read()
old = "Cannot open the file: %s".encode("utf-16-le")
new = "Cannot open %s (code %d)".encode("utf-16-le")
assert len(old) == len(new) and data.count(old) == 1
open(path, "wb").write(data.replace(old, new))
PY
# The launcher sits right of the (1x zoom) main window, so clicks reach it.
{
  printf '[General]\r\nStartupLauncher=1\r\nScreenZoom=0\r\n'
  printf '[Launcher]\r\nFolder00=%s\\\r\n' "$(winpath "$ROMS")"
  printf 'FolderUse=%s\r\n' "$(struct_hex 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0)"
  printf 'WindowPos=%s\r\n' "$(rect_hex 420 40 1010 520)"
} >"$APP/Quenatrix.ini"

start_program || exit 1

# ---- start-up, scan and probe ------------------------------------------------------------
check "the launcher opens at start-up" ldrv wait-launcher 15000
check "the background probe ends" ldrv wait-lquery $Q_PROBING 0 20000
items=$(ldrv lquery $Q_ITEMS)
[ "$items" = 6 ] && ok "six files listed" || fail "$items files listed, not 6"
[ "$(cell 0 0)" = dirty.nes ] && ok "sorted by name at first" || fail "first row: $(cell 0 0)"
[ "$(cell 2 0)" = 0 ] && ok "a probed row shows its mapper" || fail "mapper cell: $(cell 2 0)"

# ---- sorting by the column headers ---------------------------------------------------------
click_header 0
soon cell_is 0 0 timer.nes && ok "the name column clicked again sorts descending" ||
  fail "first row after the second name click: $(cell 0 0)"
click_header 2
soon cell_is 0 5 text.nes && [ "$(cell 2 5)" = Unknown ] &&
  ok "the mapper column sorts ascending, the unknown file last" ||
  fail "last row by mapper: $(cell 0 5) $(cell 2 5)"
# A rescan lists the files unprobed; once probed they come back in the
# chosen order, not in file-name order.
ldrv lcommand 40963
check "the probe after a rescan ends" ldrv wait-lquery $Q_PROBING 0 20000
soon cell_is 0 5 text.nes && [ "$(cell 2 5)" = Unknown ] &&
  ok "after a rescan the rows keep the mapper order" ||
  fail "last row by mapper after a rescan: $(cell 0 5) $(cell 2 5)"
# The CRC cells in hexadecimal: ascending means in the order of their text.
crcs_ascend() {
  local r previous="" now
  for ((r = 0; r < 6; r++)); do
    now=$(cell 5 $r)
    [[ "$now" =~ ^[0-9A-F]{8}$ ]] || return 1
    [[ -z "$previous" || ! "$now" < "$previous" ]] || return 1
    previous=$now
  done
}
click_header 5
soon crcs_ascend && ok "the CRC column sorts as unsigned numbers" ||
  fail "CRC cells by CRC: $(for r in 0 1 2 3 4 5; do cell 5 $r; done | xargs)"
click_header 2

# ---- a double click opens the game ----------------------------------------------------------
row=$(row_of timer.nes) || fail "timer.nes is not listed"
click_row "${row:-0}" 2
expect_title "$TITLE - timer" "a double click opens the game"

# ---- the header editor ------------------------------------------------------------------------
row=$(row_of still.nes) || fail "still.nes is not listed"
click_row "${row:-0}"
before=$(od -An -tx1 -j6 -N2 "$ROMS/still.nes" | tr -d ' ')
ldrv lcommand 40962
# A mapper past 255, or text that is no number, is refused and the editor stays.
for mapper in 256 abc; do
  ldrv header-edit "$mapper" 1 0 0 0 0
  if drv answer ERROR 1; then ok "mapper \"$mapper\" is refused with a message"; else
    fail "mapper \"$mapper\" was not refused"; fi
done
[ "$(od -An -tx1 -j6 -N2 "$ROMS/still.nes" | tr -d ' ')" = "$before" ] &&
  ok "the refused numbers leave the file alone" || fail "a refused number changed the header"
ldrv header-edit 4 1 0 0 0 0
if drv answer "" 6; then ok "the rewrite is asked"; else fail "no question before the rewrite"; fi
# The file is written once the question has gone: wait for the row.
for ((i = 0; i < 20; i++)); do
  row=$(row_of still.nes)
  [ "$(cell 2 "${row:-0}")" = 4 ] && break
  sleep 0.25
done
[ "$(cell 2 "${row:-0}")" = 4 ] && ok "the row shows the new mapper" ||
  fail "mapper cell after the rewrite: $(cell 2 "${row:-0}")"
after=$(od -An -tx1 -j6 -N2 "$ROMS/still.nes" | tr -d ' ')
[ "$after" = 4100 ] && ok "the header on disk holds mapper 4, vertical ($before -> $after)" ||
  fail "header bytes 6-7: $before -> $after"
[ "$(ldrv lquery $Q_SAVED)" = 0 ] && ok "the list must be written again" || fail "list still marked saved"
# The file goes away while the rewrite is asked: the box names it in message 4,
# the plug-in's "%d" as it stands (taken as a format it would print a number).
ldrv lcommand 40962
ldrv header-edit 1 1 0 0 0 0
if drv dialog "" 10000 >/dev/null; then
  mv "$ROMS/still.nes" "$WORK/still.nes"
  drv answer "" 6
  path=$(winpath "$ROMS/still.nes")
  want="Cannot open $path (code %d)"
  if text=$(drv dialog ERROR 10000); then
    # A path too long for one line of the box is shortened in its middle.
    [[ "$text" = "$want" || ( ${#path} -gt 100 && "$text" == "Cannot open Z:"*"\\roms\\still.nes (code %d)" ) ]] && ok "a file that does not open is named, the message's \"%d\" kept" ||
      fail "the box says \"$text\", not \"$want\""
    drv answer ERROR 1 || fail "the error box did not close"
  else
    fail "no error box when the file does not open"
  fi
  mv "$WORK/still.nes" "$ROMS/still.nes"
else
  fail "no question before the second rewrite"
fi

# ---- the column dialog ------------------------------------------------------------------------
ldrv lcommand 40961
check "the column dialog hides the folder column" ldrv columns-hide 1
no_header_14() { ! ldrv point header 14 >/dev/null 2>&1; }
if soon no_header_14 && [ "$(cell 1 0)" = "" ] && [ "$(cell 2 0)" != "" ]; then
  ok "the list shows fourteen columns without the folder"
else
  fail "the folder column is still shown: \"$(cell 1 0)\""
fi

# ---- hidden, then back by key and by menu ----------------------------------------------------------
ldrv lcommand 2
check "Hide hides the launcher" ldrv hidden
hold_key ctrl+l
check "Ctrl+L shows it again" ldrv wait-launcher 5000
[ "$(ldrv lquery $Q_ITEMS)" = 6 ] && ok "with the same list" || fail "the list changed"
ldrv lcommand 2
drv command 32784
check "File > Launcher shows it again" ldrv wait-launcher 5000
ldrv lcommand 2

stop_program
grep -q '^still.nes;.*;4;' "$APP/launcher.lst" && ok "the changed list is written at the end" ||
  fail "launcher.lst: $(head -c 300 "$APP/launcher.lst" 2>&1)"
grep -q '^SortType=2' "$APP/Quenatrix.ini" && ok "the sort column is stored" ||
  fail "SortType not stored"
grep -q "^ColumnView=$(struct_hex 1 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1)" "$APP/Quenatrix.ini" &&
  ok "the hidden column is stored" || fail "ColumnView: $(grep ColumnView "$APP/Quenatrix.ini")"

# ---- a list that cannot be written -----------------------------------------------------------
# Folders hold every name the list could be written under first (".tmp",
# ".tmp1" ... ".tmp99"): switching lists cannot write it.
cp "$APP/launcher.lst" "$WORK/launcher.before"
mkdir -p "$APP/launcher.lst.tmp" "$APP/launcher.lst.tmp"{1..99}
start_program || exit 1
check "the launcher opens again" ldrv wait-launcher 15000
ldrv lcommand 40977   # List 1
expect_write_failure launcher.lst "a list that cannot be written is said, naming it"
cmp -s "$APP/launcher.lst" "$WORK/launcher.before" && ok "the old list file stays" ||
  fail "the list file changed"
check "the launcher stays" ldrv wait-launcher 2000
rmdir "$APP/launcher.lst.tmp" "$APP/launcher.lst.tmp"{1..99}
stop_program
finish
