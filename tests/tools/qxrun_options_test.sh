#!/bin/bash
# qxrun's command line: every bad option or value is refused with exit
# status 2 and a line that names it, before any frame runs; a state save
# the run never reaches is an error, not a quiet success, and so is a WAV,
# movie, state or backup that cannot be written (the old file stays whole),
# or a file named where a device, a pipe or a folder is, or a link to one or
# to nothing (left as it is). A link to a file is written through: the file
# is replaced whole and the link stays.
#   qxrun_options_test.sh QXRUN WRITE_TEST_ROM WORK_FOLDER
set -uo pipefail
qxrun=$1 writer=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
"$writer" still still.nes || exit 1
fail=0

# Rows: the expected words on stderr | the arguments after the ROM.
while IFS='|' read -r want args; do
  [ -n "$want" ] || continue
  # shellcheck disable=SC2086
  err=$("$qxrun" still.nes $args 2>&1 >/dev/null)
  status=$?
  if [ $status != 2 ] || ! grep -qF -- "$want" <<<"$err"; then
    echo "FAIL: qxrun still.nes $args: status $status, wanted '$want' in: $err"
    fail=1
  fi
done <<'ROWS'
bad argument: --frames x|--frames x
bad argument: --frames -3|--frames -3
bad argument: --frames|--frames
bad argument: --run-ahead 61|--run-ahead 61
bad argument: --chips vrc6,,fds|--chips vrc6,,fds
bad argument: --chips sid|--chips sid
bad argument: --press 5|--press 5
bad argument: --press 5:X|--press 5:X
bad argument: --state-save 5:|--state-save 5:
bad argument: --state-save x:s.st0|--state-save x:s.st0
bad argument: --colour|--colour
bad argument: --fail-write 0|--fail-write 0
bad argument: other.nes|other.nes
go only without --test|--test --state-load s.st0
go only without --test|--bench --movie-record m.qmv
go only without --test|--test --state-save 3:s.st0
no state saved: the run ended after 10 frames|--frames 10 --state-save 11:s.st0
ROWS
[ ! -e s.st0 ] && [ ! -e m.qmv ] || { echo "FAIL: a refused run left a file"; fail=1; }

err=$("$qxrun" 2>&1 >/dev/null)
grep -q "no ROM named" <<<"$err" || { echo "FAIL: no ROM: $err"; fail=1; }
# The last frame of the run is still a frame a state can be saved at.
"$qxrun" still.nes --frames 10 --state-save 10:s.st0 >/dev/null && [ -s s.st0 ] ||
  { echo "FAIL: a state at the run's last frame"; fail=1; }

# A write that fails (--fail-write N is the file layer's fault seam) makes
# the run fail, names the file and keeps the old one whole.
od -An -tu1 -j6 -N1 still.nes >/dev/null || exit 1
flags=$(od -An -tu1 -j6 -N1 still.nes | tr -d ' ')
cp still.nes battery.nes
printf "\\$(printf %03o $((flags | 2)))" | dd of=battery.nes bs=1 seek=6 conv=notrunc status=none
head -c 8192 /dev/zero | tr '\0' '\021' > old.sav
printf 'old' > old.wav
printf 'old' > old.qmv
printf 'old' > old.st0
# Rows: the fail-write number | the file | its old copy | whether a run without
# the failure changes it (the save read at the start is written back as it
# was) | the arguments after the ROM.
while IFS='|' read -r nth file old changes args; do
  [ -n "$nth" ] || continue
  cp "$old" "$file"
  # shellcheck disable=SC2086
  err=$("$qxrun" battery.nes --frames 30 --fail-write "$nth" $args 2>&1 >/dev/null)
  status=$?
  if [ $status != 2 ] || ! grep -qF "cannot write" <<<"${err,,}" || ! grep -qF "$file" <<<"$err"; then
    echo "FAIL: --fail-write $nth $args: status $status, stderr: $err"
    fail=1
  fi
  cmp -s "$file" "$old" || { echo "FAIL: --fail-write $nth $args changed $file"; fail=1; }
  ls | grep -q '\.tmp$' && { echo "FAIL: a temporary file was left: $(ls)"; fail=1; }
  # shellcheck disable=SC2086
  "$qxrun" battery.nes --frames 30 $args >/dev/null 2>&1 || { echo "FAIL: $args without a failure"; fail=1; }
  [ "$changes" = y ] && cmp -s "$file" "$old" && { echo "FAIL: $args did not write $file"; fail=1; }
done <<'ROWS'
1|battery.sav|old.sav|n|--backups
1|out.wav|old.wav|y|--wav out.wav
5|out.wav|old.wav|y|--wav out.wav
1|out.qmv|old.qmv|y|--movie-record out.qmv
1|out.st0|old.st0|y|--state-save 10:out.st0
ROWS

# A name that holds no plain file (a device, a pipe, a folder, a link to one
# of them or to nothing) is never replaced by the file a run writes: the run
# fails, says why, and leaves it as it was. The device is a copy of the full
# device made here, so that a run without the check replaces only that copy.
printf 'old' > old.wav
mkfifo pipe.wav
mkdir folder.wav
ln -s pipe.wav pipelink.wav
ln -s folder.wav folderlink.wav
ln -s missing.wav nowhere.wav
kinds="pipe.wav:p pipelink.wav:l folderlink.wav:l nowhere.wav:l"
if mknod full.wav c 1 7 2>/dev/null; then
  ln -s full.wav fulllink.wav
  kinds="$kinds full.wav:c fulllink.wav:l"
fi
for entry in $kinds; do
  name=${entry%:*} kind=${entry#*:}
  [ "$kind" = l ] && to=$(readlink "$name")
  for option in --wav --dump --snapshot --movie-record --state-save; do
    file=$name
    [ $option = --state-save ] && file=1:$name
    err=$("$qxrun" still.nes --frames 3 "$option" "$file" 2>&1 >/dev/null)
    status=$?
    if [ $status != 2 ] || ! grep -qF "cannot write $name: not a plain file" <<<"$err"; then
      echo "FAIL: $option $name: status $status, stderr: $err"
      fail=1
    fi
    case $kind in
      l) [ -L "$name" ] && [ "$(readlink "$name")" = "$to" ] ;;
      p) [ -p "$name" ] ;;
      c) [ -c "$name" ] ;;
    esac || { echo "FAIL: $option $name: $(ls -l "$name")"; fail=1; }
    [ -p pipe.wav ] && [ -d folder.wav ] && [ ! -e missing.wav ] ||
      { echo "FAIL: $option $name changed what a link leads to: $(ls -l)"; fail=1; }
    cmp -s old.wav <(printf 'old') || { echo "FAIL: $option $name changed old.wav"; fail=1; }
    ls | grep -q '\.tmp' && { echo "FAIL: $option $name left $(ls | grep '\.tmp')"; fail=1; }
  done
done

# A link to a file (here through a second link, into another folder) is
# written through: the file it leads to is replaced whole, from a temporary
# beside it, and the links stay as they were.
mkdir kept
ln -s kept/target.out link.out
ln -s link.out linklink.out
for option in --wav --dump --snapshot; do
  for name in link.out linklink.out; do
    printf 'old' > kept/target.out
    err=$("$qxrun" still.nes --frames 3 "$option" "$name" 2>&1 >/dev/null)
    status=$?
    case $option in
      --wav) magic=RIFF ;;
      --dump) magic=P5 ;;
      --snapshot) magic=BM ;;
    esac
    [ $status = 0 ] || { echo "FAIL: $option $name: status $status, stderr: $err"; fail=1; }
    [ "$(head -c ${#magic} kept/target.out)" = "$magic" ] &&
      [ "$(stat -c %s kept/target.out)" -gt 40 ] ||
      { echo "FAIL: $option $name did not write kept/target.out"; fail=1; }
    [ -L link.out ] && [ "$(readlink link.out)" = kept/target.out ] && [ -L linklink.out ] &&
      [ "$(readlink linklink.out)" = link.out ] && [ -f kept/target.out ] && [ ! -L kept/target.out ] ||
      { echo "FAIL: $option $name replaced a link: $(ls -l link.out linklink.out kept)"; fail=1; }
    ls . kept | grep -q '\.tmp' &&
      { echo "FAIL: $option $name left a temporary file: $(ls . kept)"; fail=1; }
  done
done
rm -r kept link.out linklink.out

# The machine's own full device, only once a copy of it is known to be left
# alone (a run without the check would replace it).
if [ $fail = 0 ] && [ -c /dev/full ]; then
  err=$("$qxrun" still.nes --frames 3 --wav /dev/full 2>&1 >/dev/null)
  status=$?
  if [ $status != 2 ] || ! grep -qF "not a plain file" <<<"$err" || [ ! -c /dev/full ] ||
    [ -e /dev/full.tmp ]; then
    echo "FAIL: --wav /dev/full: status $status, stderr: $err; $(ls -l /dev/full)"
    fail=1
  fi
fi

# A file that already has the temporary file's name is someone else's: a run
# writing beside it, and one whose write fails, leave it whole.
printf 'mine' > out.wav.tmp
for nth in 0 1; do
  args=(--wav out.wav)
  [ $nth = 0 ] || args+=(--fail-write "$nth")
  "$qxrun" still.nes --frames 3 "${args[@]}" >/dev/null 2>&1
  status=$?
  [ $status = $((nth ? 2 : 0)) ] || { echo "FAIL: ${args[*]} beside out.wav.tmp: status $status"; fail=1; }
  cmp -s out.wav.tmp <(printf 'mine') || { echo "FAIL: ${args[*]} changed out.wav.tmp"; fail=1; }
  [ "$(ls | grep -c '\.tmp')" = 1 ] || { echo "FAIL: ${args[*]} left $(ls | grep '\.tmp')"; fail=1; }
done
[ -s out.wav ] || { echo "FAIL: out.wav not written beside out.wav.tmp"; fail=1; }

# A recording written whole whose old file cannot be replaced (made
# immutable here, as a file another program holds is on Windows) is kept
# beside it under a free name that stderr gives, and the run fails; the old
# files, the movie's chat log among them, stay as they were.
printf 'old movie' > rec.qmv
printf 'Quenatrix-T chat 1\n5\thello\n' > rec.qmv.chat
printf 'old wave' > held.wav
cp rec.qmv.chat chat.before
if chattr +i rec.qmv held.wav 2>/dev/null; then
  err=$("$qxrun" still.nes --frames 300 --movie-record rec.qmv --wav held.wav 2>&1 >/dev/null)
  status=$?
  chattr -i rec.qmv held.wav
  [ $status = 2 ] || { echo "FAIL: a held movie and WAV: status $status, stderr: $err"; fail=1; }
  for line in "cannot write rec.qmv: not replaced, saved as rec (1).qmv" \
    "cannot write held.wav: not replaced, saved as held (1).wav"; do
    grep -qxF "qxrun: $line" <<<"$err" || { echo "FAIL: no '$line' in: $err"; fail=1; }
  done
  cmp -s rec.qmv <(printf 'old movie') && cmp -s held.wav <(printf 'old wave') &&
    cmp -s rec.qmv.chat chat.before || { echo "FAIL: an old file changed: $(ls -l)"; fail=1; }
  played=$("$qxrun" still.nes --movie-play "rec (1).qmv" 2>&1)
  grep -qx 'movie-frames: 300' <<<"$played" || { echo "FAIL: the kept movie plays: $played"; fail=1; }
  # The kept WAV's header counts every byte that follows it.
  size=$(stat -c %s "held (1).wav")
  riff=$(od -An -tu4 -j4 -N4 "held (1).wav" | tr -d ' ')
  data=$(od -An -tu4 -j40 -N4 "held (1).wav" | tr -d ' ')
  [ "$(head -c 4 "held (1).wav")" = RIFF ] && [ $((riff + 8)) = "$size" ] &&
    [ $((data + 44)) = "$size" ] && [ "$data" -gt 0 ] ||
    { echo "FAIL: the kept WAV: $size bytes, RIFF $riff, data $data"; fail=1; }
  [ ! -e "rec (1).qmv.chat" ] && [ ! -e rec.qmv.tmp ] && [ ! -e held.wav.tmp ] ||
    { echo "FAIL: files left: $(ls)"; fail=1; }
else
  echo "note: no file can be made immutable here; the kept recordings were not tried"
fi

[ $fail = 0 ] && echo PASS
exit $fail
