# Shared by the GUI test scripts of the tools (sourced after
# tests/shell/gui_test_lib.sh): the tool driver and checks of values.
# Needs TOOLS set by the script.

# One tool-driver command, run as the shell's driver commands are.
tool() { DRIVER=$TOOLS drv "$@"; }
# what want command...: ok when the command prints want
same() {
  local what=$1 want=$2 got
  shift 2
  got=$("$@")
  if [ "$got" = "$want" ]; then ok "$what"; else fail "$what: \"$got\", not \"$want\""; fi
}
# True when the bus reads the value at the address within three seconds.
wait_value() { # address value
  local i got
  for ((i = 0; i < 12; i++)); do
    got=$(tool read-bus "$1")
    [ -n "$got" ] && [ "$got" -eq $(($2)) ] && return 0
    sleep 0.25
  done
  echo "the bus reads ${got:-nothing} at $1, not $(($2))" >&2
  return 1
}
# Without a window manager only a click makes a window the active one: a
# click into a corner of a tool window's client area (where its dialogs have
# no control), or into the middle of the game's picture.
click_window() { # title
  local x y w h
  read -r x y w h <<<"$(tool client "$1")"
  [ -n "$h" ] || return 1
  timeout 10 xdotool mousemove $((x + 2)) $((y + h - 2)) click 1
  sleep 0.3
}
click_main() {
  local x y w h
  read -r x y w h <<<"$(drv client)"
  timeout 10 xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  sleep 0.3
}
