; VRC6 pulse 1 at 1789772.5 / (16 x 254) = 440.4 Hz, half duty, full volume.
.include "sound.inc"
SOUND_PROGRAM_START
    POKE $9000, $7F
    POKE $9001, $FD
    POKE $9002, $80
SOUND_PROGRAM_END
