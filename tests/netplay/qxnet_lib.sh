#!/bin/bash
# Helpers of the netplay process tests: start qxnet hosts and joiners on
# 127.0.0.1, wait for what they print, and check it.
#   QXNET: the harness to run; QXNET_PEER: the one for joiners (another build
#   of it, under wine, or the same); WORK: the scratch folder.

fail=0
pids=()

# Ends every process the test started (by its id) when the test ends.
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT

bad() {
  echo "FAIL: $*"
  fail=1
}

# wait_for FILE PATTERN [SECONDS]: until FILE holds a line matching PATTERN.
wait_for() {
  local file=$1 pattern=$2 limit=${3:-30} i
  for ((i = 0; i < limit * 20; i++)); do
    grep -qE -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.05
  done
  bad "no '$pattern' in $file within $limit s:"
  sed 's/^/  | /' "$file" 2>/dev/null
  return 1
}

# expect FILE PATTERN: the file (of a finished process) has such a line.
expect() {
  grep -qE -- "$2" "$1" || {
    bad "no '$2' in $1:"
    sed 's/^/  | /' "$1"
  }
}

refuse_line() {
  grep -qE -- "$2" "$1" && {
    bad "'$2' in $1:"
    sed 's/^/  | /' "$1"
  }
}

# host NAME ROM ARGS...: a host in the background on a port of the system's
# choosing; PORT receives it (without the CR of a Windows line end).
host() {
  local name=$1 rom=$2
  shift 2
  mkdir -p "$name"
  rm -f "$name.port"
  "$QXNET" host "$rom" --port 0 --port-file "$name.port" --program-folder "$name" "$@" \
    >"$name.out" 2>&1 &
  pids+=($!)
  eval "${name}_pid=$!"
  wait_for "$name.out" '^port: ' || return 1
  PORT=$(sed -n 's/^port: //p' "$name.out" | head -1 | tr -d '\r')
}

# joiner NAME MODE ARGS...: join (or spectate) 127.0.0.1:$PORT in the
# background.
joiner() {
  local name=$1 mode=$2
  shift 2
  mkdir -p "$name"
  "$QXNET_PEER" "$mode" "127.0.0.1:$PORT" --program-folder "$name" --nickname "$name" "$@" \
    >"$name.out" 2>&1 &
  pids+=($!)
  eval "${name}_pid=$!"
}

# finish NAME...: waits for each process to end.
finish() {
  local n
  for n in "$@"; do
    local p
    eval "p=\${${n}_pid}"
    wait "$p" 2>/dev/null
  done
}

# The digest part of a "rom:", "battery:", "state:" or "game:" line.
digest_of() { sed -n "s/^$2: \([0-9a-f]*\).*/\1/p" "$1" | head -1; }

same_digest() {
  local a b
  a=$(digest_of "$1" "$2")
  b=$(digest_of "$3" "$4")
  [ -n "$a" ] && [ "$a" = "$b" ] || bad "$1 $2 ($a) differs from $3 $4 ($b)"
}
