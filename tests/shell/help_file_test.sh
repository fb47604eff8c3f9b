#!/bin/bash
# The compiled help file (run by CTest in the Windows builds): quenatrix.chm
# lies beside the program, libchm's tools read it, it holds every file of
# the project and of the contents, each as written, and every link between
# the pages leads to a page it holds.
# Usage: help_file_test.sh quenatrix.chm HELP-SOURCE-FOLDER WORKDIR
set -u
CHM=$1 SRC=$2 WORK=$3
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/need-commands.sh"
need_commands enum_chmLib extract_chmLib cmp
[ -f "$CHM" ] || { echo "FAIL: no help file at $CHM (chmcmd, Debian's fp-utils, missing at build time?)"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

[ "$(head -c 4 "$CHM")" = ITSF ] && ok "the file is compiled help" || fail "no ITSF signature"
listing=$(enum_chmLib "$CHM") || fail "enum_chmLib cannot read the file"
held() { grep -qE "[[:space:]]/$1\$" <<<"$listing"; }

# The project's files, and the pages the contents name.
mapfile -t files < <(sed -n '/^\[FILES\]/,/^\[/{/^\[/d;/^[[:space:]]*$/d;p}' "$SRC/quenatrix.hhp" | tr -d '\r')
[ ${#files[@]} -ge 6 ] && ok "the project names ${#files[@]} files" || fail "the project names ${#files[@]} files"
held toc.hhc && ok "the contents are held" || fail "no contents (toc.hhc)"
held '#SYSTEM' && ok "with its system block" || fail "no #SYSTEM block"

rm -rf "$WORK" && mkdir -p "$WORK"
extract_chmLib "$CHM" "$WORK/out" >/dev/null 2>&1 || fail "extract_chmLib cannot unpack the file"
for f in "${files[@]}" toc.hhc; do
  if ! held "$f"; then fail "$f is not in the help file"; continue; fi
  cmp -s "$SRC/$f" "$WORK/out/$f" && ok "$f is held as written" || fail "$f differs from its source"
done

# Every page in the folder is in the project, with a title.
for page in "$SRC"/*.html; do
  name=$(basename "$page")
  printf '%s\n' "${files[@]}" | grep -qx "$name" || fail "$name is not in the project"
  grep -qi '<title>[^<]' "$page" || fail "$name has no title"
done

# Links: the contents' "Local" values and every href of the pages.
links=$(grep -ohi 'value="[^"]*\.html"' "$WORK/out/toc.hhc" | sed 's/.*value="//I; s/"$//')
for page in "$WORK/out"/*.html; do
  links+=$'\n'$(grep -ohi 'href="[^"#:]*"' "$page" | sed 's/href="//I; s/"$//')
done
count=0
while read -r link; do
  [ -n "$link" ] || continue
  count=$((count + 1))
  held "$link" || fail "a link leads to $link, which the help file lacks"
done <<<"$links"
[ $count -gt 20 ] && ok "$count links lead to pages the file holds" || fail "only $count links found"

if [ $failures = 0 ]; then echo "all checks passed"; exit 0; fi
echo "$failures checks failed"
exit 1
