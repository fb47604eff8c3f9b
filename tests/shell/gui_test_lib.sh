# Shared by the GUI test scripts of the shell (sourced): the work folder with
# a copy of the program and its plug-in, the driver, starting and stopping the
# program, results, screenshots and the real keyboard and menu.
# Needs PROGRAM, PLUGIN, DRIVER and WORK set by the script.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WINE_RUN=$ROOT/scripts/wine-run.sh
TITLE="Quenatrix-T 0.97.1a"

if [ -z "${DISPLAY:-}" ]; then echo "SKIP: no X display"; exit 77; fi
source "$ROOT/scripts/need-commands.sh"
need_commands xdotool xwd convert timeout realpath od cmp stat md5sum xargs

rm -rf "$WORK"
APP=$WORK/app ROMS=$WORK/roms
mkdir -p "$APP" "$ROMS"
cp "$PROGRAM" "$PLUGIN" "$APP/"
EXE=$APP/$(basename "$PROGRAM")

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }
check() { # what command...: ok when the command succeeds
  local what=$1; shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}
finish() {
  if [ $failures = 0 ]; then echo "all checks passed"; exit 0; fi
  echo "$failures checks failed"
  exit 1
}

# A value of Windows' struct format: the bytes in hexadecimal, then their sum.
struct_hex() {
  local hex="" sum=0 b
  for b in "$@"; do hex+=$(printf '%02X' "$b"); sum=$(((sum + b) % 256)); done
  printf '%s%02X' "$hex" "$sum"
}
rect_hex() { # left top right bottom
  local v bytes=()
  for v in "$@"; do bytes+=($((v & 255)) $((v >> 8 & 255)) 0 0); done
  struct_hex "${bytes[@]}"
}

# Two programs at once (the netplay tests): the second runs from a folder of
# its own, APP2; each driver command goes to the side named.
APP2=$WORK/app2
second_program_folder() { mkdir -p "$APP2" && cp "$PROGRAM" "$PLUGIN" "$APP2/"; }
on_host() { QX_DRIVER_EXE=$(winpath "$EXE") drv "$@"; }
on_guest() { QX_DRIVER_EXE=$(winpath "$APP2/$(basename "$EXE")") drv "$@"; }
# Waits until the control of that side's dialog reads the text (10 s).
wait_text() { # host|guest caption id text
  local i
  for ((i = 0; i < 50; i++)); do
    [ "$(on_$1 dlg-get "$2" "$3")" = "$4" ] && return 0
    sleep 0.2
  done
  return 1
}
# Waits until the side's state value N is at least the value.
wait_at_least() { # host|guest N value seconds
  local i v
  for ((i = 0; i < $4 * 5; i++)); do
    v=$(on_$1 query "$2")
    [ -n "$v" ] && [ "$v" -ge "$3" ] && return 0
    sleep 0.2
  done
  return 1
}

# The path as the program sees it (wine's Z: drive is the Linux root).
winpath() { local a; a=$(realpath -m "$1"); echo "Z:${a//\//\\}"; }

# True for the driver commands that print a line whenever they succeed.
drv_answers() {
  case $1 in
    title | program | client | query | menu-state | menu-caption | screen-text | ram-crc | \
      screen | pixel | palette | dialog | compare | dlg-get | dlg-style | dlg-length | \
      dlg-rect | dlg-count | dlg-cell | dlg-enabled) return 0 ;;
  esac
  return 1
}
# One driver command; its output without carriage returns. The driver says
# why it fails; a driver process that ends without a word (killed, or wine
# could not start it) and an answer that never came are named here, with the
# exit code, so that a check never meets an empty answer without a reason.
drv() {
  local out rc
  # The exit code rides behind the output: an empty answer ("") stays apart
  # from an answer that is an empty line.
  out=$(bash "$WINE_RUN" "$DRIVER" "$@" 2>"$WORK/driver.err"; echo "#$?")
  rc=${out##*#}
  out=${out%#*}
  out=${out//$'\r'/}
  if [ "$rc" = 0 ] && [ -z "$out" ] && drv_answers "$1"; then
    echo "driver: \"$*\" ended with exit code 0 and no answer" >&2
    return 1
  fi
  while [[ "$out" == *$'\n' ]]; do out=${out%$'\n'}; done
  [ -z "$out" ] || printf '%s\n' "$out"
  if [ "$rc" != 0 ]; then
    if [ -s "$WORK/driver.err" ]; then
      sed 's/\r//' "$WORK/driver.err" >&2
    elif [ -z "$out" ]; then
      echo "driver: \"$*\" ended with exit code $rc and no message" >&2
    fi
  fi
  return "$rc"
}
query() { drv query "$1"; }

PROGRAM_PID=
start_program() {
  (cd "$APP" && exec bash "$WINE_RUN" "$EXE" "$@") >>"$WORK/program.log" 2>&1 &
  PROGRAM_PID=$!
  drv find 30000 || { fail "the main window did not appear"; return 1; }
}
wait_pid() { # pid seconds
  local i
  for ((i = 0; i < $2 * 10; i++)); do kill -0 "$1" 2>/dev/null || { wait "$1" 2>/dev/null; return 0; }; sleep 0.1; done
  return 1
}
stop_program() {
  [ -n "$PROGRAM_PID" ] || return 0
  drv close-dialogs >/dev/null
  drv close >/dev/null
  if ! wait_pid "$PROGRAM_PID" 30; then
    fail "the program did not end on WM_CLOSE"
    kill "$PROGRAM_PID" 2>/dev/null
  fi
  PROGRAM_PID=
}
EXTRA_PIDS=
cleanup() {
  drv close-dialogs >/dev/null 2>&1
  for pid in $PROGRAM_PID $EXTRA_PIDS; do kill "$pid" 2>/dev/null; done
}
trap cleanup EXIT

expect_title() { # title what
  if drv wait-title "$1" 15000; then ok "$2"; else fail "$2: title is \"$(drv title)\""; fi
}

screenshot() { timeout 20 xwd -root -silent | convert xwd:- "ppm:$1"; }
# A picture of the visible window of that caption, kept as $REVIEW/NAME.png
# for a person to look at.
review_shot() { # caption name
  local wid
  wid=$(timeout 10 xdotool search --onlyvisible --name "^$1\$" | head -1)
  if [ -n "$wid" ] && timeout 20 xwd -id "$wid" -silent | convert xwd:- "png:$REVIEW/$2.png"; then
    ok "picture of \"$1\" kept as review/$2.png"
  else
    fail "no picture of \"$1\""
  fi
}
center_color() { # shot
  local x y w h
  read -r x y w h <<<"$(drv client)"
  drv pixel "$(winpath "$1")" $((x + w / 2)) $((y + h / 2))
}
# The colour at the centre of the picture now.
center_now() { # name
  screenshot "$WORK/$1.ppm"
  center_color "$WORK/$1.ppm"
}
# True when the centre of the picture shows the colour within three seconds.
shows() { # colour name
  local i
  for ((i = 0; i < 12; i++)); do
    [ "$(center_now "$2")" = "$1" ] && return 0
    sleep 0.25
  done
  return 1
}

# The X window of the program's main window, focused for the real keyboard.
focus_main() {
  local wid
  wid=$(timeout 10 xdotool search --name "^$(drv title)\$" | head -1)
  [ -n "$wid" ] || return 1
  timeout 10 xdotool windowfocus --sync "$wid" && sleep 0.5
}
# A real click at a point of the screen, once the pointer is there.
# xdotool's "mousemove --sync" never returns for a move to where the pointer
# already is (left there by an earlier click, or an earlier test), so that
# move is skipped.
click_at() { # x y [options of "xdotool click", e.g. --repeat 2]
  local X= Y= SCREEN= WINDOW=
  eval "$(timeout 10 xdotool getmouselocation --shell)"
  if [ "$X" != "$1" ] || [ "$Y" != "$2" ]; then
    timeout 10 xdotool mousemove --sync "$1" "$2" || return 1
  fi
  shift 2
  timeout 10 xdotool click "$@" 1
}
# Keys pressed one after another in the focused main window, as a player
# walks the menu with its mnemonics (alt+e, then p: Emulation > Pause).
keys() {
  focus_main || { fail "the main window cannot take the focus"; return 1; }
  local k
  for k in "$@"; do timeout 10 xdotool key "$k"; sleep 0.4; done
}
# A key held across several polls of the game and the shortcut keys.
hold_key() { # key [seconds]
  focus_main || { fail "the main window cannot take the focus"; return 1; }
  timeout 10 xdotool keydown "$1"; sleep "${2:-0.3}"; timeout 10 xdotool keyup "$1"
}

# Answers the file dialog of that title with the file (what: the item).
choose_file() { # title file what
  if drv choose-file "$1" "$(winpath "$2")"; then
    ok "$3 asks for a file"
  else
    fail "$3 showed no file dialog"
  fi
}
# True once the file is there, within 5 s.
wait_file() {
  local i
  for ((i = 0; i < 20; i++)); do [ -s "$1" ] && return 0; sleep 0.25; done
  return 1
}

# Waits for the "ERROR" box that says a file cannot be written and names it,
# then closes it.
expect_write_failure() { # file-name what [ms]
  local text
  if text=$(drv dialog ERROR "${3:-5000}"); then
    [[ "$text" == *"Cannot write the file."*"$1"* ]] && ok "$2" || fail "$2: the box says \"$text\""
    drv answer ERROR 1 || fail "$2: the box did not close"
  else
    fail "$2: no box"
  fi
}

# The timer cartridge (TimerRom): its first screen shows palette colour
# 0x21 for 4 s after a reset, then a new colour every frame.
TIMER_FIRST=
timer_first_color() {
  [ -n "$TIMER_FIRST" ] || TIMER_FIRST=$(drv palette 33)
  echo "$TIMER_FIRST"
}
# True when the picture changes within about two seconds. Each shot of the
# running timer cartridge agrees with the one before by chance about once in
# ten, so six shots that all agree mean a still picture, not bad luck.
picture_moves() {
  local i first now
  first=$(center_now move0)
  for ((i = 1; i < 6; i++)); do
    sleep 0.3
    now=$(center_now move$i)
    [ "$now" != "$first" ] && return 0
  done
  return 1
}
# True when the first screen shows now.
first_screen() { [ "$(center_now first)" = "$(timer_first_color)" ]; }
# Waits until the first screen is over.
wait_running() {
  local i first
  first=$(timer_first_color)
  for ((i = 0; i < 40; i++)); do
    [ "$(center_now wait)" != "$first" ] && return 0
    sleep 0.25
  done
  return 1
}

# The height in pixels of what the timer cartridge's first screen shows
# besides its backdrop (1 when nothing): the one line of a message, or the
# wrapped lines of chat; 0 when the picture is not the first screen. The
# outermost columns are left out: the window's edge may show there.
text_height() { # name
  local x y w h backdrop hgt
  screenshot "$WORK/$1.ppm"
  read -r x y w h <<<"$(drv client)"
  backdrop=$(timer_first_color | tr ' ' ',')
  hgt=$(convert "$WORK/$1.ppm" -crop "$((w - 16))x${h}+$((x + 8))+${y}" +repage \
    -bordercolor "rgb($backdrop)" -border 1 -trim +repage -format '%h' info: 2>/dev/null)
  [ -n "$hgt" ] && [ "$hgt" -lt "$h" ] && echo "$hgt" || echo 0
}
# The tallest text seen within about two seconds.
tallest_text() { # name
  local i hgt most=0
  for ((i = 0; i < 8; i++)); do
    hgt=$(text_height "$1$i")
    [ "$hgt" -gt "$most" ] && most=$hgt
    sleep 0.25
  done
  echo "$most"
}
