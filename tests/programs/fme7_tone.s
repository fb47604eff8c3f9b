; FME7 channel A at 1789772.5 / (32 x 127) = 440.4 Hz, tone only, volume 15.
.include "sound.inc"
SOUND_PROGRAM_START
    POKE2 $C000, $E000, 0, 126
    POKE2 $C000, $E000, 1, 0
    POKE2 $C000, $E000, 7, $3E
    POKE2 $C000, $E000, 8, $0F
SOUND_PROGRAM_END
