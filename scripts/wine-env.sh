# Sourced by the wine scripts: the private, quiet and fast wine set-up used
# for every Windows run. Honours a WINEPREFIX that is already set (helpers may
# use prefixes of their own); defaults to build/wineprefix.
QX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QX_WINE=/usr/lib/wine/wine64
QX_WINESERVER=/usr/lib/wine/wineserver64
export WINEPREFIX=${WINEPREFIX:-$QX_ROOT/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINESERVER=$QX_WINESERVER
export WINELOADER=$QX_WINE
# Configuration files live beside the prefix, never inside the user's home.
QX_WINE_CONF=${WINEPREFIX%/}.conf
# Only DejaVu and wine's own fonts: loading the ~1600 system fonts costs
# seconds in every GUI process. Wine's own (Tahoma, MS Sans Serif, Marlett,
# from Debian's fonts-wine) it finds by itself; scripts/run.sh adds the
# Liberation fonts for Arial, Times New Roman and Courier New.
export FONTCONFIG_FILE=$QX_WINE_CONF/fonts.conf
QX_WINE_FONT_DIRS=${QX_WINE_FONT_DIRS:-/usr/share/fonts/truetype/dejavu /usr/share/wine/fonts}
# A null ALSA sink so that sound output works without a sound card.
export ALSA_CONFIG_PATH=$QX_WINE_CONF/asound.conf

qx_wine_conf() {
  local dirs="" d
  for d in $QX_WINE_FONT_DIRS; do dirs+="  <dir>$d</dir>"$'\n'; done
  local conf
  conf=$(printf '%s\n' '<?xml version="1.0"?>' '<!DOCTYPE fontconfig SYSTEM "fonts.dtd">' \
    '<fontconfig>'; printf '%s' "$dirs"; printf '%s\n' \
    '  <cachedir>/tmp/qx-fontconfig-cache</cachedir>' '</fontconfig>')
  if [ -f "$ALSA_CONFIG_PATH" ] && [ "$(cat "$FONTCONFIG_FILE" 2>/dev/null)" = "$conf" ]; then
    return 0
  fi
  mkdir -p "$QX_WINE_CONF"
  printf '%s\n' "$conf" > "$FONTCONFIG_FILE.tmp.$$"
  mv -f "$FONTCONFIG_FILE.tmp.$$" "$FONTCONFIG_FILE"
  printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$ALSA_CONFIG_PATH.tmp.$$"
  mv -f "$ALSA_CONFIG_PATH.tmp.$$" "$ALSA_CONFIG_PATH"
}

# Runs a command with stdin/stdout/stderr on /dev/null and every other file
# descriptor closed, so that wine's helper processes (services.exe,
# explorer.exe) hold no pipe of whoever started them.
qx_detached() {
  (
    for fd in /proc/$BASHPID/fd/*; do
      n=${fd##*/}
      if [ "$n" -gt 2 ] 2>/dev/null; then eval "exec $n>&-"; fi
    done
    exec "$@"
  ) </dev/null >/dev/null 2>&1
}

# Creates the prefix once (wineboot) with the registry settings the tests
# rely on. Safe to call from parallel processes.
qx_wine_prefix() {
  qx_wine_conf
  [ -f "$WINEPREFIX/.qx-ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.qx-ready" ]; then
      rm -rf "$WINEPREFIX"
      qx_detached "$QX_WINE" wineboot -i
      local reg=$WINEPREFIX/qx-settings.reg
      {
        printf 'REGEDIT4\n\n'
        # Tests run without a window manager: unmanaged windows get their
        # caption and close without a 2 s wait. A desktop keeps the default.
        if [ "${QX_WINE_UNMANAGED:-1}" = 1 ]; then
          printf '[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n"Managed"="N"\n\n'
        fi
        printf '[HKEY_CURRENT_USER\\Software\\Wine\\Direct3D]\n"renderer"="gdi"\n'
      } > "$reg"
      qx_detached "$QX_WINE" regedit /S "$reg"
      qx_detached "$QX_WINESERVER" -w
      touch "$WINEPREFIX/.qx-ready"
    fi
  ) 9>"${WINEPREFIX%/}.lock"
}
