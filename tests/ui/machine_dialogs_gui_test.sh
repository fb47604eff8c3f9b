#!/bin/bash
# The About box, the barcode window and the VS DIP-switch dialog under wine
# and an X display (run by CTest in the win64 build, inside
# scripts/test-windows.sh):
#  - Help > About shows the version text and the two links, and OK closes it;
#  - on a board-016 cartridge that counts the changes of the barcode bit,
#    Emulation > Barcode opens the window: Send waits for 8 or 13 digits,
#    Random makes a valid EAN-13 number, and a code sent reaches the game
#    (62 changes for an EAN-13 code, 46 more for an EAN-8 one); Close hides it;
#  - on a VS System cartridge that copies its port reads into RAM, Emulation >
#    VS DIP Switches lists the eight plain switches, and switches 0 and 7
#    turned on change what the game reads; Cancel changes nothing.
# Usage: machine_dialogs_gui_test.sh PROGRAM.exe PLUGIN.qlp DRIVER.exe TOOLS.exe WORKDIR
set -u
PROGRAM=$1 PLUGIN=$2 DRIVER=$3 TOOLS=$4 WORK=$5
source "$(dirname "${BASH_SOURCE[0]}")/../shell/gui_test_lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_lib.sh"

tool write-roms "$(winpath "$ROMS")" || { echo "cannot write the test cartridges"; exit 1; }
ABOUT="About Quenatrix-T" BARCODE="Barcode" DIP="VS DIP Switches"

# ---- the About box ----------------------------------------------------------------------
start_program || exit 1
keys alt+h a
check "Help > About opens the About box" tool wait "$ABOUT" 10000
same "it shows the version" "Quenatrix-T 0.97.1a" tool text "$ABOUT" 1000
same "the web link" "https://quenatrix-t.example.org/" tool text "$ABOUT" 1002
same "the mail link" "author@quenatrix-t.example.org" tool text "$ABOUT" 1004
tool click "$ABOUT" 1
check "OK closes it" tool gone "$ABOUT" 5000
stop_program

# ---- the barcode window -----------------------------------------------------------------
start_program "$(winpath "$ROMS/barcode.nes")" || exit 1
expect_title "$TITLE - barcode" "the barcode cartridge runs"
keys alt+e b
check "Emulation > Barcode opens the window" tool wait "$BARCODE" 10000
same "Send waits for digits" 0 tool enabled "$BARCODE" 2101
tool set-text "$BARCODE" 2100 "123456789"
same "nine digits cannot be sent" 0 tool enabled "$BARCODE" 2101
tool set-text "$BARCODE" 2100 "96385070"
same "eight can" 1 tool enabled "$BARCODE" 2101
tool click "$BARCODE" 2102
random=$(tool text "$BARCODE" 2100)
sum=0
for ((i = 0; i < ${#random}; i++)); do
  d=${random:i:1}
  sum=$((sum + d * (i % 2 ? 3 : 1)))
done
[ ${#random} = 13 ] && [ $((sum % 10)) = 0 ] && ok "Random makes a valid EAN-13 number ($random)" ||
  fail "Random made \"$random\""
same "which can be sent" 1 tool enabled "$BARCODE" 2101
same "the game has seen no barcode yet" 0 tool read-bus 0x10
tool set-text "$BARCODE" 2100 "5901234123457"
tool click "$BARCODE" 2101
check "an EAN-13 code sent reaches the game" wait_value 0x10 62
tool set-text "$BARCODE" 2100 "96385070"
tool click "$BARCODE" 2101
check "and an EAN-8 code" wait_value 0x10 108
tool click "$BARCODE" 2
check "Close hides the window" tool gone "$BARCODE" 5000
stop_program

# ---- the VS DIP switches ------------------------------------------------------------------
start_program "$(winpath "$ROMS/vs.nes")" || exit 1
expect_title "$TITLE - vs" "the VS System cartridge runs"
check "the switches start off" wait_value 0x11 0
keys alt+e v
check "Emulation > VS DIP Switches opens the dialog" tool wait "$DIP" 10000
same "the first group is named" "Unknown" tool text "$DIP" 2150
same "its list shows the switch off" "Off" tool text "$DIP" 2160
tool pick "$DIP" 2167 1
tool click "$DIP" 2
check "Cancel closes the dialog" tool gone "$DIP" 5000
keys alt+e v
tool wait "$DIP" 10000
same "and changes nothing" "Off" tool text "$DIP" 2167
tool pick "$DIP" 2160 1
tool pick "$DIP" 2167 1
tool click "$DIP" 1
check "OK closes the dialog" tool gone "$DIP" 5000
check "switch 0 shows on \$4016" wait_value 0x10 0x08
check "switch 7 on \$4017" wait_value 0x11 0x80
keys alt+e v
tool wait "$DIP" 10000
same "the dialog shows the switches set" "On" tool text "$DIP" 2167
tool click "$DIP" 2
tool gone "$DIP" 5000
stop_program
finish
