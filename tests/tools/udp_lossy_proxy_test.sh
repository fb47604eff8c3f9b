#!/bin/bash
# A tunnel host and a joiner, each its own process, open a game through
# udp_lossy_proxy at 10 % loss, 5 % duplicates and a reorder window of 8:
# the joiner's HELLO, a 1 MiB ROM and a PING arrive whole. Bad proxy options
# are refused with status 2.
#   udp_lossy_proxy_test.sh UDP_LOSSY_PROXY TUNNEL_TRANSFER WORK_FOLDER [ROM_SIZE]
# (a soak passes the largest image, 255 PRG and 255 CHR units: 6266896)
set -uo pipefail
proxy=$1 transfer=$2 work=$3 size=${4:-1048576}
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fail=0

for args in "--listen 0 --host 127.0.0.1:1 --drop 2" "--listen 0 --host 127.0.0.1:1 --reorder x" \
            "--listen 0" "--host 127.0.0.1:1" "--listen 0 --host 127.0.0.1:1 --bogus 1"; do
  # shellcheck disable=SC2086
  "$proxy" $args >/dev/null 2>&1
  status=$?
  if [ $status != 2 ]; then echo "FAIL: udp_lossy_proxy $args: status $status"; fail=1; fi
done

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; }
trap cleanup EXIT

# The first line a background process prints, waiting until it is there.
first_line() { # file
  for _ in $(seq 200); do
    [ -s "$1" ] && { head -n1 "$1"; return 0; }
    sleep 0.05
  done
  return 1
}

"$transfer" host "$size" 61 >host.out 2>host.err &
host_pid=$!; pids+=($host_pid)
host_port=$(first_line host.out | sed -n 's/^port //p')
[ -n "$host_port" ] || { echo "FAIL: the host printed no port"; cat host.err; exit 1; }

"$proxy" --listen 0 --host "127.0.0.1:$host_port" --seed 61 --drop 10% --duplicate 5% \
  --reorder 8 --delay 2 >proxy.out 2>proxy.err &
proxy_pid=$!; pids+=($proxy_pid)
proxy_port=$(first_line proxy.out | sed -n 's/^listening on UDP port //p')
[ -n "$proxy_port" ] || { echo "FAIL: the proxy printed no port"; cat proxy.err; exit 1; }

if ! timeout 120 "$transfer" join "127.0.0.1:$proxy_port" "$size" 61 >join.out 2>join.err; then
  echo "FAIL: the joiner: $(cat join.err)"; fail=1
fi
if ! wait "$host_pid"; then echo "FAIL: the host: $(cat host.err)"; fail=1; fi
kill -INT "$proxy_pid"; wait "$proxy_pid"
counts=$(tail -n1 proxy.out)
echo "proxy: $counts"
dropped=$(sed -n 's/.*dropped \([0-9]*\).*/\1/p' <<<"$counts")
duplicated=$(sed -n 's/.*duplicated \([0-9]*\).*/\1/p' <<<"$counts")
if [ "${dropped:-0}" = 0 ] || [ "${duplicated:-0}" = 0 ]; then
  echo "FAIL: the proxy lost or repeated nothing"; fail=1
fi
[ $fail = 0 ] && echo "udp_lossy_proxy_test: ok"
exit $fail
