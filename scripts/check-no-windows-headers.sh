#!/bin/bash
# Fails when a file under core/ or mappers/, or a portable file of netplay/
# (every one but the *_win files), includes a Windows header: the emulation
# core, the boards and the netplay wire must build on any platform.
set -u
ROOT=${1:-$(dirname "$0")/..}
cd "$ROOT" || exit 2
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*/)?(windows|windowsx|winbase|windef|winuser|wingdi|winnt|winerror|winreg|winver|winnls|wincon|winsock|winsock2|ws2tcpip|ws2def|mswsock|iphlpapi|wininet|winhttp|mmsystem|mmreg|msacm|vfw|dsound|ddraw|dinput|d3d[0-9a-z_]*|dxgi|xinput|objbase|ole2|oleauto|unknwn|combaseapi|shlobj|shlwapi|shellapi|commctrl|commdlg|richedit|imm|tchar|wincrypt|bcrypt|ncrypt|dbghelp|psapi|tlhelp32|setupapi|hidsdi|mmdeviceapi|audioclient|objidl|oaidl|ocidl|propidl|guiddef|basetsd|minwindef|wtypes|dwmapi|uxtheme)\.h[>"]'
found=0
for dir in core mappers; do
  [ -d "$dir" ] || continue
  while IFS= read -r hit; do
    echo "Windows header in portable code: $hit"
    found=1
  done < <(grep -rniE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' --include='*.inc' "$pattern" "$dir" || true)
done
if [ -d netplay ]; then
  while IFS= read -r hit; do
    echo "Windows header in portable code: $hit"
    found=1
  done < <(find netplay tests/netplay -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' -o -name '*.inc' \) \
             ! -name '*_win.*' ! -name '*_win_test.*' -print0 2>/dev/null |
           xargs -0 -r grep -niE "$pattern" /dev/null || true)
fi
if [ $found = 0 ]; then echo "core/, mappers/ and the portable files of netplay/ include no Windows header"; fi
exit $found
