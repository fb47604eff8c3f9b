#!/bin/bash
# A long netplay soak outside CI: 4 players and 8 spectators play 36,000
# frames at 60 Hz (10 minutes) in lockstep and in Back Buffer mode over TCP
# on 127.0.0.1; all logs must agree, and the resident size of every process,
# sampled each minute, must stay flat (the last sample at most 10% and
# 4 MiB above the first). Then the same with one player killed at a frame
# drawn from the seed: with late joins on the others play on to the end;
# without them the game ends for everyone with "Netplay disconnected.".
# With late joins a stranger then joins late into the freed slot, asks for
# the ROM and reads nothing (qxnet's hostile "stall" joiner): the host drops
# it alone, the others' logs stay identical and, over TCP, no frame of
# theirs waits 2 s or more.
# Over UDP every joiner and spectator reaches the host's tunnel through
# udp_lossy_proxy (10 % loss, 5 % duplicates, a reorder window of 8).
# MODE: tcp, udp or both (one after the other). SOAK_GAMES names the games to
# run (ls bs lk lx bk, "u" before each over UDP; default all).
#   tools/check_netplay_soak.sh BUILD_BIN ROM [FRAMES] [SEED] [MODE]
set -u
bin=$1 rom=$2 frames=${3:-36000} seed=${4:-1} mode=${5:-both}
case "$mode" in tcp | udp | both) ;; *) echo "MODE is tcp, udp or both" >&2; exit 2 ;; esac
rom=$(cd "$(dirname "$rom")" && pwd)/$(basename "$rom")
bin=$(cd "$bin" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null' EXIT
cd "$work" || exit 1
echo "work folder: $work"
fail=0
bad() { echo "FAIL: $*"; fail=1; }
# Real time plus a quarter: a lossy UDP game in Back Buffer mode falls a few
# hundred frames behind the clock, and a log cut by this limit proves nothing.
limit=$((frames / 60 * 5 / 4 + 120))

start() { # name mode target args...
  local name=$1 mode=$2 target=$3
  shift 3
  mkdir -p "$name"
  "$bin/qxnet" "$mode" "$target" --program-folder "$name" --nickname "$name" --real-time \
    --play "$frames" --log "$name.log" --limit-s "$limit" "$@" >"$name.out" 2>&1 &
  pids+=($!)
  eval "${name}_pid=$!"
}
wait_line() { # file pattern [seconds, default 60]
  for _ in $(seq $(( ${3:-60} * 10 ))); do grep -qE "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  bad "no '$2' in $1"
  return 1
}
# Resident KiB of each process, every minute while it runs.
sample() { # tag names...
  local tag=$1
  shift
  while :; do
    local alive=0 n p
    for n in "$@"; do
      eval "p=\${${n}_pid}"
      [ -r "/proc/$p/status" ] || continue
      alive=1
      echo "$n $(awk '/^VmRSS/{print $2}' "/proc/$p/status")" >>"$tag.rss"
    done
    [ $alive = 1 ] || break
    sleep 60
  done
}
flat() { # tag
  awk '{ if (!($1 in first)) first[$1] = $2; last[$1] = $2 }
       END { for (n in first) if (last[n] > first[n] * 1.1 && last[n] - first[n] > 4096)
               { print "resident size of " n " grew from " first[n] " to " last[n] " KiB"; bad = 1 }
             exit bad }' "$1.rss" || bad "$1: resident size not flat"
}

game() { # tag kill(0/1) late(0/1) host-args...
  local tag=$1 kill=$2 late=$3
  shift 3
  # SOAK_GAMES="bs ubs" runs only those games.
  [ -z "${SOAK_GAMES:-}" ] || [[ " $SOAK_GAMES " == *" $tag "* ]] || return 0
  local names="${tag}h" lateArgs=()
  [ "$late" = 1 ] && lateArgs=(--late-join --state-transfer --rom-transfer)
  [ "$udp" = 1 ] && lateArgs+=(--udp)
  rm -f "$tag.port"
  start "${tag}h" host "$rom" --port 0 --port-file "$tag.port" --max-players 4 --wait-players 4 \
    --wait-spectators 8 --spectators --seed 1 "${lateArgs[@]}" "$@"
  wait_line "${tag}h.out" '^port: ' || return
  local port hostPort
  port=$(sed -n 's/^port: //p' "${tag}h.out" | head -1)
  hostPort=$port
  if [ "$udp" = 1 ]; then
    "$bin/udp_lossy_proxy" --listen 0 --host "127.0.0.1:$port" --seed "$seed" --drop 10% \
      --duplicate 5% --reorder 8 >"$tag.proxy" 2>&1 &
    local proxy=$!
    pids+=($proxy)
    wait_line "$tag.proxy" '^listening on UDP port ' || return
    port=$(sed -n 's/^listening on UDP port //p' "$tag.proxy" | head -1)
  fi
  local k
  for k in 1 2 3; do
    start "${tag}p$k" join "127.0.0.1:$port" --rom "$rom" --seed $((k + 1)) "${lateArgs[@]}"
    names="$names ${tag}p$k"
    wait_line "${tag}h.out" "players=$((k + 1))" || return
  done
  for k in $(seq 8); do
    start "${tag}s$k" spectate "127.0.0.1:$port" --rom "$rom" --seed $((k + 10)) "${lateArgs[@]}"
    names="$names ${tag}s$k"
  done
  # shellcheck disable=SC2086
  sample "$tag" $names &
  if [ "$kill" = 1 ]; then
    local at=$(( (seed * 7919) % (frames / 2) + 60 ))
    echo "$tag: player 2 is killed at frame $at"
    # The frame comes at 60 Hz after the start: wait for it that long and a minute more.
    wait_line "${tag}p2.log" "^frame $at " $(( at / 60 + 60 )) && eval "kill -9 \${${tag}p2_pid}" 2>/dev/null
    if [ "$late" = 1 ]; then
      # Two seconds after the kill the host has freed the slot: the stranger
      # takes it, asks for the ROM and reads nothing for 10 s; by then the
      # host has dropped it (its link is closed after the hand-over).
      local strangerArgs=()
      [ "$udp" = 1 ] && strangerArgs=(--udp)
      if wait_line "${tag}h.log" "^frame $((at + 120)) " 60; then
        "$bin/qxnet" hostile-join "127.0.0.1:$hostPort" stall --hold-s 10 "${strangerArgs[@]}" \
          >"$tag.stall" 2>&1 &
        pids+=($!)
      fi
    fi
  fi
  local n p
  for n in $names; do eval "p=\${${n}_pid}"; wait "$p" 2>/dev/null; done
  [ "$udp" = 1 ] && kill "$proxy" 2>/dev/null
  wait
  local logs=""
  for n in $names; do
    [ "$kill" = 1 ] && [ "$n" = "${tag}p2" ] && continue
    [ -f "$n.log" ] || { bad "$n has no log: $(tail -n 1 "$n.out")"; continue; }
    logs="$logs $n.log"
  done
  # shellcheck disable=SC2086
  python3 "$here/compare_netplay_logs.py" $logs || bad "$tag: the logs differ"
  flat "$tag"
  if [ "$kill" = 1 ] && [ "$late" = 1 ]; then
    grep -qE '^stall: closed after [0-9]+ bytes, first type 13' "$tag.stall" ||
      bad "$tag: the stranger was not taken in and dropped: $(tail -n 1 "$tag.stall" 2>/dev/null)"
    if [ "$udp" = 0 ]; then
      for n in $names; do
        [ "$n" = "${tag}p2" ] && continue
        local waited
        waited=$(sed -n 's/^longest-wait: \([0-9]*\) ms$/\1/p' "$n.out")
        [ -n "$waited" ] && [ "$waited" -lt 2000 ] || bad "$tag: a frame of $n waited '$waited' ms"
      done
    fi
  fi
  if [ "$kill" = 1 ]; then
    for n in $names; do
      [ "$n" = "${tag}p2" ] && continue
      if [ "$late" = 1 ]; then
        tail -n 1 "$n.log" | grep -q "^end: frames $frames" || bad "$n did not play on: $(tail -n 1 "$n.log")"
      else
        tail -n 1 "$n.log" | grep -q "^end: Netplay disconnected." || bad "$n did not end: $(tail -n 1 "$n.log")"
      fi
    done
  fi
}

# Each mode's games; over UDP the tags begin with "u".
games() { # prefix
  local t=$1 began=$SECONDS name=TCP
  [ "$udp" = 1 ] && name=UDP
  game "${t}ls" 0 0
  game "${t}bs" 0 0 --back-buffer
  game "${t}lk" 1 1
  game "${t}lx" 1 0
  game "${t}bk" 1 1 --back-buffer
  echo "$name: 5 games of $frames frames in $((SECONDS - began)) s"
}
if [ "$mode" != udp ]; then udp=0; games ""; fi
if [ "$mode" != tcp ]; then udp=1; games u; fi
[ $fail = 0 ] && echo "soak: ok"
exit $fail
