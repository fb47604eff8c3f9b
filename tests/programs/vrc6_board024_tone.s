; The VRC6 note on board 024, the chip's own cartridge.
BOARD = 24
.include "vrc6_tone.s"
