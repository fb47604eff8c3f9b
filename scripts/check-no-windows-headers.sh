#!/bin/bash
# Fails when a file under core/ or mappers/ includes a Windows header: the
# emulation core and the boards must build on any platform.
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
if [ $found = 0 ]; then echo "core/ and mappers/ include no Windows header"; fi
exit $found
