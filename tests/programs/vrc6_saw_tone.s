; VRC6 sawtooth at 1789772.5 / (14 x 290) = 440.8 Hz.
.include "sound.inc"
SOUND_PROGRAM_START
    POKE $B000, $08
    POKE $B001, $21
    POKE $B002, $81
SOUND_PROGRAM_END
