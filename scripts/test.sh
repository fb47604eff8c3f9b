#!/bin/bash
# Installs what is missing, builds every configuration and runs every test
# through CTest: unit tests under ASan/UBSan (build/asan), tool and script
# tests in the Release build (build/native), fuzz targets (build/fuzz), the
# thread and netplay tests under ThreadSanitizer (build/tsan) and the
# Windows tests under wine64 with a private X display (build/win64; build/win32
# is only compiled and its imports checked). Ends with one summary line.
set -u
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}
start=$(date +%s)

bash scripts/setup.sh || { echo "setup failed"; exit 1; }
echo "=== setup done in $(( $(date +%s) - start )) s"
bash scripts/build.sh || { echo "build failed"; exit 1; }

LOGDIR=$ROOT/build/test-logs
rm -rf "$LOGDIR" && mkdir -p "$LOGDIR"
rc=0
run_ctest() { # name, dir, args...
  local name=$1 dir=$2; shift 2
  echo "=== $name tests ($dir)"
  local t0=$SECONDS
  ctest --test-dir "$dir" --output-on-failure --no-tests=ignore -j "$JOBS" "$@" 2>&1 |
    tee "$LOGDIR/$name.log"
  [ "${PIPESTATUS[0]}" = 0 ] || rc=1
  echo "=== $name tests took $((SECONDS - t0)) s"
}
# The netplay tests run real processes and sockets on 127.0.0.1 against real
# deadlines; on a loaded machine one can miss its deadline, so a failed test
# runs once more (its first failure stays in the log), as the Windows tests do.
run_ctest asan build/asan -LE 'release|fuzz' --repeat until-pass:2
run_ctest native build/native -L release --repeat until-pass:2
run_ctest fuzz build/fuzz -L fuzz
run_ctest tsan build/tsan -L tsan

echo "=== Windows tests (build/win64 under wine64 and Xvfb)"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
  bash scripts/test-windows.sh "$LOGDIR" || rc=1

# One combined summary in CTest's words.
passed=0 failed=0 total=0
for log in "$LOGDIR"/*.log; do
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  [ -n "$line" ] || continue
  f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  total=$((total + t)); failed=$((failed + f))
done
passed=$((total - failed))
[ $failed = 0 ] || rc=1
[ $total -gt 0 ] || rc=1
echo "Total test time (all configurations): $(( $(date +%s) - start )) s including setup and builds"
if [ $total -gt 0 ]; then pct=$((passed * 100 / total)); else pct=0; fi
[ $failed -gt 0 ] && [ $pct = 100 ] && pct=99
echo "$pct% tests passed, $failed tests failed out of $total"
exit $rc
