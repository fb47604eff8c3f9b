#!/bin/bash
# Runs a Windows program under wine64 in the project's private prefix and
# returns its exit code. Used as CMAKE_CROSSCOMPILING_EMULATOR of build/win64.
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
qx_wine_prefix
exec "$QX_WINE" "$@"
