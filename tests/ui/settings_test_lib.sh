# Shared by the settings dialogs' GUI tests (sourced after gui_test_lib.sh):
# dialog controls, ini values and menu captions compared with what they
# should be.

# The value of KEY in [SECTION] of an ini file ("" when absent).
ini_value() { # file section key
  [ -f "$1" ] || return 0
  tr -d '\r' <"$1" | awk -v s="$2" -v k="$3" '
    /^\[/ { inside = tolower($0) == tolower("[" s "]"); next }
    inside { i = index($0, "="); if (i && tolower(substr($0, 1, i - 1)) == tolower(k)) { print substr($0, i + 1); exit } }'
}
expect_ini() { # file section key value what
  local got
  got=$(ini_value "$1" "$2" "$3")
  [ "$got" = "$4" ] && ok "$5: $3=$got" || fail "$5: $3 is \"$got\", not \"$4\""
}
expect_control() { # caption id value what
  local got
  got=$(drv dlg-get "$1" "$2")
  [ "$got" = "$3" ] && ok "$4: \"$got\"" || fail "$4: control $2 is \"$got\", not \"$3\""
}
expect_menu_caption() { # id caption what
  local got
  got=$(drv menu-caption "$1")
  [ "$got" = "$2" ] && ok "$3: \"$got\"" || fail "$3: \"$got\", not \"$2\""
}
# 16-bit word N (little-endian) of a struct value as the ini stores it
# (hex bytes and a checksum byte), in decimal.
struct_word() { # hex n
  local hex=${1:$(($2 * 4)):4}
  [ ${#hex} = 4 ] || { echo ""; return; }
  echo $((16#${hex:2:2}${hex:0:2}))
}
# The X window of a dialog, focused for the real keyboard.
focus_dialog() { # caption
  local wid
  wid=$(timeout 10 xdotool search --name "^$1\$" | head -1)
  [ -n "$wid" ] || return 1
  timeout 10 xdotool windowfocus --sync "$wid" && sleep 0.3
}
# A key held in a dialog long enough for its 50 ms capture timer.
dialog_key() { # caption key
  focus_dialog "$1" || { fail "the dialog \"$1\" cannot take the focus"; return 1; }
  timeout 10 xdotool keydown "$2"; sleep 0.4; timeout 10 xdotool keyup "$2"; sleep 0.2
}
