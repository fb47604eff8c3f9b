; The VRC7 note on board 085, the chip's own cartridge.
BOARD = 85
.include "vrc7_tone.s"
