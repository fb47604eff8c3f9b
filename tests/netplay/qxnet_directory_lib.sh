#!/bin/bash
# Helpers of the directory process tests, beside qxnet_lib.sh's.
#   directory_tool: the test_directory to run.

# directory NAME ARGS...: a test directory in the background; DIRECTORY
# receives its address.
directory() {
  local name=$1
  shift
  "$directory_tool" --port 0 "$@" >"$name.port" 2>"$name.log" &
  pids+=($!)
  wait_for "$name.port" '^port ' || return 1
  DIRECTORY=127.0.0.1:$(sed -n 's/^port //p' "$name.port")
}

# transport_settings tcp|udp: the harness options of that transport
# (options), the list line's suffix as a pattern (suffix) and the probe the
# directory logs (probe).
transport_settings() {
  options=()
  suffix=''
  probe=TCP
  if [ "$1" = udp ]; then
    options=(--udp)
    suffix=' \[UDP\]'
    probe=UDP
  fi
}

# listed_joiner NAME HARNESS: joins the first game the directory lists.
listed_joiner() {
  local name=$1 harness=$2
  mkdir -p "$name"
  "$harness" join-listed "$DIRECTORY" --rom-transfer --rom-folder empty --program-folder "$name" \
    --nickname "$name" --limit-s 60 >"$name.out" 2>&1 &
  pids+=($!)
  eval "${name}_pid=$!"
}
