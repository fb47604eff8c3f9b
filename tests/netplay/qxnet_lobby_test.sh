#!/bin/bash
# Hosting and joining between processes on 127.0.0.1: admission, the
# refusals and their texts, a departure that renumbers later players, the
# start ignored while the host is alone, the automatic delay, ROM, battery
# and state transfer, the received-ROM file, spectators, late joiners and
# the encryption settings.
#   qxnet_lobby_test.sh QXNET WRITE_TEST_ROM WORK [QXNET_PEER]
set -uo pipefail
QXNET=$1 writer=$2 work=$3 QXNET_PEER=${4:-$1}
source "$(dirname "$0")/qxnet_lib.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
"$writer" four-player game.nes && "$writer" other other.nes && "$writer" chr-ram chr.nes &&
  "$writer" largest largest.nes || exit 1
mkdir -p roms empty && cp game.nes roms/copy.nes

# Admission with the ROM sent (no local file), the battery RAM, the
# automatic delay of a 40 ms round trip at 60 Hz (4 frames), the names, and
# the received ROM kept under its digest.
host h1 game.nes --rom-transfer --rtt 40 --frames 20 --press 3:A --pad 3 --nickname Hoster
joiner j1 join --rom-transfer --rom-folder empty
finish h1 j1
expect h1.out '^result: ok'
expect j1.out '^welcome: index=1 players=2 state-transfer=0 back-buffer=0 frame=0'
expect j1.out '^delays: 4,4,0,0'
expect j1.out '^names: \[Hoster\] \[j1\]'
same_digest j1.out rom h1.out game
same_digest j1.out battery h1.out battery
expect j1.out '^state: none'
expect j1.out '^rom-path: ok .*received'
expect h1.out '^listening: closed'
digest=$(digest_of h1.out game)
cmp -s game.nes j1/received/$digest.nes || bad "the received ROM file is not the game"

# Back Buffer: the automatic delay is 0. An empty nickname is "Player".
host h2 game.nes --rom-transfer --rtt 40 --back-buffer
joiner j2 join --rom-transfer --rom-folder empty --nickname ""
finish h2 j2
expect j2.out '^welcome: index=1 players=2 state-transfer=0 back-buffer=1'
expect j2.out '^delays: 0,0,0,0'
expect j2.out '^names: \[Host\] \[Player\]'

# The ROM is not sent when the joiner opened the same game, nor when its
# catalogue has a file with the host's digest (a ROM-hash query); it is
# sent when the only local file is another game.
host h3 game.nes --rom-transfer --max-players 4 --wait-players 4
joiner same join --rom-transfer --rom game.nes --rom-folder empty
wait_for h3.out 'players=2'
joiner found join --rom-transfer --rom-folder "$PWD/roms"
wait_for h3.out 'players=3'
joiner other join --rom-transfer --rom other.nes --rom-folder empty
finish h3 same found other
expect same.out '^rom: none'
expect same.out '^rom-path: ok game.nes'
expect found.out '^rom: none'
expect found.out '^rom-path: ok .*roms.copy.nes'
same_digest other.out rom h3.out game
expect other.out '^rom-path: ok .*received'
expect other.out '^welcome: index=3 players=4'

# A received ROM whose file exists with other bytes is refused and the file
# is left alone.
mkdir -p stale/received
printf 'not the game' >stale/received/$digest.nes
host h4 game.nes --rom-transfer
joiner stale join --rom-transfer --rom-folder empty
finish h4 stale
expect stale.out '^rom: [0-9a-f]'
expect stale.out '^rom-path: refused'
[ "$(cat stale/received/$digest.nes)" = "not the game" ] || bad "the existing file was changed"

# Battery and state: the host starts from its running game's state.
host h5 game.nes --rom-transfer --state-transfer --send-state --frames 30 --press 5:B --pad 2
joiner j5 join --rom-transfer --state-transfer --rom-folder empty
finish h5 j5
expect j5.out '^welcome: index=1 players=2 state-transfer=1'
same_digest j5.out state h5.out state
same_digest j5.out battery h5.out battery
expect h5.out '^state: [0-9a-f]'

# The largest image an iNES header describes travels whole; a CHR-RAM
# game's state travels with it.
host h5l largest.nes --rom-transfer
joiner j5l join --rom-transfer --rom-folder empty
finish h5l j5l
expect j5l.out '^rom: [0-9a-f]+ \(6266896 bytes\)'
same_digest j5l.out rom h5l.out game
host h5c chr.nes --rom-transfer --state-transfer --send-state --frames 12 --press 4:R
joiner j5c join --rom-transfer --state-transfer --rom-folder empty
finish h5c j5c
same_digest j5c.out state h5c.out state
same_digest j5c.out rom h5c.out game

# A departure in the lobby renumbers the later players; the start asked
# while the host is alone is ignored.
host h6 game.nes --rom-transfer --start-alone --max-players 4 --peak-players 4 --wait-players 3
wait_for h6.out '^start-alone: ignored'
joiner leaver join --rom-transfer --rom-folder empty --leave-on-player 3
wait_for h6.out 'players=2'
joiner second join --rom-transfer --rom-folder empty
wait_for h6.out 'players=3'
joiner third join --rom-transfer --rom-folder empty
finish h6 leaver second third
expect leaver.out '^result: left the lobby'
expect h6.out 'players=4'
expect h6.out '^result: ok'
expect second.out '^welcome: index=1 players=3'
expect third.out '^welcome: index=2 players=3'
expect third.out '^names: \[Host\] \[second\] \[third\]'

# Spectators: a spectator waits in the lobby and gets a running game's
# WELCOME (index 4); without spectators allowed it is refused.
host h7 game.nes --rom-transfer --spectators --wait-spectators 1
joiner p7 join --rom-transfer --rom-folder empty
wait_for h7.out 'players=2'
joiner s7 spectate --rom-transfer --rom-folder empty
finish h7 p7 s7
expect s7.out 'lobby: .*index=4'
expect s7.out '^welcome: index=4 players=2 .*frame=0'
expect p7.out '^welcome: index=1 players=2'
expect h7.out '^players=2 spectators=1'

# Late joiners into the running game: a player takes the free slot and a
# spectator watches, each with the game's state; a player for whom there
# is no slot and no spectator place is refused (6).
host h8 game.nes --rom-transfer --late-join --spectators --max-players 3 --late-joins 2
joiner p8 join --rom-transfer --rom-folder empty
finish p8
wait_for h8.out '^listening: open'
joiner late8 join --rom-transfer --state-transfer --rom-folder empty
finish late8
joiner watch8 spectate --rom-transfer --state-transfer --rom-folder empty
finish h8 watch8
expect late8.out '^welcome: index=2 players=3 .*frame=0'
expect late8.out '^state: [0-9a-f]'
same_digest late8.out rom h8.out game
expect watch8.out '^welcome: index=4 players=3'
expect h8.out '^late: players=3 spectators=1'

host h9 game.nes --rom-transfer --late-join --max-players 2 --late-joins 1 --limit-s 20
joiner p9 join --rom-transfer --rom-folder empty
finish p9
wait_for h9.out '^listening: open'
joiner late9 join --rom-transfer --state-transfer --rom-folder empty
finish late9
expect late9.out '^result: failed: The running game has no room for another connection.'
kill "$h9_pid" 2>/dev/null

# Refusals, each with its text.
host r1 game.nes
joiner no_rom join --rom-folder empty
finish no_rom
expect no_rom.out '^result: failed: No matching ROM. Open it or allow ROM transfer on both sides.'
kill "$r1_pid" 2>/dev/null

host r2 game.nes --rom-transfer --state-transfer --send-state
joiner no_state join --rom-transfer --rom-folder empty
finish no_state
expect no_state.out '^result: failed: The host requires state transfer. Enable it to join.'
kill "$r2_pid" 2>/dev/null

host r3 game.nes --rom-transfer
"$QXNET" hostile-join "127.0.0.1:$PORT" bad-magic >bad_magic.out 2>&1
expect bad_magic.out '^bad-magic: closed after 6 bytes, first type 2, code 3'
kill "$r3_pid" 2>/dev/null

host r4 game.nes --rom-transfer --max-players 2 --wait-players 3
joiner first4 join --rom-transfer --rom-folder empty
wait_for r4.out 'players=2'
joiner full4 join --rom-transfer --rom-folder empty
finish full4
expect full4.out "^result: failed: The host's waiting game is full."
kill "$r4_pid" 2>/dev/null

host r5 game.nes --rom-transfer
joiner watch5 spectate --rom-transfer --rom-folder empty
finish watch5
expect watch5.out '^result: failed: The host has disabled spectators.'
kill "$r5_pid" 2>/dev/null

host r7 game.nes --rom-transfer --back-buffer
# Accepts ROM and state, asks about hashes, late joins, but no Back Buffer.
"$QXNET" hostile-join "127.0.0.1:$PORT" hello-flags=0f >no_bb.out 2>&1
expect no_bb.out '^hello-flags=0f: closed after 6 bytes, first type 2, code 7'
kill "$r7_pid" 2>/dev/null

# A code the joiner does not know shows the text of code 3.
rm -f hostile.port
"$QXNET" hostile-host refuse-9 --port 0 --port-file hostile.port >hh9.out 2>&1 &
pids+=($!)
wait_for hh9.out '^port: '
PORT=$(sed -n 's/^port: //p' hh9.out)
joiner code9 join --rom-transfer --rom-folder empty
finish code9
expect code9.out '^result: failed: Use the same Quenatrix-T version as the host.'

# Encryption: a host set to encrypt admits nobody; a joiner set to encrypt
# goes on only for a listed game without a fingerprint and without force.
host e1 game.nes --rom-transfer --encrypt 1
joiner enc_host join --rom-transfer --rom-folder empty
finish enc_host
expect enc_host.out '^result: failed: The peer disconnected, timed out, or uses an incompatible protocol.'
expect e1.out 'players=1'
refuse_line e1.out 'players=2'
kill "$e1_pid" 2>/dev/null

host e2 game.nes --rom-transfer --max-players 3 --wait-players 2
joiner enc_plain join --rom-transfer --rom-folder empty --encrypt 2
finish enc_plain
expect enc_plain.out '^result: failed: The peer disconnected, timed out, or uses an incompatible protocol.'
joiner enc_forced join --rom-transfer --rom-folder empty --encrypt 1 --listed-without-fingerprint --force-encryption
finish enc_forced
expect enc_forced.out '^result: failed: The peer disconnected'
joiner enc_listed join --rom-transfer --rom-folder empty --encrypt 1 --listed-without-fingerprint
finish e2 enc_listed
expect enc_listed.out '^result: ok'

# The harness refuses what it cannot do, by name.
while IFS='|' read -r want args; do
  # shellcheck disable=SC2086
  err=$("$QXNET" $args 2>&1 >/dev/null)
  status=$?
  [ $status = 2 ] && grep -qF -- "$want" <<<"$err" || bad "qxnet $args: status $status: $err"
done <<'ROWS'
no mode named|
unknown mode: serve|serve
no ROM named|host
bad argument: --max-players 5|host game.nes --max-players 5
bad argument: --delay 21|join 127.0.0.1 --delay 21
bad argument: --press 3:X|host game.nes --press 3:X
bad argument: --pad 5|host game.nes --pad 5
hostile-join needs an address and a case|hostile-join 127.0.0.1
ROWS

[ $fail = 0 ] && echo PASS
exit $fail
