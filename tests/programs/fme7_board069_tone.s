; The FME7 note on board 069, the chip's own cartridge.
BOARD = 69
.include "fme7_tone.s"
