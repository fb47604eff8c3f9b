# Sourced by the test scripts. need_commands NAME...: a command the script
# calls that is not installed fails the test at once, naming it (never a
# string of checks that fail for a reason they do not say). scripts/setup.sh
# installs every command named this way; tests/scripts/setup_commands_test.sh
# checks that it does.
need_commands() {
  local c
  for c in "$@"; do
    if ! command -v "$c" >/dev/null 2>&1; then
      echo "FAIL: the command \"$c\" is missing (scripts/setup.sh installs it)"
      exit 1
    fi
  done
}
