#!/bin/bash
# Every command a test script names with need_commands comes from a Debian
# package that scripts/setup.sh installs, or from one those packages pull in,
# or from Debian's required base: a fresh machine set up by setup.sh alone
# runs every test.
#   setup_commands_test.sh SOURCE-ROOT
set -u
ROOT=$1
cd "$ROOT" || exit 1
source scripts/need-commands.sh
need_commands dpkg dpkg-query apt-cache find

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

# The packages setup.sh installs, as its list says.
mapfile -t listed < <(sed -n '/^PACKAGES=(/,/^)/p' scripts/setup.sh | sed '1d;$d' | tr ' ' '\n' | grep -v '^$')
[ ${#listed[@]} -gt 10 ] && ok "setup.sh lists ${#listed[@]} packages" || fail "setup.sh lists ${#listed[@]} packages"
# With what they depend on (recommended packages are not installed).
declare -A have=()
while read -r p; do have[$p]=1; done < <(
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "${listed[@]}" 2>/dev/null | grep -v '^ ' | sed 's/:.*//; s/[<>]//g')
for p in "${listed[@]}"; do have[$p]=1; done
# Debian's required base is on every machine.
while read -r p; do have[$p]=1; done < <(
  dpkg-query -W -f='${Package} ${Essential} ${Priority}\n' | awk '$2 == "yes" || $3 == "required" {print $1}')

# The commands named by the scripts.
mapfile -t commands < <(find . -path ./build -prune -o -name '*.sh' -print0 | xargs -0 grep -h '^[[:space:]]*need_commands ' |
  sed 's/^[[:space:]]*need_commands //' | tr ' ' '\n' | grep -v '^\$\|^"\$' | grep -v '^$' | sort -u)
[ ${#commands[@]} -gt 10 ] && ok "the scripts need ${#commands[@]} commands" || fail "only ${#commands[@]} commands found"

# The package of a command: the owner of the first file of that name in the
# system folders (an alternatives link is followed to its target).
package_of() {
  local c=$1 dir path owner
  for dir in /usr/bin /bin /usr/sbin /sbin; do
    path=$dir/$c
    [ -e "$path" ] || continue
    for f in "$path" "$(readlink -f "$path")" "/usr${path#/usr}" "${path#/usr}"; do
      owner=$(dpkg-query -S "$f" 2>/dev/null | head -1 | sed 's/: .*//; s/, .*//; s/:[a-z0-9]*$//')
      [ -n "$owner" ] && { echo "$owner"; return 0; }
    done
  done
  return 1
}
for c in "${commands[@]}"; do
  if ! p=$(package_of "$c"); then fail "no Debian package here holds the command \"$c\""; continue; fi
  [ -n "${have[$p]:-}" ] && ok "$c comes with $p" || fail "$c comes with $p, which setup.sh does not install"
done

if [ $failures = 0 ]; then echo "all checks passed"; exit 0; fi
echo "$failures checks failed"
exit 1
