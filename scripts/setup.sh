#!/bin/bash
# Installs what a fresh Debian 12 machine lacks for building and testing, and
# builds minizip for the two mingw triplets. Run as root; quick when all is
# already present.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

PACKAGES=(
  g++ clang libclang-rt-14-dev cmake ninja-build ccache dpkg-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
  wine64 fonts-wine fonts-liberation xvfb xauth x11-apps xdotool
  libgtest-dev libgmock-dev googletest libbenchmark-dev zlib1g-dev libminizip-dev
  sox imagemagick cc65 pngcheck ffmpeg python3 fonts-dejavu-core fp-utils libchm-bin
)

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
    echo "setup.sh: need root for: $*" >&2; return 1; fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup.sh: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -q
  as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# minizip for mingw: Debian ships none, so build it from Debian's own source
# package (the same code as the native libminizip-dev).
TRIPLETS=(x86_64-w64-mingw32 i686-w64-mingw32)
need_minizip=0
for t in "${TRIPLETS[@]}"; do
  [ -f "build/deps/$t/lib/libminizip.a" ] && [ -f "build/deps/$t/include/minizip/unzip.h" ] || need_minizip=1
done
if [ $need_minizip = 1 ]; then
  src=build/deps/src
  if ! ls -d $src/minizip-*/ >/dev/null 2>&1; then
    if ! apt-cache showsrc minizip 2>/dev/null | grep -q '^Package: minizip'; then
      if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        echo "setup.sh: adding a deb-src entry for the main suite"
        codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
        printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
          "$codename" | as_root tee /etc/apt/sources.list.d/qx-deb-src.sources >/dev/null
      fi
      as_root apt-get update -q
    fi
    rm -rf $src && mkdir -p $src
    (cd $src && apt-get source -q minizip)
  fi
  mzdir=$(ls -d $src/minizip-*/ | head -1)
  for t in "${TRIPLETS[@]}"; do
    out=build/deps/$t
    obj=$out/obj
    rm -rf "$obj" && mkdir -p "$obj" "$out/lib" "$out/include/minizip"
    for f in unzip ioapi iowin32 zip; do
      "$t-gcc-posix" -O2 -w -c "$mzdir/$f.c" -o "$obj/$f.o"
    done
    rm -f "$out/lib/libminizip.a"
    "$t-ar" rcs "$out/lib/libminizip.a" "$obj"/*.o
    cp "$mzdir"/{unzip,zip,ioapi,iowin32,crypt}.h "$out/include/minizip/"
    rm -rf "$obj"
    echo "setup.sh: minizip built for $t"
  done
fi
