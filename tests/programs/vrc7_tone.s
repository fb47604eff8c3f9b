; VRC7 channel 0 playing the user instrument as a plain sine (modulator
; silent, carrier at once to full level and held) at F-number 290, block 4:
; 290 x (3579545 / 72) x 16 / 2^19 = 440.0 Hz.
.include "sound.inc"

.macro FM reg, value
    POKE2 $9010, $9030, reg, value
.endmacro

SOUND_PROGRAM_START
    FM $00, $21
    FM $01, $21
    FM $02, $3F
    FM $03, $00
    FM $04, $F0
    FM $05, $F0
    FM $06, $00
    FM $07, $00
    FM $30, $00                 ; user instrument, full volume
    FM $10, <290
    FM $20, $10 | (4 << 1) | >290
SOUND_PROGRAM_END
