#!/bin/bash
# Added input latency of each netplay mode between two qxnet processes on
# 127.0.0.1, in frames from a press on one side to its effect on the other:
# lockstep adds the agreed input delay on both sides; Back Buffer shows the
# own press at once and a peer's press after the frames the picture runs
# ahead of the confirmed one (the "ahead" lines of the log).
#   tools/bench_netplay_latency.sh BUILD_BIN ROM [FRAMES]
set -u
bin=$1 rom=$2 frames=${3:-1800}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
run() { # mode-args...
  rm -f h.port
  "$bin/qxnet" host "$rom" --port 0 --port-file h.port --program-folder h --play "$frames" \
    --log h.log --seed 1 "$@" >h.out 2>&1 &
  for _ in $(seq 100); do [ -s h.port ] && break; sleep 0.05; done
  "$bin/qxnet" join "127.0.0.1:$(cat h.port)" --rom "$rom" --program-folder j --play "$frames" \
    --log j.log --seed 2 >j.out 2>&1
  wait
}
mkdir -p h j
run
echo "lockstep:    delays $(sed -n 's/^delays: //p' j.out) (added latency = the delay, both sides)"
for rtt in 40 100; do
  run --rtt "$rtt"
  echo "lockstep:    measured round trip $rtt ms -> delays $(sed -n 's/^delays: //p' j.out)"
done
run --back-buffer
for side in h j; do
  awk -v s="$side" '/^ahead /{n++; t+=$3; if ($3>m) m=$3} END {printf "back buffer: %s shows a peer press after %.2f frames on average (at most %d), its own at once\n", (s=="h"?"host":"joiner"), t/n, m}' $side.log
done
