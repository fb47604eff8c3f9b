; The VRC6 note of vrc6_tone.s on board 026, whose cartridge crosses address
; lines A0 and A1: $9002 reaches the chip's $9001 and $9001 its $9002.
BOARD = 26
.include "sound.inc"
SOUND_PROGRAM_START
    POKE $9000, $7F
    POKE $9002, $FD
    POKE $9001, $80
SOUND_PROGRAM_END
