; MMC5 pulse 1 at 1789772.5 / (16 x 254) = 440.4 Hz: half duty, constant
; volume 15, length halted.
.include "sound.inc"
SOUND_PROGRAM_START
    POKE $5015, $01
    POKE $5000, $BF
    POKE $5002, $FD
    POKE $5003, $00
SOUND_PROGRAM_END
