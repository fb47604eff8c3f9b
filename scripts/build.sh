#!/bin/bash
# Builds every configuration into build/:
#   native  g++ Release: the tools, benchmarks and tool/script tests
#   asan    clang Debug with AddressSanitizer + UndefinedBehaviorSanitizer: unit tests
#   fuzz    clang libFuzzer targets (run as CTest tests for a bounded time)
#   tsan    clang with ThreadSanitizer: only the thread and netplay tests
#   win64   x86_64-w64-mingw32 Release: the program and its Windows tests (run under wine64)
#   win32   i686-w64-mingw32 Release: the 32-bit release, compiled only
# Usage: scripts/build.sh [configuration...]   (default: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths are hashed relative to the checkout, so a fresh clone elsewhere on
  # the same machine (CI) finds what earlier builds left in the cache.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
CLANG=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)

build() { # dir, [--target t], cmake options...
  local dir=build/$1; shift
  local target=()
  if [ "${1:-}" = --target ]; then target=(--target "$2"); shift 2; fi
  echo "=== building $dir"
  local t0=$SECONDS
  mkdir -p "$dir"
  cmake -S "$ROOT" -B "$dir" -G Ninja "${LAUNCHER[@]}" "$@" >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log"; return 1; }
  grep -A3 'CMake Warning' "$dir/configure.log" || true
  cmake --build "$dir" -j "$JOBS" "${target[@]}"
  echo "=== built $dir in $((SECONDS - t0)) s"
}

configs=("$@")
[ ${#configs[@]} -gt 0 ] || configs=(native asan fuzz tsan win64 win32)
for c in "${configs[@]}"; do
  case $c in
    native) build native -DCMAKE_BUILD_TYPE=Release -DQX_UNIT_TESTS=OFF ;;
    asan)   build asan -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON -DQX_BENCH=OFF "${CLANG[@]}" ;;
    tsan)   build tsan --target tsan_tests -DCMAKE_BUILD_TYPE=Debug -DQX_TSAN=ON -DQX_BENCH=OFF "${CLANG[@]}" ;;
    fuzz)   build fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_SANITIZE=ON -DQX_FUZZ=ON -DQX_BENCH=OFF "${CLANG[@]}" ;;
    win64)  build win64 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-win64.cmake" \
              -DCMAKE_CROSSCOMPILING_EMULATOR="$ROOT/scripts/wine-run.sh" ;;
    win32)  build win32 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-win32.cmake" \
              -DQX_UNIT_TESTS=OFF ;;
    *) echo "build.sh: unknown configuration $c" >&2; exit 2 ;;
  esac
done
